#pragma once
// Colours as every room shares them: the 8-bit colour a screen shows, and a
// colour as its source gives it, each component at the source's own
// precision, with the scales the program takes from it.
#include <array>
#include <cstdint>

namespace base {

// A colour as a screen shows it: 8 bits a component.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// What a component's number stands for.
enum class Scale : std::uint8_t {
    // 0-63, the 48-byte palette file's scale; a byte read raw may be above it.
    six_bit,
    // A whole number of 0 to `most`: 255 for 8 bits, 65535 for 16 bits,
    // 16^n - 1 for n hex digits of a terminal's answer or an `rgb:` colour.
    fraction,
    // n hex digits that are the top bits of the component, as a `#rgb` or
    // `#rrrrggggbbbb` colour spells it; `most` is 16^n - 1.
    top_bits,
    // A real from 0 to 1.
    real,
};

struct Component {
    double value = 0;  // a whole number but for Scale::real
    std::uint32_t most = 255;
    Scale scale = Scale::fraction;

    // The 0-63 value a fade computes with; a six-bit component as it is.
    std::int16_t six_bit() const;
    // Rounded once to each width, from the component's own precision.
    std::uint8_t eight_bit() const;
    std::uint16_t sixteen_bit() const;
    double real() const;

    bool operator==(const Component&) const = default;
};

Component six_bit_component(std::int16_t value);
Component eight_bit_component(std::uint8_t value);
// A whole number of 0 to `most`, `most` odd (255, 65535, 16^n - 1).
Component fraction_component(std::uint32_t value, std::uint32_t most);
// n hex digits, 1 to 4, that are the top bits of the component.
Component top_bits_component(std::uint32_t value, int digits);
Component real_component(double value);

struct Colour {
    std::array<Component, 3> components{};  // red, green, blue

    Rgb eight_bit() const;
    std::array<std::int16_t, 3> six_bit() const;
    bool operator==(const Colour&) const = default;
};

Colour eight_bit_colour(Rgb rgb);
Colour six_bit_colour(std::int16_t red, std::int16_t green, std::int16_t blue);

// A colour as a terminal reported it: each component as the hex digits it
// gave (1 to 4 of them), so it can be sent back exactly.
struct ReportedColour {
    std::array<std::uint16_t, 3> value{};  // red, green, blue, of 16^digits - 1
    std::uint8_t digits = 4;

    std::uint32_t most() const { return (std::uint32_t{1} << (4 * digits)) - 1; }
    Rgb eight_bit() const;                             // rounded to 0-255
    std::array<std::uint16_t, 3> sixteen_bit() const;  // scaled to 0-65535
    Colour colour() const;                             // at its own digits
    bool operator==(const ReportedColour&) const = default;
};

// An 8-bit value on the 0-63 scale, rounded; the exact inverse of a 0-63
// value's 8-bit one.
std::int16_t six_bit_of(std::uint32_t value, std::uint32_t most = 255);
// A 0-63 value as 8 bits: scaled by 255/63 and rounded, clamped to 0-63 first.
std::uint8_t eight_bit_of_six_bit(std::int16_t value);

}  // namespace base
