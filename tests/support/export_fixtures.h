#pragma once
// Fade scripts for the export tests, written out here line by line so a
// fault in the program's own writer cannot hide in them, and the colours
// they show at 8 bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace export_fixtures {

// 16 colours of red, green and blue on the 0-63 scale, in PC order.
using Colours = std::array<std::array<int, 3>, 16>;
// The same at 8 bits, as every preview shows them.
using Shown = std::array<std::array<std::uint8_t, 3>, 16>;

struct Fade {
    std::vector<Colours> steps;
    std::vector<std::string> waits;  // one per step
    Colours final_block{};
};

// Step k of a fade where every colour moves at every step.
inline Colours moving_colours(int k) {
    Colours colours{};
    for (int c = 0; c < 16; ++c)
        colours[static_cast<std::size_t>(c)] = {(c * 4 + k) % 64, (k * 3) % 64, 63 - k % 64};
    return colours;
}

// `steps` steps of moving colours, each with `wait`; the final block is the
// last step's colours, as in every script tarnvel writes.
inline Fade moving_fade(int steps, const std::string& wait) {
    Fade fade;
    for (int k = 1; k <= steps; ++k) {
        fade.steps.push_back(moving_colours(k));
        fade.waits.push_back(wait);
    }
    fade.final_block = steps > 0 ? fade.steps.back() : moving_colours(0);
    return fade;
}

inline std::string script_text(const Fade& fade) {
    std::string text;
    auto colour_lines = [&](const Colours& colours) {
        for (std::size_t c = 0; c < colours.size(); ++c)
            text += "set color " + std::to_string(c) + " " + std::to_string(colours[c][0]) + " " +
                    std::to_string(colours[c][1]) + " " + std::to_string(colours[c][2]) + "\r\n";
    };
    for (std::size_t k = 0; k < fade.steps.size(); ++k) {
        colour_lines(fade.steps[k]);
        text += "wait " + fade.waits[k] + "\r\n";
    }
    colour_lines(fade.final_block);
    return text;
}

inline std::uint8_t eight_bits(int value) {
    return static_cast<std::uint8_t>((std::clamp(value, 0, 63) * 255 + 31) / 63);
}

inline Shown shown(const Colours& colours) {
    Shown out{};
    for (std::size_t c = 0; c < colours.size(); ++c)
        for (std::size_t k = 0; k < 3; ++k) out[c][k] = eight_bits(colours[c][k]);
    return out;
}

// The terminal entry that shows PC colour c.
constexpr std::array<int, 16> k_ansi_entry{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

}  // namespace export_fixtures
