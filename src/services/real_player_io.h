#pragma once
// The player's real side: the user's terminal. Only the entry point makes
// one, for the mode that plays.
#include <deque>

#include "platform/player_terminal.h"
#include "services/player_io.h"

namespace services {

class RealPlayerIo final : public PlayerIo {
  public:
    void write_error(std::string_view text) override;

    PlayerTerminalKind find_terminal() override;
    ColourReport take_terminal(bool defaults, bool may_keep) override;
    int columns() override { return terminal_.columns(); }
    void show(const PlayerColours& colours, const PlayerStatus& status, bool whole) override;
    Clock::time_point now() override { return Clock::now(); }
    PlayerEvent wait_until(Clock::time_point until) override;
    void give_back(bool keep) override { terminal_.give_back(keep); }
    void write_note(std::string_view line) override { terminal_.note(line); }

  private:
    platform::PlayerTerminal terminal_;
    std::deque<PlayerKey> keys_;  // came together, handed out one by one
};

}  // namespace services
