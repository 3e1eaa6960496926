#pragma once
// The player: carries a fade script out on the user's own terminal by
// changing its 16 palette colours step by step, paced against the clock,
// and gives every colour back at the end. The script is checked whole
// before anything changes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/exit_status.h"
#include "services/file_road.h"
#include "services/player_io.h"

namespace fade {

// What one unit of a wait text is.
enum class WaitUnit : std::uint8_t { milliseconds, ticks, frames, seconds };

struct PlayRequest {
    std::string script;  // "-" for standard input
    WaitUnit unit = WaitUnit::milliseconds;
    std::optional<std::chrono::milliseconds> hold;  // none: the final colours wait for a key
};

// After "tarnvel ", as usage lines show it.
inline constexpr std::string_view k_play_usage =
    "--play SCRIPT [--wait-unit ms|ticks|frames|s] [--hold MS]";

// A request, or the line that says what is wrong with the command line
// (for after the program's prefix).
struct PlayRequestParse {
    PlayRequest request;
    std::string error;  // empty when the request is good
};

// The option values as the command line gives them.
PlayRequestParse parse_play_request(std::string_view script,
                                    std::optional<std::string_view> wait_unit,
                                    std::optional<std::string_view> hold);

// A wait text as a time: a whole number of units, blanks around it allowed;
// none when it is no such number or longer than the clock can count.
std::optional<std::chrono::nanoseconds> wait_time(std::string_view text, WaitUnit unit);
// The fault of a wait text that is no such number, for its line.
std::string wait_text_fault(std::string_view text, WaitUnit unit);

// The status of a run a key stopped before the fade had played whole.
inline constexpr services::ExitStatus k_stopped_by_key = services::ExitStatus::no_script;

// 0 after a whole play; 1 stopped by q or Esc; 130 by Ctrl+C; 128 + n at
// SIGTERM or SIGHUP; 2 with no terminal; 65 a malformed script; the error
// number of one that cannot be read. The script comes by the road.
services::ExitStatus run_play(const PlayRequest& request, services::FileRoad& files,
                              services::PlayerIo& io);

struct ModeArguments;
struct ModeContext;
// The row's entry: the request from the command line, played on the
// terminal main.cpp made for the row.
services::ExitStatus run_play_mode(const ModeArguments& arguments, ModeContext& context);

}  // namespace fade
