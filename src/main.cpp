// The entry point: with no argument the dialogue, as the user expects it;
// the few arguments a Linux user expects of any program, behind it.
#include <cstdio>
#include <string_view>

#include "fade/main_sequence.h"
#include "platform/real_host.h"
#include "services/console.h"

namespace {

constexpr std::string_view usage =
    "Usage: tarnvel\n"
    "       tarnvel --help | --version\n"
    "\n"
    "Writes a palette fade script. tarnvel asks its questions one after the other:\n"
    "the palette file to fade from, the target (1: another palette file, 2: white),\n"
    "the number of steps, the wait text and the name of the script to write.\n"
    "Type the answers at the terminal, or redirect standard input from a file of\n"
    "answers (each answer ends with a carriage return; the one-key target choice\n"
    "has none after it).\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See the README and the manual page tarnvel(1).\n";

int print(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string_view argument = argv[1];
        if (argc == 2 && argument == "--help") return print(stdout, usage);
        if (argc == 2 && argument == "--version") return print(stdout, "tarnvel " TARNVEL_VERSION "\n");
        const char* unknown = argc > 2 && (argument == "--help" || argument == "--version") ? argv[2] : argv[1];
        std::fprintf(stderr, "tarnvel: unknown argument '%s' (try 'tarnvel --help')\n", unknown);
        return 2;
    }
    platform::start_real_host();
    services::start_console();
    fade::run_main_sequence();
}
