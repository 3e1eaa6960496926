#pragma once
// The colour sequences of a terminal that only shows colours: backgrounds in
// 24-bit colour or the nearest of the 256-colour set, and the reset.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/colour.h"
#include "platform/escape_sequences.h"

namespace platform {

using Rgb = base::Rgb;

// The nearest colour of the 256-colour set's cube (16-231) and grey ramp (232-255).
int nearest_256_colour(Rgb colour);

// A row of swatches, `width` blank cells each in its colour, with a blank of
// the terminal's own colour between two when `gaps`; ends in the reset.
void append_swatches(std::string& out, std::span<const Rgb> colours, int width, bool gaps,
                     bool direct_colour);

}  // namespace platform
