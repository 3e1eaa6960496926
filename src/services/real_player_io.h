#pragma once
// The player's real side: the script from a file or standard input, the
// user's terminal. Only the entry point makes one.
#include <deque>

#include "platform/player_terminal.h"
#include "platform/preview_io.h"
#include "services/player_io.h"

namespace services {

class RealPlayerIo final : public PlayerIo {
  public:
    bool open(const std::string& path) override { return file_.open(path); }
    bool open_standard_input() override { return file_.open_standard_input(); }
    LineRead next_line(std::string& line, std::size_t keep) override;
    std::string error_text() const override { return file_.error_text(); }
    void write_error(std::string_view text) override;

    PlayerTerminalKind find_terminal() override;
    ColourReport take_terminal(bool defaults) override;
    int columns() override { return terminal_.columns(); }
    void show(const StepColours& colours, const PlayerStatus& status, bool whole) override;
    Clock::time_point now() override { return Clock::now(); }
    PlayerEvent wait_until(Clock::time_point until) override;
    void give_back(bool keep) override { terminal_.give_back(keep); }
    void write_note(std::string_view line) override { terminal_.note(line); }

  private:
    platform::LineFile file_;
    platform::PlayerTerminal terminal_;
    std::deque<PlayerKey> keys_;  // came together, handed out one by one
};

}  // namespace services
