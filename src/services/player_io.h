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

class PlayerIo {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~PlayerIo() = default;

    virtual void write_error(std::string_view text) = 0;

    // The terminal is found, nothing changed on it; false when there is none.
    virtual bool find_terminal() = 0;
    // Raw mode, the cursor hidden, the terminal's colours asked for; from
    // here every end gives them back.
    virtual void take_terminal() = 0;
    virtual int columns() = 0;
    // The step's 16 colours and the status line, in one write; `whole`
    // draws the whole line, else the lead alone.
    virtual void show(const StepColours& colours, const PlayerStatus& status, bool whole) = 0;
    virtual Clock::time_point now() = 0;
    // Until `until` (Clock::time_point::max() for no time), or the next key or signal.
    virtual PlayerEvent wait_until(Clock::time_point until) = 0;
    // The colours, the cursor and the modes back; waiting input discarded.
    virtual void give_back() = 0;
};

}  // namespace services
