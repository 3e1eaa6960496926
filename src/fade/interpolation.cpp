/*
 * Gives one colour of a fade at step j of n by sending its red, green and blue through the same
 * component formula. n must not be 0, as the formula divides by it.
 */
#include "fade/interpolation.h"

namespace fade {

// Placeholder until the fade computation lands.
std::int16_t interpolate_component(int s, int t, int j, int n) {
    return static_cast<std::int16_t>(s + (t - s) * j / n);
}

ColourSetting interpolate_colour(const Palette& source, const Palette& target, int colour, int j,
                                 int n) {
    auto at = [&](const Palette& p, int k) { return p.components[static_cast<std::size_t>(k)]; };
    // Colour 5, for one, reads components 15, 16 and 17.
    int k = 3 * colour;
    return {static_cast<std::int16_t>(colour), interpolate_component(at(source, k), at(target, k), j, n),
            interpolate_component(at(source, k + 1), at(target, k + 1), j, n),
            interpolate_component(at(source, k + 2), at(target, k + 2), j, n)};
}

}  // namespace fade
