#pragma once
// The note of the colours a play is about to change, exactly as the
// terminal reported them, in a small file of the user's own keyed by the
// terminal device: after a run that was killed or cut off, the colours can
// still be given back.
#include <optional>
#include <string>

#include "platform/terminal_palette.h"

namespace platform {

struct ColourNote {
    ReportedPalette reported{};
    ChangedSlots changed;
    bool console = false;  // the Linux console: its own reset
};

// The note's file for the terminal on `fd`: in $XDG_RUNTIME_DIR/tarnvel/,
// else ~/.cache/tarnvel/ (made, for the user alone, when missing); empty when
// there is no such place of the user's own.
std::string colour_note_path(int fd);
// Written whole (mode 0600) or not at all; false when it could not be.
bool write_colour_note(const std::string& path, const ColourNote& note);
// The note, when there is one that is a regular file of the user's own,
// readable by the user alone, in the form write_colour_note writes.
std::optional<ColourNote> read_colour_note(const std::string& path);

// What gives the terminal its colours back after a run that could not:
// exactly from its note when there is one (the note then goes), else each
// entry reset by its own OSC 104, then the default colours; the Linux
// console's own reset there. False when there is no terminal.
bool reset_terminal_colours();

}  // namespace platform
