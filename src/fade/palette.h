#pragma once
// Palettes: 16 colours of red, green and blue. A palette file holds them as
// its first 48 bytes, one byte a component.
#include <array>
#include <cstdint>
#include <string_view>

namespace fade {

struct Palette {
    // components[k - 1] is component k; colour c owns 3c+1 (red), 3c+2, 3c+3.
    std::array<std::int16_t, 48> components{};
};

Palette load_palette_file(std::string_view name);
Palette white_palette();

}  // namespace fade
