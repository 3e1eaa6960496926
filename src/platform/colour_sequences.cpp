/*
 * Builds background colour sequences and appends them to the caller's string, writing nothing to
 * the terminal itself. Each swatch takes its colour either directly in 24 bits or through a search
 * of the 256-colour cube and grey ramp.
 */
#include "platform/colour_sequences.h"

#include <array>
#include <cstdlib>

namespace platform {

namespace {

void append_background(std::string& out, Rgb colour, bool direct_colour) {
    out += k_csi;
    if (direct_colour) {
        out += "48;2;" + std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" +
               std::to_string(colour.blue) + "m";
    } else {
        out += "48;5;" + std::to_string(nearest_256_colour(colour)) + "m";
    }
}

}  // namespace

int nearest_256_colour(Rgb colour) {
    constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};
    auto level = [&](int i) { return cube_levels[static_cast<std::size_t>(i)]; };
    // A tie keeps the lower level: 115 is 20 away from both 95 and 135, and gives 95.
    auto nearest_level = [&](int value) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(value - level(i)) < std::abs(value - level(best))) best = i;
        return best;
    };
    auto distance = [&](int r, int g, int b) {
        return (r - colour.red) * (r - colour.red) + (g - colour.green) * (g - colour.green) +
               (b - colour.blue) * (b - colour.blue);
    };
    // Squared distance adds up by channel, so the nearest level in each gives the nearest cube
    // colour.
    int r = nearest_level(colour.red), g = nearest_level(colour.green),
        b = nearest_level(colour.blue);
    int best = 16 + 36 * r + 6 * g + b;
    int best_distance = distance(level(r), level(g), level(b));
    // A grey wins only when strictly closer. For 128, 128, 128 the cube offers 135 three times,
    // entry 102 at distance 147; grey 12 is exactly 128, so 244 is returned.
    for (int k = 0; k < 24; ++k) {
        int grey = 8 + 10 * k;
        if (distance(grey, grey, grey) < best_distance) {
            best = 232 + k;
            best_distance = distance(grey, grey, grey);
        }
    }
    return best;
}

void append_swatches(std::string& out, std::span<const Rgb> colours, int width, bool gaps,
                     bool direct_colour) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
        append_background(out, colours[i], direct_colour);
        // The width must not be negative, as the cast would make it enormous.
        out.append(static_cast<std::size_t>(width), ' ');
        if (gaps && i + 1 < colours.size()) {
            // Without this reset the gap would be painted in the swatch's colour.
            out += k_colour_reset;
            out += ' ';
        }
    }
    out += k_colour_reset;
}

}  // namespace platform
