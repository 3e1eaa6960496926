#pragma once
// The terminal the player draws on and takes keys from: standard output
// when it is a terminal, else /dev/tty. It asks for the terminal's colours,
// keeps what gives them back ready for every end (signals and stops
// included), and waits for keys or a time against the steady clock.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/terminal_palette.h"

namespace platform {

enum class PlayerInput : std::uint8_t {
    time,         // the time waited for has come
    keys,         // keys came (decoded key texts)
    redraw,       // continued after a stop, or resized: draw everything again
    interrupted,  // a SIGINT from outside
    ended,        // SIGTERM, SIGHUP, or the terminal hung up
};

struct PlayerWait {
    PlayerInput input = PlayerInput::time;
    std::vector<std::string> keys;
    int signal = 0;  // for ended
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
    // TERM=linux: the console's own palette sequences, and no question.
    bool linux_console() const { return console_; }
    int columns() const;

    // Installs the signal handlers, switches the terminal to raw mode and
    // hides the cursor; then asks for the colours (at most `timeout`) and
    // makes what gives them back the farewell of every end.
    void take(std::chrono::milliseconds timeout);
    const ReportedPalette& reported() const { return reported_; }

    // All of the bytes, in one write; never waits once the run is ending.
    void write(std::string_view bytes);
    // Until `until`, or until keys, a signal or a stop and continue come.
    PlayerWait wait(Clock::time_point until);

    // Ctrl+Z: the job stops as the terminal would stop it, after the stop's
    // farewell; once continued, the next wait says to draw everything again.
    void suspend();

    // The colours and the cursor back, the keys and late answers still
    // waiting discarded, the modes as they were. Every later call is a no-op.
    void give_back();

  private:
    void take_input(Clock::time_point now);
    int fences_answered() const { return query_fences_ + answers_.fences(); }
    void drain_input();
    void hand_on(std::string_view bytes, Clock::time_point when);

    UserTerminal terminal_;
    int fd_ = -1;      // the terminal's, drawn on
    int key_fd_ = -1;  // the same terminal's, read
    bool console_ = false;
    bool taken_ = false;
    bool hung_up_ = false;
    std::optional<RawMode> mode_;
    std::optional<RawMode> key_mode_;
    ReportedPalette reported_{};
    int query_fences_ = 0;  // the fences answered while the question waited
    bool heard_ = false;    // the terminal answered anything at all
    std::string restore_;
    PaletteAnswerReader answers_;
    Clock::time_point last_input_{};
    KeyDecoder decoder_;
};

}  // namespace platform
