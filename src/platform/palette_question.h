#pragma once
// The terminal's current 16 colours, asked for once, as a palette to read:
// nothing on the terminal changes, and nothing of the answers is left for
// the shell.
#include <chrono>
#include <optional>

#include "platform/terminal_palette.h"

namespace platform {

// Asked on standard output when it is a terminal, else on /dev/tty, in raw
// mode for the question alone, waiting at most `timeout` (less once SIGTERM,
// SIGHUP or a SIGINT taken as one has come). Answers still on their way then
// are awaited a moment, and whatever else the terminal sent is discarded.
// The entries are the terminal's, in its order, each as it was reported or
// none; none at all when there is no terminal or it is the Linux console
// (which has no question).
std::optional<ReportedPalette> ask_terminal_colours(std::chrono::milliseconds timeout);

}  // namespace platform
