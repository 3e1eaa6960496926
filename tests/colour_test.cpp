/*
 * Checks that a colour component keeps its value as it moves between 6, 8 and 16 bits and a real.
 * Two tests walk the whole 6-bit and 8-bit ranges, one holds a table of worked values for each way
 * of making a component, and the last writes components of many precisions wider and reads them
 * back at 8 bits.
 */
#include "base/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using base::Component;

TEST(Colour, ASixBitValueShowsAsEightBitsAndComesBackExactly) {
    for (std::int16_t v = 0; v <= 63; ++v) {
        const Component six = base::six_bit_component(v);
        // Rounded, not cut: 32 * 255 / 63 is 129.52, so 32 shows as 130.
        EXPECT_EQ(six.eight_bit(), std::lround(v * 255 / 63.0)) << v;
        EXPECT_EQ(base::eight_bit_component(six.eight_bit()).six_bit(), v) << v;
        EXPECT_EQ(base::fraction_component(six.sixteen_bit(), 65535).six_bit(), v) << v;
        EXPECT_EQ(base::real_component(six.real()).six_bit(), v) << v;
    }
}

TEST(Colour, AnEightBitValueKeepsItselfAndFadesAtItsRoundedSixBitValue) {
    for (std::uint32_t v = 0; v <= 255; ++v) {
        const Component eight = base::eight_bit_component(static_cast<std::uint8_t>(v));
        EXPECT_EQ(eight.eight_bit(), v);
        EXPECT_EQ(eight.six_bit(), std::lround(v * 63 / 255.0)) << v;
        // Times 257 repeats the byte in both halves: 0x98 becomes 0x9898, and 255 becomes 65535
        // exactly.
        EXPECT_EQ(eight.sixteen_bit(), v * 257);
        // Each wider form gives back the same 8 bits and the same 0-63 value.
        const Component sixteen = base::fraction_component(eight.sixteen_bit(), 65535);
        const Component real = base::real_component(eight.real());
        for (const Component& again : {sixteen, real}) {
            EXPECT_EQ(again.eight_bit(), v);
            EXPECT_EQ(again.six_bit(), eight.six_bit());
        }
    }
}

// A fraction and top bits differ for the same digit: f of f is 255, while f as the top four bits
// is 0xf0, or 240, and 240 * 63 / 255 = 59.29 gives 59.
TEST(Colour, EachPrecisionScalesAsItsSourceMeansIt) {
    const struct {
        const char* what;
        Component component;
        int six;
        int eight;
        int sixteen;
    } cases[] = {
        {"a terminal's 4-digit answer is a fraction of ffff",
         base::fraction_component(0xcccc, 65535), 50, 0xcc, 0xcccc},
        {"ff00 of ffff is 254 of 255", base::fraction_component(0xff00, 65535), 63, 0xfe, 0xff00},
        {"one digit of f is a fraction: f is white", base::fraction_component(0xf, 15), 63, 255,
         65535},
        {"#rgb's digit is the top four bits", base::top_bits_component(0xf, 1), 59, 0xf0, 0xf0f0},
        {"#rrrrggggbbbb keeps its top eight bits", base::top_bits_component(0xff00, 4), 63, 0xff,
         0xffff},
        {"#rrggbb is 8 bits", base::top_bits_component(0x98, 2), 38, 0x98, 0x9898},
        {"a real of one half", base::real_component(0.5), 32, 128, 32768},
        {"a raw byte above 63 fades as it is and shows clamped", base::six_bit_component(200), 200,
         255, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.component.six_bit(), c.six);
        EXPECT_EQ(c.component.eight_bit(), c.eight);
        EXPECT_EQ(c.component.sixteen_bit(), c.sixteen);
    }
}

TEST(Colour, EveryPrecisionWrittenWiderReadsBackAsTheSameEightBits) {
    std::vector<Component> components;
    for (std::uint32_t v = 0; v <= 15; ++v) {
        components.push_back(base::fraction_component(v, 15));
        components.push_back(base::top_bits_component(v, 1));
    }
    // Steps of 97 sample 676 values, 0 to 65475, with varied low digits; full white comes from 15
    // of 15 above.
    for (std::uint32_t v = 0; v <= 65535; v += 97) {
        components.push_back(base::fraction_component(v, 65535));
        components.push_back(base::top_bits_component(v, 4));
        // The shift drops the last hex digit, leaving a three-digit value that stays within 4095.
        components.push_back(base::fraction_component(v >> 4, 4095));
        components.push_back(base::real_component(v / 65535.0));
    }
    for (const Component& c : components) {
        EXPECT_EQ(base::fraction_component(c.sixteen_bit(), 65535).eight_bit(), c.eight_bit())
            << c.value << " of " << c.most;
        EXPECT_EQ(base::real_component(c.real()).eight_bit(), c.eight_bit())
            << c.value << " of " << c.most;
    }
}

}  // namespace
