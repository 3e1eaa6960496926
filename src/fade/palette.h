#pragma once
// Palettes: 16 colours of red, green and blue. A palette file holds them as
// its first 48 bytes, one byte a component, 0 to 255 unscaled; bytes past the
// end of a shorter file count as 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/colour.h"
#include "services/streams.h"

namespace fade {

constexpr int k_colour_count = 16;

struct Palette {
    // components[k - 1] is component k; colour c owns 3c+1 (red), 3c+2, 3c+3.
    std::array<std::int16_t, 3 * k_colour_count> components{};

    // Red, green and blue of colour c, 0 to 15.
    std::span<const std::int16_t, 3> colour(int c) const {
        return std::span<const std::int16_t, 3>(components.data() + 3 * static_cast<std::size_t>(c),
                                                3);
    }
    std::span<std::int16_t, 3> colour(int c) {
        return std::span<std::int16_t, 3>(components.data() + 3 * static_cast<std::size_t>(c), 3);
    }
};

// A palette as its source gives it (a file, or the terminal's answers): each
// colour at the source's own precision, and the default colours where the
// source has them. The fade takes its 0-63 values from it (fade_palette);
// a writer rounds each colour once, to its own form's precision.
struct SourcePalette {
    std::array<base::Colour, k_colour_count> colours{};
    std::optional<base::Colour> foreground;
    std::optional<base::Colour> background;
    std::optional<base::Colour> cursor;
};

// The 0-63 values a fade computes with.
Palette fade_palette(const SourcePalette& source);
// A palette of 0-63 values as a source: the 48-byte file's, or a fade's.
SourcePalette six_bit_source(const Palette& palette);
// The 48-byte palette file's bytes as a source, as palette_from_bytes reads them.
SourcePalette source_of_bytes(std::string_view bytes);

// A component as the 8-bit value it shows as: scaled by 255/63 and rounded,
// clamped to 0-63 first.
std::uint8_t eight_bit(std::int16_t component);
// 0 to 63; in the header, as the preview asks it of every component it shows.
inline bool in_range(std::int16_t component) {
    return component >= 0 && component <= 63;
}
// The 16 colours as they show, each component as eight_bit gives it.
std::array<services::Rgb, k_colour_count> shown_colours(const Palette& palette);
// A value of 0 to `most` (255 for 8 bits, 15, 4095 or 65535 for other widths)
// on the 0-63 scale, rounded; for 8 bits the exact inverse of eight_bit.
std::int16_t six_bit(std::uint32_t value, std::uint32_t most = 255);

// A palette file's bytes: the first 48 are the components; those a shorter
// file lacks are 0.
Palette palette_from_bytes(std::string_view bytes);
// 63 in every component.
Palette white_palette();

}  // namespace fade
