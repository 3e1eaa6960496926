#pragma once
// A fade as a POSIX shell script that plays it on any terminal with printf
// and sleep: the sequences the player sends (OSC 4, or the Linux console's
// own when TERM=linux), each step in one write that makes every terminal
// draw it. It asks the terminal for its colours first, as the player asks,
// and gives back exactly what was reported at its end, at INT, TERM and HUP
// and at Ctrl+Z (setting the step again at fg). It runs under dash, bash and
// busybox sh with stty, dd, tr, grep and sed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal_palette.h"

namespace platform {

// A block of the fade: PC colour c shows in terminal entry
// k_entry_of_pc_colour[c]; the wait after it in milliseconds.
struct ShellStep {
    std::array<Rgb, k_palette_entries> pc_colours{};
    std::int64_t wait_ms = 0;
};

// The script; `about` (one or more lines) heads it as comments.
std::string shell_player(std::span<const ShellStep> steps, std::string_view about);

// Bytes as a printf format in single quotes: ESC as \033, a backslash
// doubled, % as %%, a quote closed and escaped.
std::string printf_literal(std::string_view bytes);

}  // namespace platform
