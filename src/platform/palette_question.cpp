/*
 * Asks the terminal for its colours in raw mode, then collects or discards straggling answers
 * before returning, so they don't reach the shell as typed input.
 */
#include "platform/palette_question.h"

#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

std::optional<ReportedPalette> ask_terminal_colours(std::chrono::milliseconds timeout) {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "linux") == 0) return std::nullopt;
    UserTerminal terminal;
    if (!terminal.open()) return std::nullopt;
    PaletteReport report;
    {
        // Lives until the block ends, so the flush below still runs under it.
        RawMode mode(terminal.fd());
        report = query_palette(terminal.fd(), timeout, terminal.in());
        // One fence or colour shows the terminal answers; a silent one gets no second wait.
        const bool heard =
            report.fences > 0 || std::any_of(report.colours.begin(), report.colours.end(),
                                             [](const auto& c) { return c.has_value(); });
        if (!report.fenced && heard && termination_signal_number() == 0 &&
            write_all(terminal.fd(), k_device_attributes_request)) {
            PaletteAnswerReader late;
            // After 10 of 16 fences, 7 are awaited: the 6 outstanding and the one just requested.
            await_fences(terminal.in(), late, k_palette_entries - report.fences + 1);
        }
        ::tcflush(terminal.in(), TCIFLUSH);
    }
    return report.colours;
}

}  // namespace platform
