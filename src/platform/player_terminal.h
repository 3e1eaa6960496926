#pragma once
// The terminal the player draws on and takes keys from: the colour
// question's terminal. It asks for the terminal's colours, builds each
// step's bytes (only what changed since the last step), keeps what gives
// the changed colours back ready for every end (signals and stops
// included), and waits for keys or a time against the steady clock.
#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour_note.h"
#include "platform/colour_question.h"
#include "platform/keys.h"

namespace platform {

enum class PlayerInput : std::uint8_t {
    time,    // the time waited for has come
    keys,    // keys came (decoded key texts)
    redraw,  // continued after a stop, or resized: draw everything again
    ended,   // SIGINT, SIGTERM, SIGHUP, or the terminal hung up
};

struct PlayerWait {
    PlayerInput input = PlayerInput::time;
    std::vector<std::string> keys;
    int signal = 0;  // for ended
};

// One step as the terminal shows it: the 16 colours in PC order, the
// default colours, and the status line, `lead` at every step, the colour
// cells and `trail` when `whole`.
struct PlayerFrame {
    std::array<Rgb, k_palette_entries> pc_colours{};
    Rgb foreground;
    Rgb background;
    std::string_view lead;
    std::string_view trail;
    int cell_width = 2;  // columns of each of the 16 colour cells; 0: none
    bool whole = true;
};

class PlayerTerminal {
  public:
    using Clock = std::chrono::steady_clock;

    PlayerTerminal() = default;
    ~PlayerTerminal();
    PlayerTerminal(const PlayerTerminal&) = delete;
    PlayerTerminal& operator=(const PlayerTerminal&) = delete;

    // Finds the terminal without changing it; false when there is none.
    bool open();
    TerminalKind kind() const { return question_.kind(); }
    int columns() const;

    // Installs the signal handlers (SIGINT ends the play as SIGTERM does),
    // opens the note's directory, switches the terminal to raw mode and
    // hides the cursor; then asks for the colours (at most `timeout`; not on
    // the Linux console). The default colours are set with each step
    // when `defaults`, each only where the terminal reported it, so it can
    // be given back. `may_keep`: the run may end keeping its colours, so
    // the colour stack is not pushed. Nothing is changed yet, and nothing
    // is given back before something is.
    const PaletteReport& take_terminal(std::chrono::milliseconds timeout, bool defaults,
                                       bool may_keep);
    // The colours can be noted for --reset; else the place refused (empty
    // when there was none to try).
    bool note_kept() const { return note_open_; }
    const std::string& note_refused() const { return notes_.refused(); }

    // A step, in one write: the slots whose colour changed since the last
    // step sent, and the status line's changes. Before the first change,
    // what gives the changed slots back becomes the farewell of every end,
    // and the colour stack is pushed (once a run: a redraw pushes nothing).
    void show(const PlayerFrame& frame);
    // Until `until`, or until keys, a signal or a stop and continue come.
    // A time that has come goes before keys, so keys never hold the play up.
    PlayerWait wait(Clock::time_point until);

    // A line on standard error while the terminal is raw: it ends as a line
    // on a terminal ends.
    void note(std::string_view line);

    // Ctrl+Z: the job stops as the terminal would stop it, after the stop's
    // farewell; once continued, the next wait says to draw everything again.
    void suspend();

    // The cursor and the modes back, the keys and late answers still
    // waiting discarded; unless `keep`, the noted colours back, the stack
    // popped and the note removed (with `keep` the note stays, for
    // --reset). Every later call is a no-op.
    void give_back(bool keep);

  private:
    void write(std::string_view bytes);
    void take_input(Clock::time_point now);
    void hand_on(std::string_view bytes, Clock::time_point when);
    void begin_changes();
    void keep_restore();
    ColourNote note_on_file() const;
    void take_late_answers();
    void append_colours(const PlayerFrame& frame);
    void append_line(const PlayerFrame& frame);

    ColourQuestion question_;
    bool console_ = false;
    bool defaults_ = true;
    bool may_keep_ = false;
    bool taken_ = false;
    bool hung_up_ = false;
    bool pushed_ = false;  // the colour stack, before the first change
    ReportedPalette reported_{};
    ChangedSlots settable_;  // the slots a step sets
    ChangedSlots changed_;   // every slot the run has changed
    // The colour of each slot as last sent; none sent since the start or a stop.
    std::array<Rgb, k_colour_slots> sent_{};
    bool sent_valid_ = false;
    std::string restore_;  // every end's, a stop's too
    std::string ending_;   // an end's alone, after restore_
    NoteDirectory notes_;
    bool note_open_ = false;
    std::string note_name_;
    // What the note holds: what an earlier play that never ended noted,
    // which goes back instead, and the colours this run found.
    ColourNote noted_;
    ChangedSlots noted_before_;
    // A note a whole run kept: the way back for --reset, put back at this
    // run's end; this run's own ends give back what it found.
    std::optional<ColourNote> kept_note_;
    std::string frame_;              // reused
    std::string lead_;               // as the terminal shows it
    std::deque<std::string> typed_;  // keys typed during the question
    Clock::time_point last_input_{};
    KeyDecoder decoder_;
};

}  // namespace platform
