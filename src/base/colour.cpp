/*
 * Converts colour components between the scales their sources use and the widths the program
 * needs: 0-63, 8 bits, 16 bits and a real. The free functions that build a Component tag the
 * number with its scale, and each conversion switches on that tag, so rounding starts from the
 * source's own precision. Top-bits components are the exception, as they go through their 8-bit
 * value first. ReportedColour does its own integer rounding and joins the rest through colour().
 */
#include "base/colour.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace base {

namespace {

// Clamps before the cast, since converting a double outside the unsigned range is undefined; any
// fraction is cut off.
std::uint32_t whole(double value, std::uint32_t most) {
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, static_cast<double>(most)));
}

// value / most in a wider range, rounded; `most` is odd, so no value lies
// halfway and adding half the divisor rounds.
std::uint32_t rescaled(std::uint32_t value, std::uint32_t most, std::uint32_t to) {
    // 64 bits are needed, as 65535 * 2 * 65535 overflows 32. For 128 of 255 on the 0-63 scale,
    // (128 * 126 + 255) / 510 gives 32.
    const std::uint64_t wide = std::min(value, most);
    return static_cast<std::uint32_t>((wide * 2 * to + most) / (2 * std::uint64_t{most}));
}

}  // namespace

std::int16_t six_bit_of(std::uint32_t value, std::uint32_t most) {
    return static_cast<std::int16_t>(rescaled(value, most, 63));
}

// Clamps while still signed: a negative component cast first would become huge and end as 255
// instead of 0. 32 gives (32 * 510 + 63) / 126 = 130, which six_bit_of takes back to 32.
std::uint8_t eight_bit_of_six_bit(std::int16_t value) {
    return static_cast<std::uint8_t>(
        rescaled(static_cast<std::uint32_t>(std::clamp<int>(value, 0, 63)), 63, 255));
}

std::int16_t Component::six_bit() const {
    switch (scale) {
        case Scale::six_bit:
            // Not clamped, so a raw palette byte such as 200 passes through unchanged; the other
            // conversions clamp it to 63.
            return static_cast<std::int16_t>(value);
        case Scale::fraction:
            return six_bit_of(whole(value, most), most);
        case Scale::top_bits:
            // Goes by the 8-bit value that shows: a single digit f is 240 of 255 and gives 59, not
            // 63.
            return six_bit_of(eight_bit());
        case Scale::real:
            return static_cast<std::int16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 63));
    }
    // Reached only if scale holds none of the enumerators.
    return 0;
}

std::uint8_t Component::eight_bit() const {
    switch (scale) {
        case Scale::six_bit:
            return eight_bit_of_six_bit(static_cast<std::int16_t>(value));
        case Scale::fraction:
            return static_cast<std::uint8_t>(rescaled(whole(value, most), most, 255));
        case Scale::top_bits:
            // The digits' top eight bits; one digit stands for its own top four.
            return static_cast<std::uint8_t>(std::uint64_t{whole(value, most)} * 256 /
                                             (std::uint64_t{most} + 1));
        case Scale::real:
            return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    }
    return 0;
}

std::uint16_t Component::sixteen_bit() const {
    switch (scale) {
        case Scale::six_bit:
            return static_cast<std::uint16_t>(
                rescaled(static_cast<std::uint32_t>(std::clamp(value, 0.0, 63.0)), 63, 65535));
        case Scale::fraction:
            return static_cast<std::uint16_t>(rescaled(whole(value, most), most, 65535));
        case Scale::top_bits:
            // What shows of it, so that it reads back as the same colour.
            return static_cast<std::uint16_t>(eight_bit() * 257);
        case Scale::real:
            return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535));
    }
    return 0;
}

double Component::real() const {
    switch (scale) {
        case Scale::six_bit:
            return std::clamp(value, 0.0, 63.0) / 63;
        case Scale::fraction:
            return std::clamp(value, 0.0, static_cast<double>(most)) / most;
        case Scale::top_bits:
            return eight_bit() / 255.0;
        case Scale::real:
            return std::clamp(value, 0.0, 1.0);
    }
    return 0;
}

Component six_bit_component(std::int16_t value) {
    return {static_cast<double>(value), 63, Scale::six_bit};
}

Component eight_bit_component(std::uint8_t value) {
    return {static_cast<double>(value), 255, Scale::fraction};
}

Component fraction_component(std::uint32_t value, std::uint32_t most) {
    return {static_cast<double>(value), most, Scale::fraction};
}

// The digit count is held to 1-4, so most is 15, 255, 4095 or 65535.
Component top_bits_component(std::uint32_t value, int digits) {
    const std::uint32_t most = (std::uint32_t{1} << (4 * std::clamp(digits, 1, 4))) - 1;
    // Two digits are a plain 8-bit value.
    return {static_cast<double>(std::min(value, most)), most,
            most == 255 ? Scale::fraction : Scale::top_bits};
}

// The value is kept as given; the conversions clamp it to 0-1.
Component real_component(double value) {
    return {value, 1, Scale::real};
}

Rgb Colour::eight_bit() const {
    return {components[0].eight_bit(), components[1].eight_bit(), components[2].eight_bit()};
}

std::array<std::int16_t, 3> Colour::six_bit() const {
    return {components[0].six_bit(), components[1].six_bit(), components[2].six_bit()};
}

Colour eight_bit_colour(Rgb rgb) {
    return {{eight_bit_component(rgb.red), eight_bit_component(rgb.green),
             eight_bit_component(rgb.blue)}};
}

Colour six_bit_colour(std::int16_t red, std::int16_t green, std::int16_t blue) {
    return {{six_bit_component(red), six_bit_component(green), six_bit_component(blue)}};
}

// Adding half the divisor rounds to nearest: 8 of 15 gives (8 * 255 + 7) / 15 = 136. No value may
// exceed most(), as nothing is clamped here.
Rgb ReportedColour::eight_bit() const {
    const std::uint32_t scale = most();
    auto scaled = [&](std::uint16_t v) {
        return static_cast<std::uint8_t>((v * 255u + scale / 2) / scale);
    };
    return {scaled(value[0]), scaled(value[1]), scaled(value[2])};
}

std::array<std::uint16_t, 3> ReportedColour::sixteen_bit() const {
    const std::uint32_t scale = most();
    std::array<std::uint16_t, 3> out{};
    // The sum fits in 32 bits even at the top: 65535 * 65535 + 32767 is 4294868992, just under
    // 2^32.
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint16_t>((value[k] * 65535u + scale / 2) / scale);
    return out;
}

Colour ReportedColour::colour() const {
    Colour colour;
    for (std::size_t k = 0; k < 3; ++k)
        colour.components[k] = fraction_component(value[k], most());
    return colour;
}

}  // namespace base
