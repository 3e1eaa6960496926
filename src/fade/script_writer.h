#pragma once
// The fade script: per step 16 "set color" lines and a "wait" line, then the
// target colours once more.
#include <cstdint>
#include <string>
#include <string_view>

#include "fade/interpolation.h"
#include "fade/main_sequence.h"
#include "fade/palette.h"

namespace fade {

std::string number_text(std::int16_t value);
std::string colour_line(const ColourSetting& setting);
std::string wait_line(std::string_view wait_text);

// Creates the script as file number 1 and writes it whole; the file stays
// open for the end of the program to close.
void write_fade_script(const FadeSettings& settings, const Palette& source,
                       const Palette& target);

}  // namespace fade
