#pragma once
// What the rooms tell each other about standard output, a file read by
// lines and the user's terminal: plain records, the same in every room.
#include <array>
#include <cstdint>
#include <string>

#include "base/colour.h"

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

// What ended the player's wait.
enum class PlayerEventKind : std::uint8_t {
    time,    // the time waited for has come
    key,     // keys came
    redraw,  // continued after a stop, or resized: the step is set again
    ended,   // SIGINT, SIGTERM, SIGHUP, or the terminal has gone: the signal says which
};

// A step as the player sets it: the 16 colours in PC order, 8 bits a
// component, and the default text colour and background the screen shows
// them on.
struct PlayerColours {
    std::array<Rgb, 16> pc{};
    Rgb foreground;
    Rgb background;
    bool operator==(const PlayerColours&) const = default;
};

// The player's status line: `lead` is redrawn at every step, the 16 colour
// cells and `trail` only when the whole line is.
struct PlayerStatus {
    std::string lead;
    std::string trail;
    int cell_width = 2;  // columns of each of the 16 colour cells; 0: none
};

}  // namespace base
