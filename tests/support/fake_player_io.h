#pragma once
// The player's machine side and its road in memory: the script is a string
// (a missing file when it may not be opened), the clock is
// a number that moves only when the player waits (or a show costs time), and
// the keys and signals come at set times. Every step shown is recorded with
// the time it was shown, so a test reads the schedule the player kept.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_road.h"
#include "services/player_io.h"

namespace testing_support {

class FakePlayerIo : public services::PlayerIo, public services::FileRoad {
  public:
    using Milliseconds = std::chrono::milliseconds;

    explicit FakePlayerIo(std::string script) : script_(std::move(script)) {}

    // What comes, and when (from the start of the play).
    struct Arrival {
        Milliseconds at;
        services::PlayerEvent event;
    };
    bool opens = true;
    services::PlayerTerminalKind terminal = services::PlayerTerminalKind::plain;
    services::ColourReport report = all_reported();  // what take_terminal gives
    int terminal_columns = 80;
    int columns_after_redraw = 0;  // set: the width a redraw comes with (a resize)
    Milliseconds show_cost{0};     // how long each show takes on the clock
    std::vector<Arrival> arrivals;

    struct Shown {
        Milliseconds at;
        services::PlayerColours colours;
        services::PlayerStatus status;
        bool whole;
    };
    std::vector<Shown> shown;
    std::string errors;
    bool taken = false;
    bool defaults = false;  // as take_terminal was asked
    bool may_keep = false;
    int given_back = 0;
    bool kept = false;  // the last give_back kept the colours
    std::string notes;
    bool shown_after_give_back = false;

    bool open(std::string_view name) override;
    services::LineRead next_line(std::string& line, std::size_t keep) override;
    bool read_bytes(std::string&, std::size_t) override { return false; }
    bool rewind() override { return false; }
    services::FileFault fault() const override { return {services::Error::file_not_found}; }
    void write_error(std::string_view text) override { errors += text; }
    services::PlayerTerminalKind find_terminal() override { return terminal; }
    services::ColourReport take_terminal(bool follow_defaults, bool keep_allowed) override {
        taken = true;
        defaults = follow_defaults;
        may_keep = keep_allowed;
        return report;
    }
    int columns() override { return terminal_columns; }
    void show(const services::PlayerColours& colours, const services::PlayerStatus& status,
              bool whole) override;
    Clock::time_point now() override { return start_ + now_; }
    services::PlayerEvent wait_until(Clock::time_point until) override;
    void give_back(bool keep) override {
        ++given_back;
        kept = keep;
    }
    void write_note(std::string_view line) override { notes += std::string(line) + "\n"; }

    static services::ColourReport all_reported() {
        services::ColourReport every;
        every.reported.fill(true);
        return every;
    }

    // The times of the shows, from the start.
    std::vector<long> show_times() const;

  private:
    std::string script_;
    std::size_t at_ = 0;
    const Clock::time_point start_ = Clock::time_point{} + std::chrono::hours(1);
    Clock::duration now_{};
    std::size_t next_arrival_ = 0;
};

}  // namespace testing_support
