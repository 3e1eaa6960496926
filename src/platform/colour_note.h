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
    ChangedSlots changed;  // the slots the note holds
    bool console = false;  // the Linux console: its own reset
    // Left by a run that kept its colours at the user's word (--keep, a
    // theme switch): the terminal shows what that run ended on, so a later
    // run gives back what it finds, and the note stays the way back.
    bool kept = false;
};

// The directory the notes live in: $XDG_RUNTIME_DIR/tarnvel/, else
// ~/.cache/tarnvel/, opened once and checked, and every later step taken
// relative to it, so a component another user swaps afterwards changes
// nothing. Under XDG_RUNTIME_DIR, that directory must be the user's own and
// mode 0700; under HOME, every directory from the first the user owns down
// to the note's must be the user's own and writable by nobody else. Each
// component is opened without following a link.
class NoteDirectory {
  public:
    NoteDirectory() = default;
    ~NoteDirectory();
    NoteDirectory(const NoteDirectory&) = delete;
    NoteDirectory& operator=(const NoteDirectory&) = delete;

    // Opens it, making the missing last components (for the user alone)
    // when `make`; false when there is no safe one.
    bool open(bool make);
    int fd() const { return fd_; }
    // The directory refused, as far as the path went; empty when there was
    // none to try (no XDG_RUNTIME_DIR and no HOME) or when it was found.
    const std::string& refused() const { return refused_; }

  private:
    bool open_runtime(const std::string& runtime, bool make);
    bool open_home(const std::string& home, bool make);

    int fd_ = -1;
    std::string refused_;
};

// The note's name for the terminal on `fd`, in its directory; empty when
// the descriptor is no device.
std::string colour_note_name(int fd);
// Written whole (mode 0600) or not at all; false when it could not be.
bool write_colour_note(const NoteDirectory& directory, const std::string& name,
                       const ColourNote& note);
// The note, when there is one that is a regular file of the user's own,
// readable by the user alone, in the form write_colour_note writes.
std::optional<ColourNote> read_colour_note(const NoteDirectory& directory, const std::string& name);
void remove_colour_note(const NoteDirectory& directory, const std::string& name);

// What gives the terminal its colours back after a run that could not:
// exactly from its note when there is one (the note then goes), else each
// entry reset by its own OSC 104, then the default colours; the Linux
// console's own reset there. False when there is no terminal.
bool reset_terminal_colours();

}  // namespace platform
