#pragma once
// A run with every answer on the command line: no dialogue and no screen,
// the same palettes, checks and script as the dialogue, and the status and
// the standard-error line of its ends.
#include <span>
#include <string>
#include <string_view>

#include "fade/fade_settings.h"

namespace fade {

struct ScriptedRun {
    FadeSettings settings;
    bool to_standard_output = false;  // "--out -"
};

// What the command line asks: a run, or a status with the one line for
// standard error that says why not.
struct ScriptedRunRequest {
    int status = 0;  // 0: run is filled
    std::string error_line;
    ScriptedRun run;
};

// Whether an argument is one of the scripted run's options, so that the
// command line may give them in any order.
bool is_scripted_option(std::string_view argument);

// "--opt VALUE" and "--opt=VALUE"; the step count by the integer answer rules.
ScriptedRunRequest parse_scripted_run(std::span<const std::string_view> arguments);

// Loads, checks and writes as the dialogue does; every way out ends the program.
[[noreturn]] void run_scripted(const ScriptedRun& run);

}  // namespace fade
