#pragma once
// What the player needs of the machine besides the script, which it reads
// by the one road (services/file_road.h): standard error, and a terminal
// whose 16 palette colours it changes, with a status line, keys and a clock.
// One interface, so the pacing and the key rules run against a fake terminal
// and clock in tests.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/streams.h"
#include "services/terminal_colours.h"

namespace services {

enum class PlayerKey : std::uint8_t {
    pause,      // Space: pauses and resumes
    step,       // Right: one step while paused
    stop,       // q or Esc
    interrupt,  // Ctrl+C
    other,
};

enum class PlayerEventKind : std::uint8_t {
    time,    // the time waited for has come
    key,     // a key came
    redraw,  // continued after a stop, or resized: the step is set again
    ended,   // SIGTERM, SIGHUP, or the terminal has gone: `signal` says which
};

struct PlayerEvent {
    PlayerEventKind kind = PlayerEventKind::time;
    PlayerKey key = PlayerKey::other;
    int signal = 0;
};

// The status line: `lead` is redrawn at every step, `trail` after the 16
// colour cells only when it changes.
struct PlayerStatus {
    std::string lead;
    std::string trail;
    int cell_width = 2;  // columns of each of the 16 colour cells; 0: none
};

// A step as it shows: the 16 colours in PC order, 8 bits a component.
using StepColours = std::array<Rgb, 16>;

// A step as the player sets it: the 16 colours, and the default text colour
// and background the screen shows them on.
struct PlayerColours {
    StepColours pc{};
    Rgb foreground;
    Rgb background;
    bool operator==(const PlayerColours&) const = default;
};

// What the environment says of the terminal the player found.
enum class PlayerTerminalKind : std::uint8_t {
    none,  // no terminal at all
    plain,
    linux_console,  // its own palette sequences, no question, no default colours
    screen,         // inside GNU screen: no colour change reaches the terminal
    konsole,        // takes colour changes but never shows them
};

// The colours a terminal is asked for: its 16 entries, in its own order,
// then its default foreground and background.
inline constexpr std::size_t k_terminal_entries = 16;
inline constexpr std::size_t k_colour_slots = k_terminal_entries + 2;

// What the terminal reported when asked, slot by slot.
struct ColourReport {
    QuestionEnd end = QuestionEnd::answered;
    int signal = 0;
    std::array<bool, k_colour_slots> reported{};
    // The reported ones, rounded to 8 bits; black where none came.
    std::array<Rgb, k_colour_slots> colours{};
    // The colours before the play are noted for --reset; else the note's
    // place that was refused as not safe (empty when there was none to try).
    bool note_kept = true;
    std::string note_refused;
};

class PlayerIo {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~PlayerIo() = default;

    virtual void write_error(std::string_view text) = 0;

    // The terminal is found, nothing changed on it.
    virtual PlayerTerminalKind find_terminal() = 0;
    // Raw mode, the cursor hidden, the terminal's colours asked for; from
    // the first show every end gives back what it changed. The default
    // colours are set with each step when `defaults`, each only where the
    // terminal reported it. `may_keep`: a whole play may keep its colours.
    virtual ColourReport take_terminal(bool defaults, bool may_keep) = 0;
    virtual int columns() = 0;
    // The step's colours and the status line, in one write; `whole` draws
    // the whole line, else the lead alone.
    virtual void show(const PlayerColours& colours, const PlayerStatus& status, bool whole) = 0;
    virtual Clock::time_point now() = 0;
    // Until `until` (Clock::time_point::max() for no time), or the next key or signal.
    virtual PlayerEvent wait_until(Clock::time_point until) = 0;
    // The cursor and the modes back, waiting input discarded; the colours
    // back too unless `keep`.
    virtual void give_back(bool keep) = 0;
    // A line for the user before the terminal is taken, or while it is
    // (then it ends where a line on the terminal ends).
    virtual void write_note(std::string_view line) = 0;
};

}  // namespace services
