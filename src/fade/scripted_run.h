#pragma once
// A run with every answer on the command line: no dialogue and no screen,
// the same palettes, checks and script as the dialogue, and the status and
// the standard-error line of its ends.
#include <optional>
#include <string_view>

#include "fade/command_line.h"
#include "fade/fade_settings.h"

namespace fade {

struct ScriptedRun {
    FadeSettings settings;
    bool to_standard_output = false;  // "--out -"
    // The scheme to take from a palette file that holds several.
    std::optional<std::string_view> scheme;
};

// The mode's entry, on the quiet host: the step count by the integer answer
// rules, the wait text and the output checked, then the run.
services::ExitStatus run_scripted_mode(const ModeArguments& arguments, ModeContext& context);

// Loads (its palettes by the road), checks and writes as the dialogue does;
// every way out ends the program.
[[noreturn]] void run_scripted(const ScriptedRun& run, services::FileRoad& files);

}  // namespace fade
