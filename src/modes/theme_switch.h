#pragma once
// A theme switch: this terminal's colours faded, by the player, from those
// it reports to a theme's, which then stay. The colours from before are
// noted, so `tarnvel --reset` gives them back.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fade/palette.h"
#include "modes/player.h"
#include "services/exit_status.h"
#include "services/file_road.h"
#include "services/player_io.h"

namespace fade {

struct SwitchRequest {
    std::string theme;  // "-" for standard input
    std::optional<std::string> scheme;
    std::int16_t steps = 32;
    std::chrono::milliseconds wait{20};  // after each step but the last
};

// After "tarnvel ", as usage lines show it.
inline constexpr std::string_view k_switch_usage =
    "--switch THEME [--steps N] [--wait MS] [--scheme NAME]";

// The most steps a switch takes, as many as a fade script's.
inline constexpr std::int16_t k_most_switch_steps = 32767;

// A request, or the line that says what is wrong with the command line
// (for after the program's prefix).
struct SwitchRequestParse {
    SwitchRequest request;
    std::string error;  // empty when the request is good
};
SwitchRequestParse parse_switch_request(std::string_view theme,
                                        std::optional<std::string_view> steps,
                                        std::optional<std::string_view> wait,
                                        std::optional<std::string_view> scheme);

// The theme's colours as a step shows them: each at 8 bits, its own default
// colours where it has them, else PC colours 7 and 0.
services::PlayerColours theme_colours(const SourcePalette& theme);

// The switch's steps: the reported colours first (the theme's where the
// terminal reported none), then `steps` steps on the straight line to the
// theme's, each component at 8 bits, the last the theme's exactly; `wait`
// after each but the last.
std::vector<PlayedStep> switch_steps(const services::PlayerColours& theme,
                                     const services::ColourReport& report, std::int16_t steps,
                                     std::chrono::milliseconds wait);

// 0 after a whole switch, its colours kept; 1 stopped by q, Esc or Ctrl+\;
// 130 by Ctrl+C or SIGINT; 128 + n at SIGTERM or SIGHUP; 2 with no
// terminal; the theme's fault as every mode gives it; 66 where the terminal
// reports no colour to start from or shows no change (GNU screen, Konsole,
// the Linux console). Every end but a whole switch gives the colours back.
services::ExitStatus run_switch(const SwitchRequest& request, services::FileRoad& files,
                                services::PlayerIo& io);

struct ModeArguments;
struct ModeContext;
Outcome run_switch_mode(const ModeArguments& arguments, ModeContext& context);

}  // namespace fade
