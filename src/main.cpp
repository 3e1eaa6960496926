// The entry point: with no argument the dialogue, as the user expects it;
// the few arguments a Linux user expects of any program, behind it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fade/main_sequence.h"
#include "fade/palette_view.h"
#include "fade/preview.h"
#include "platform/real_host.h"
#include "services/console.h"
#include "services/preview_io.h"

namespace {

constexpr std::string_view usage =
    "Usage: tarnvel\n"
    "       tarnvel --preview FILE [--all]\n"
    "       tarnvel --palette FILE\n"
    "       tarnvel --help | --version\n"
    "\n"
    "Writes a palette fade script. tarnvel asks its questions one after the other:\n"
    "the palette file to fade from, the target (1: another palette file, 2: white),\n"
    "the number of steps, the wait text and the name of the script to write.\n"
    "Type the answers at the terminal, or redirect standard input from a file of\n"
    "answers (each answer ends with a carriage return; the one-key target choice\n"
    "has none after it).\n"
    "\n"
    "With --preview, shows the fade script FILE before it is played: one row per\n"
    "step, a swatch for each of its 16 colours, the wait text at the right, the\n"
    "final block last. Long fades show evenly spaced steps; --all shows every\n"
    "step. Piped, it prints a tab-separated table of 8-bit red,green,blue values.\n"
    "With --palette, shows the 16 colours of the palette file FILE with their\n"
    "values, or prints them as a table when piped. FILE - is standard input.\n"
    "\n"
    "Options:\n"
    "  --preview FILE  show a fade script (status 65: malformed, 66: unreadable)\n"
    "  --all           with --preview: every step, letting the terminal scroll\n"
    "  --palette FILE  show a palette file's colours (status 66: unreadable)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "See the README and the manual page tarnvel(1).\n";

int print(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                   std::fflush(stream) == 0
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    platform::open_missing_standard_streams();
    if (argc > 1) {
        std::string_view argument = argv[1];
        if (argument == "--preview" || argument == "--palette") {
            services::RealPreviewIo io;
            return argument == "--preview" ? fade::run_preview({argv + 2, argv + argc}, io)
                                           : fade::run_palette({argv + 2, argv + argc}, io);
        }
        if (argc == 2 && argument == "--help") return print(stdout, usage);
        if (argc == 2 && argument == "--version")
            return print(stdout, "tarnvel " TARNVEL_VERSION "\n");
        const char* unknown =
            argc > 2 && (argument == "--help" || argument == "--version") ? argv[2] : argv[1];
        std::fprintf(stderr, "tarnvel: unknown argument '%s' (try 'tarnvel --help')\n", unknown);
        return 2;
    }
    platform::start_real_host();
    services::start_console();
    fade::run_main_sequence();
}
