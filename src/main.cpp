// The entry point: with no argument the dialogue, as the user expects it;
// the modes a Linux user expects of a program, behind the arguments.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fade/command_line.h"
#include "fade/main_sequence.h"
#include "fade/palette_view.h"
#include "fade/player.h"
#include "fade/preview.h"
#include "fade/scripted_run.h"
#include "platform/quiet_host.h"
#include "platform/real_host.h"
#include "services/console.h"
#include "services/messages.h"
#include "services/preview_io.h"
#include "services/real_player_io.h"

namespace {

constexpr std::string_view usage =
    "Usage: tarnvel\n"
    "       tarnvel --from SOURCE (--to TARGET | --white) --steps N --wait TEXT --out FILE\n"
    "       tarnvel --preview FILE [--all]\n"
    "       tarnvel --palette FILE\n"
    "       tarnvel --play SCRIPT [--wait-unit ms|ticks|frames|s] [--hold MS]\n"
    "       tarnvel -h | --help | -V | --version\n"
    "\n"
    "Writes a palette fade script. tarnvel asks its questions one after the other:\n"
    "the palette file to fade from, the target (1: another palette file, 2: white),\n"
    "the number of steps, the wait text and the name of the script to write.\n"
    "Type the answers at the terminal, or redirect standard input from a file of\n"
    "answers (each answer ends with a carriage return; the one-key target choice\n"
    "has none after it).\n"
    "\n"
    "With --from, tarnvel asks nothing and shows nothing: the options are the\n"
    "answers, in any order, as --opt VALUE or --opt=VALUE. The step count takes\n"
    "the numbers the dialogue takes; --out - writes the script to standard output.\n"
    "\n"
    "With --preview, shows the fade script FILE before it is played: one row per\n"
    "step, a swatch for each of its 16 colours, the wait text at the right, the\n"
    "final block last. Long fades show evenly spaced steps; --all shows every\n"
    "step. Piped, it prints a tab-separated table of 8-bit red,green,blue values.\n"
    "With --palette, shows the 16 colours of the palette file FILE with their\n"
    "values, or prints them as a table when piped. FILE - is standard input.\n"
    "\n"
    "Options:\n"
    "  --from FILE     the palette file to fade from\n"
    "  --to FILE       the palette file to fade to\n"
    "  --white         fade to white\n"
    "  --steps N       the number of steps\n"
    "  --wait TEXT     the wait text of every step\n"
    "  --out FILE      the script to write (-: standard output)\n"
    "  --preview FILE  show a fade script (status 65: malformed, 66: unreadable)\n"
    "  --all           with --preview: every step, letting the terminal scroll\n"
    "  --palette FILE  show a palette file's colours (status 66: unreadable)\n"
    "  --play SCRIPT   play a fade script on this terminal's 16 colours, then give\n"
    "                  them back; Space pauses, Right steps, q or Esc stops (1)\n"
    "  --wait-unit U   with --play: a wait's unit, ms (default), ticks (1/18.2 s),\n"
    "                  frames (1/70 s) or s\n"
    "  --hold MS       with --play: the final colours stay MS ms, not until a key\n"
    "  -h, --help      show this text and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when the script was written, 1 when the run ended without one\n"
    "(Esc at the target choice, 0 steps), 2 for a bad command line, 130 after\n"
    "Ctrl+Break, else the number of the error, which standard error names.\n"
    "\n"
    "See the manual page tarnvel(1).\n";

using Arguments = std::vector<std::string>;

int print(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                   std::fflush(stream) == 0
               ? 0
               : 1;
}

int refuse(const std::string& argument) {
    std::fprintf(stderr, "%s%s\n", services::k_program_prefix.data(),
                 fade::unknown_argument(argument).c_str());
    return fade::k_usage_status;
}

int help(const Arguments& rest) {
    return rest.empty() ? print(stdout, usage) : refuse(rest.front());
}

int version(const Arguments& rest) {
    return rest.empty() ? print(stdout, "tarnvel " TARNVEL_VERSION "\n") : refuse(rest.front());
}

int preview(const Arguments& rest) {
    services::RealPreviewIo io;
    return fade::run_preview(rest, io);
}

int palette(const Arguments& rest) {
    services::RealPreviewIo io;
    return fade::run_palette(rest, io);
}

int play(const Arguments& rest) {
    const fade::PlayRequestParse parsed = fade::parse_play_arguments(rest);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s%s\n", services::k_program_prefix.data(), parsed.error.c_str());
        return fade::k_usage_status;
    }
    services::RealPlayerIo io;
    return services::status_code(fade::run_play(parsed.request, io));
}

int scripted(const Arguments& all) {
    const std::vector<std::string_view> arguments(all.begin(), all.end());
    const fade::ScriptedRunRequest request = fade::parse_scripted_run(arguments);
    if (request.status != 0) {
        std::fprintf(stderr, "%s\n", request.error_line.c_str());
        return request.status;
    }
    platform::start_quiet_host();
    services::start_console();
    fade::run_scripted(request.run);
}

// The first argument names the mode and the rest go to it; the scripted
// run's options come in any order, so any of them starts it.
struct Mode {
    std::string_view option;
    int (*run)(const Arguments& rest);
};

constexpr std::array modes{
    Mode{"--preview", preview}, Mode{"--palette", palette}, Mode{"--play", play},
    Mode{"-h", help},           Mode{"--help", help},       Mode{"-V", version},
    Mode{"--version", version},
};

}  // namespace

int main(int argc, char** argv) {
    platform::open_missing_standard_streams();
    if (argc > 1) {
        const Arguments arguments(argv + 1, argv + argc);
        const std::string& first = arguments.front();
        auto mode = std::find_if(modes.begin(), modes.end(),
                                 [&](const Mode& m) { return m.option == first; });
        if (mode != modes.end()) return mode->run({arguments.begin() + 1, arguments.end()});
        if (fade::is_scripted_option(first)) return scripted(arguments);
        return refuse(first);
    }
    platform::start_real_host();
    services::start_console();
    fade::run_main_sequence();
}
