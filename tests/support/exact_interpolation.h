#pragma once
// The exact reference of a fade's colours, computed anew at every step with
// one division in 64 bits: the program walks each component step by step
// instead (fade/interpolation.h), and the tests compare the two.
#include <cstdint>

#include "fade/interpolation.h"
#include "fade/palette.h"

namespace testing_support {

// The value s + (t - s) * j / n rounded to nearest, ties to even, for step j
// of n (1 <= j <= n in the fade). Exact for all 16-bit inputs with n != 0; a
// result outside 16 bits, or n = 0, is error 6, "Overflow".
std::int16_t interpolate_component(std::int16_t s, std::int16_t t, std::int16_t j, std::int16_t n);
// Colour 0 to 15: red, green and blue from components 3c+1, 3c+2, 3c+3.
fade::ColourSetting interpolate_colour(const fade::Palette& source, const fade::Palette& target,
                                       int colour, std::int16_t j, std::int16_t n);

}  // namespace testing_support
