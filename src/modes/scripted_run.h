#pragma once
// A run with every answer on the command line: no dialogue and no screen,
// the same palettes, checks and script as the dialogue, and the status and
// the standard-error line of its ends.
#include <optional>
#include <string_view>

#include "fade/fade_settings.h"
#include "fade/shown_file.h"
#include "modes/command_line.h"

namespace fade {

struct ScriptedRun {
    FadeSettings settings;
    bool to_standard_output = false;  // "--out -"
    // The scheme to take from a palette file that holds several.
    std::optional<std::string_view> scheme;
};

// The mode's entry: the step count by the integer answer rules, the wait
// text and the output checked, then the run.
Outcome run_scripted_mode(const ModeArguments& arguments, ModeContext& context);

// Reads its palettes by the road, checks and writes the script by the road
// as the dialogue does, and gives how it ended.
Outcome run_scripted(const ScriptedRun& run, ModeContext& context);

}  // namespace fade
