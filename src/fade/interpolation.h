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

// s and t are components, 1 <= j <= n.
std::int16_t interpolate_component(int s, int t, int j, int n);
ColourSetting interpolate_colour(const Palette& source, const Palette& target, int colour, int j,
                                 int n);

}  // namespace fade
