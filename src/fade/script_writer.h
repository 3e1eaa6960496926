#pragma once
// The fade script: per step 16 "set color" lines and a "wait" line, then the
// target colours once more.
#include <cstdint>
#include <string>
#include <string_view>

#include "fade/fade_settings.h"
#include "fade/interpolation.h"
#include "fade/palette.h"

namespace fade {

// Plain decimal: no blank, no plus sign, no leading zeros.
std::string number_text(std::int16_t value);
// "set color C R G B".
std::string colour_line(const ColourSetting& setting);
// "wait " and the wait text as typed.
std::string wait_line(std::string_view wait_text);

// Where a script's lines go.
class ScriptOutput {
  public:
    virtual ~ScriptOutput() = default;
    // One line and its CR LF; false when the file refuses it, which ends the
    // writing.
    virtual bool line(std::string_view text) = 0;
    // After each step's block: the longest fade takes a while on a slow
    // device, and the dialogue honours a request to end between steps.
    virtual void step_written() {}
};

// The script's lines, whole: a step block for each step 1 to step_count
// (none when it is below 1), then the target's own colours; false when the
// output refused a line.
bool write_fade_lines(const FadeSettings& settings, const Palette& source, const Palette& target,
                      ScriptOutput& output);
// The dialogue's script: created as file number 1 by the typed rules and
// written whole. The file stays open for the end of the program to close.
void write_fade_script(const FadeSettings& settings, const Palette& source, const Palette& target);

}  // namespace fade
