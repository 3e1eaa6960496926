#pragma once
// The terminal's own 16 colours, as a palette a fade may start or end at.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "base/terminal_io.h"

namespace services {

// The terminal entry that shows PC colour c; the map is its own inverse, so
// also the PC colour of entry c.
extern const std::array<int, 16> k_entry_of_pc_colour;

// How long the terminal's answers to the colour questions are awaited.
inline constexpr std::chrono::milliseconds k_colour_answer_wait{1000};

using ReportedColour = base::ReportedColour;

// The terminal's entries, in its own order (ANSI: black, red, green, ...).
using TerminalColours = std::array<ReportedColour, 16>;

using QuestionEnd = base::QuestionEnd;
using TerminalKind = base::TerminalKind;

// What the terminal said when asked: its colours when it reported every
// entry, else how many of them it did report (none, with no terminal).
struct TerminalAnswer {
    std::optional<TerminalColours> colours;
    // The default colours (OSC 10 and 11), where it reported them.
    std::optional<ReportedColour> foreground;
    std::optional<ReportedColour> background;
    int reported = 0;
    QuestionEnd end = QuestionEnd::answered;
    // Konsole answers from a built-in table, not from the colours it shows;
    // GNU screen answers no colour question: neither is asked.
    bool konsole = false;
    bool screen = false;
    bool no_terminal = false;  // standard output and /dev/tty are none: nobody was asked
};

// Asks the terminal (standard output when it is one, else /dev/tty) with
// the player's question and its time limit. Nothing on it changes, and
// nothing of the answers reaches the shell.
TerminalAnswer terminal_colours();

// Gives the terminal the colours a play noted before it changed them, or
// resets each to the terminal's default; false when there is no terminal.
// Nothing else on it changes.
bool reset_terminal_colours();

}  // namespace services
