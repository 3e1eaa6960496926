#pragma once
// What the rooms tell each other about standard output, a file read by
// lines and the user's terminal: plain records, the same in every room.
#include <cstdint>

namespace base {

// What standard output is.
struct OutputFacts {
    bool terminal = false;  // standard output is a terminal
    int columns = 80;       // its size, or 80 by 24 when it tells none
    int rows = 24;
    bool direct_colour = false;  // COLORTERM says it takes 24-bit colour
};

// What a read of a line gave.
enum class LineRead : std::uint8_t { line, end, failed };

// What the environment says of the user's terminal.
enum class TerminalKind : std::uint8_t {
    none,           // no terminal at all
    plain,          // any other: asked and set with the usual sequences
    linux_console,  // TERM=linux: its own palette sequences, and no question
    screen,         // inside GNU screen (STY): no colour change reaches the terminal
    konsole,        // KONSOLE_VERSION: answers from a built-in table, never draws a set
};

// How the colour question ended. Only `answered` and `timed_out` leave
// anything to read; every other end changed nothing.
enum class QuestionEnd : std::uint8_t {
    answered,     // every question answered
    timed_out,    // the time ran out first
    interrupted,  // Ctrl+C typed, or SIGINT
    stopped,      // Esc typed
    ended,        // SIGTERM or SIGHUP
};

}  // namespace base
