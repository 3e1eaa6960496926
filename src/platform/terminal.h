#pragma once
// The terminals the program draws on and reads keys from: which one is the
// screen, how large it is, and its mode.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// The screen's terminal: standard output when it is a terminal, else
// /dev/tty when standard input is one (so the editing shows while output is
// redirected); -1 when there is none.
int open_screen_terminal(bool input_is_terminal, bool output_is_terminal);

// The terminal the user sees, for a mode whose output may be redirected:
// standard output when it is a terminal, else /dev/tty. `in` reads the same
// terminal, opened again when standard output is open for writing alone.
// What it opened it closes.
class UserTerminal {
  public:
    UserTerminal() = default;
    ~UserTerminal();
    UserTerminal(const UserTerminal&) = delete;
    UserTerminal& operator=(const UserTerminal&) = delete;

    // False when there is none.
    bool open();
    int fd() const { return fd_; }
    int in() const { return in_; }

  private:
    int fd_ = -1;
    int in_ = -1;
    bool fd_owned_ = false;
    bool in_owned_ = false;
};

struct TerminalSize {
    int rows;
    int columns;
    bool operator==(const TerminalSize&) const = default;
};

// As the terminal reports it; nullopt when it reports nothing usable.
std::optional<TerminalSize> terminal_size(int fd);

// The screen laid over a terminal of this size: 80 columns, or 40 when the
// terminal is narrower; 43 or 50 rows when it has exactly that many, else 25.
TerminalSize screen_size(TerminalSize terminal);

// Writes all of `bytes`, through short writes and interruptions; false when
// the descriptor refuses them, or when the run is ending and the descriptor
// would make it wait.
bool write_all(int fd, std::string_view bytes);

// For an end that must not wait on a terminal nobody reads: `bytes` go out
// as far as the descriptor takes them within a moment, and the rest is
// dropped; true when all went. Async-signal-safe, so the signal handlers
// write their farewells with it.
bool write_without_waiting(int fd, std::string_view bytes);

// Bytes that leave an output whose mode the program never changes (colours
// on a terminal it only writes to) as a shell expects it, written by
// restore_after_fault before the modes go back; empty bytes clear them.
void set_output_farewell(int fd, std::string_view bytes);

// Bytes that give a terminal's palette back (the player's colours), written
// by every end that writes the farewells, a stop included, before the modes
// go back; `ending` after them only by an end of the run, never by a stop
// (the colour stack's pop: one a run). The terminal's waiting input is then
// discarded, so no late answer reaches the shell. A fatal signal's end then
// removes `note` in the directory open as `note_directory`, the file that
// noted the same colours. Empty bytes clear them.
void set_palette_farewell(int fd, std::string_view bytes, std::string_view ending = {},
                          int note_directory = -1, std::string_view note = {});

// A terminal named as a file: switched to raw transfer (no translation of
// control characters) until end_raw_transfer, and given back at every end,
// fatal signals and stops included. 0, or the errno; a descriptor that is no
// terminal stays as it is.
int begin_raw_transfer(int fd);
// Its previous mode back once its output has gone (at once when the run is
// ending and the output would make it wait).
void end_raw_transfer(int fd);

// The keyboard's terminal, in raw mode for the run, sends no signal for
// Ctrl+C: it is a key like any other. While a file call may wait, nobody
// reads the keys, so for that time a BreakableWait lets Ctrl+C (and no other
// key) send SIGINT, which breaks the call off. -1 for no keyboard.
void set_break_keyboard(int fd);
class BreakableWait {
  public:
    BreakableWait();
    ~BreakableWait();
    BreakableWait(const BreakableWait&) = delete;
    BreakableWait& operator=(const BreakableWait&) = delete;

  private:
    bool changed_ = false;
};

// Keys typed before the keyboard's mode was set went through the terminal's
// usual mode, which turned each Enter into a line feed: the bytes of them
// still to be read.
struct TypedAhead {
    std::size_t left = 0;
};

// Gives `bytes`, the next read from the keyboard, back as they were typed: a
// line feed typed ahead is the Enter it was.
void read_as_typed(TypedAhead& ahead, std::span<char> bytes);

// The only code that changes a terminal's mode. Raw for the run: no echo, no
// line buffering, no signals or flow control from keys, no translation of
// carriage returns on input or of anything on output, and reads that never
// wait. The previous mode comes back when this ends, or from a fatal signal.
// Modes are restored in the reverse order they were set, so two on the same
// device end in the mode the device had first.
class RawMode {
  public:
    explicit RawMode(int fd);  // a descriptor that is no terminal stays as it is
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // What waited to be read when the mode was set, where the previous mode
    // turned carriage returns into line feeds; nothing where it did not.
    TypedAhead typed_ahead() const { return typed_ahead_; }

    // The bytes that leave the screen as a shell expects it, written to this
    // terminal before its mode goes back when a fatal signal ends the run.
    void set_farewell(std::string_view bytes);

    // For a fatal signal's handler (async-signal-safe): writes the farewell
    // bytes and puts every mode still set back.
    static void restore_after_fault();
    // For the job-control handlers (async-signal-safe): every mode still set
    // goes back, after the farewell bytes, while the process stops, and is
    // set again once it continues.
    static void give_back_for_stop();
    static void take_back_after_stop();

  private:
    int slot_ = -1;
    TypedAhead typed_ahead_;
};

}  // namespace platform
