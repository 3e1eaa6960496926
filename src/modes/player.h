#pragma once
// The player: carries a fade script out on the user's own terminal by
// changing its 16 palette colours step by step, paced against the clock,
// and gives every colour back at the end. The script is checked whole
// before anything changes.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fade/shown_file.h"
#include "services/exit_status.h"
#include "services/file_road.h"
#include "services/player_io.h"

namespace fade {

// What one unit of a wait text is.
enum class WaitUnit : std::uint8_t { milliseconds, ticks, frames, seconds };

// The units --wait-unit names: a PC timer tick is 1/18.2 s, a frame 1/70 s.
struct WaitUnitRow {
    WaitUnit unit;
    std::string_view name;       // as --wait-unit takes it
    std::string_view plural;     // for messages
    std::string_view described;  // what one is, for a reader who never saw a PC
    long double nanoseconds;     // in one unit
};
inline constexpr std::array k_wait_units{
    WaitUnitRow{WaitUnit::milliseconds, "ms", "milliseconds", "milliseconds", 1e6L},
    WaitUnitRow{WaitUnit::ticks, "ticks", "timer ticks", "PC timer ticks (1/18.2 s)", 1e9L / 18.2L},
    WaitUnitRow{WaitUnit::frames, "frames", "frames", "70 Hz frames", 1e9L / 70.0L},
    WaitUnitRow{WaitUnit::seconds, "s", "seconds", "seconds", 1e9L},
};
static_assert(
    [] {
        for (std::size_t k = 0; k < k_wait_units.size(); ++k)
            if (static_cast<std::size_t>(k_wait_units[k].unit) != k) return false;
        return true;
    }(),
    "the units are listed in WaitUnit's order");
// Their names, the words of the option.
inline constexpr auto k_wait_unit_names = [] {
    std::array<std::string_view, k_wait_units.size()> names{};
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = k_wait_units[k].name;
    return names;
}();

// One step as the player shows it, and the wait after it (none after the last).
struct PlayedStep {
    services::PlayerColours colours{};
    services::PlayerIo::Clock::duration wait{};
};

// How the player plays a fade.
struct PlayOptions {
    std::string_view mode = "--play";               // the option its lines name
    std::optional<std::chrono::milliseconds> hold;  // none: the final colours wait for a key
    bool keep = false;                              // after a whole play the final colours stay
    bool palette_only = false;                      // the default colours are left alone
};

// The steps to play, made from what the terminal reported when asked; or
// why nothing can play from that (status 66).
struct PlannedSteps {
    std::vector<PlayedStep> steps;
    std::string refusal;  // after the program's prefix
};
using StepPlan = std::function<PlannedSteps(const services::ColourReport&)>;

// The one play of a fade on a terminal found to take colours: the colour
// question, the steps `plan` makes of its answers, the keys, and every end.
// `console`: the Linux console, which is not asked.
services::ExitStatus play_steps(const PlayOptions& options, services::PlayerIo& io, bool console,
                                const StepPlan& plan);

// A whole number of milliseconds as an option gives it, no blanks around.
std::optional<std::chrono::milliseconds> milliseconds_value(std::string_view text);

struct PlayRequest {
    std::string script;  // "-" for standard input
    WaitUnit unit = WaitUnit::milliseconds;
    PlayOptions options;
};

// After "tarnvel ", as usage lines show it.
inline constexpr std::string_view k_play_usage =
    "--play SCRIPT [--wait-unit ms|ticks|frames|s] [--hold MS] [--keep] [--palette-only]";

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


// 0 after a whole play; 1 stopped by q, Esc or Ctrl+\; 130 by Ctrl+C or
// SIGINT; 128 + n at SIGTERM or SIGHUP; 65 a malformed script; the error
// number of one that cannot be read; 66 with no terminal, or inside one that
// passes no colour on. The script comes by the road.
services::ExitStatus run_play(const PlayRequest& request, services::FileRoad& files,
                              services::PlayerIo& io);

struct ModeArguments;
struct ModeContext;
// The row's entry: the request from the command line, played on the
// terminal main.cpp made for the row.
Outcome run_play_mode(const ModeArguments& arguments, ModeContext& context);

}  // namespace fade
