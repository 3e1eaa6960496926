#pragma once
// The intermediate colours of a fade: each component on the straight line
// from source to target, rounded to nearest with ties to even.
#include <cstdint>

#include "fade/palette.h"

namespace fade {

struct ColourSetting {
    std::int16_t colour;
    std::int16_t red;
    std::int16_t green;
    std::int16_t blue;
};

// The value s + (t - s) * j / n rounded to nearest, ties to even, for step j
// of n (1 <= j <= n in the fade). Exact for all 16-bit inputs with n != 0; a
// result outside 16 bits, or n = 0, is error 6, "Overflow".
std::int16_t interpolate_component(std::int16_t s, std::int16_t t, std::int16_t j, std::int16_t n);
// Colour 0 to 15: red, green and blue from components 3c+1, 3c+2, 3c+3.
ColourSetting interpolate_colour(const Palette& source, const Palette& target, int colour,
                                 std::int16_t j, std::int16_t n);

}  // namespace fade
