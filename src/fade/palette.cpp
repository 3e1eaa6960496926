/*
 * Moves palettes between raw file bytes, the 0-63 values a fade computes with, and source palettes
 * that keep each colour's own precision. The rounding itself is left to base, so both sides agree
 * on it.
 */
#include "fade/palette.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace fade {

Palette palette_from_bytes(std::string_view bytes) {
    Palette palette;
    // The cast through unsigned char keeps bytes from 128 up positive where char is signed.
    // Components past the end of a short input keep their initial 0.
    for (std::size_t n = 0; n < std::min(bytes.size(), palette.components.size()); ++n)
        palette.components[n] = static_cast<unsigned char>(bytes[n]);
    return palette;
}

std::array<services::Rgb, k_colour_count> shown_colours(const Palette& palette) {
    std::array<services::Rgb, k_colour_count> colours{};
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        colours[c] = {eight_bit(colour[0]), eight_bit(colour[1]), eight_bit(colour[2])};
    }
    return colours;
}

std::uint8_t eight_bit(std::int16_t component) {
    return base::eight_bit_of_six_bit(component);
}

std::int16_t six_bit(std::uint32_t value, std::uint32_t most) {
    return base::six_bit_of(value, most);
}

// Only the 16 colours are taken; the default colours and cursor are dropped. Six-bit sources come
// back unchanged, even above 63.
Palette fade_palette(const SourcePalette& source) {
    Palette palette;
    for (std::size_t c = 0; c < source.colours.size(); ++c)
        std::ranges::copy(source.colours[c].six_bit(), palette.colour(static_cast<int>(c)).begin());
    return palette;
}

// Values are stored unclamped, and foreground, background and cursor stay unset.
SourcePalette six_bit_source(const Palette& palette) {
    SourcePalette source;
    for (std::size_t c = 0; c < source.colours.size(); ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        source.colours[c] = base::six_bit_colour(colour[0], colour[1], colour[2]);
    }
    return source;
}

SourcePalette source_of_bytes(std::string_view bytes) {
    return six_bit_source(palette_from_bytes(bytes));
}

Palette white_palette() {
    Palette palette;
    palette.components.fill(63);
    return palette;
}

}  // namespace fade
