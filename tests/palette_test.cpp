/*
 * Checks how a 48-byte palette file becomes components and how a component becomes an 8-bit value.
 * The loading tests write files into a scratch directory, load them by name with a fake host
 * installed, and compare the result with what the bytes call for. The remaining tests need neither
 * host nor files: they build a palette in memory or call the scaling functions directly.
 */
#include "fade/palette.h"
#include "formats/palette_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fade_files.h"
#include "fake_host.h"
#include "services/file_access.h"

namespace {

// Byte i holds i, so a component's value also tells which byte it came from.
std::string counting_bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(i);
    return bytes;
}

struct FileCase {
    const char* rule;
    std::string bytes;
    // Component k (1 to 48) expected from the file's bytes.
    int (*component)(int k);
};

// For the 10-byte file component 10 is 9 and component 11 is the first to read 0. The 0xff bytes
// must give 255; taken through a signed char they would give -1.
const FileCase k_files[] = {
    {"byte n is component n", counting_bytes(48), [](int k) { return k - 1; }},
    {"a short file reads as zeros past its end", counting_bytes(10),
     [](int k) { return k <= 10 ? k - 1 : 0; }},
    {"bytes past the 48th are ignored", counting_bytes(100), [](int k) { return k - 1; }},
    {"an empty file is black", "", [](int) { return 0; }},
    {"bytes are unsigned and unscaled", std::string(48, '\xff'), [](int) { return 255; }},
};

class PaletteLoading : public ::testing::Test {
  protected:
    void SetUp() override { platform::install_host(fake_); }

    testing_support::FakeHost fake_{0, 0, false, false};
    fade_files::ScratchDirectory scratch_;
};

TEST_F(PaletteLoading, ComponentsAreTheFileBytes) {
    for (const FileCase& c : k_files) {
        SCOPED_TRACE(c.rule);
        fade_files::write_file("SRC.PAL", c.bytes);
        const fade::Palette palette = fade::load_palette_file("SRC.PAL");
        for (int k = 1; k <= 48; ++k)
            EXPECT_EQ(palette.components[static_cast<std::size_t>(k - 1)], c.component(k))
                << "component " << k;
    }
}

TEST_F(PaletteLoading, LeavesFileNumberOneFree) {
    fade_files::write_file("SRC.PAL", counting_bytes(48));
    fade_files::write_file("DST.PAL", std::string(48, '\x07'));
    const fade::Palette source = fade::load_palette_file("SRC.PAL");
    const fade::Palette target = fade::load_palette_file("DST.PAL");
    EXPECT_EQ(source.components[47], 47);
    EXPECT_EQ(target.components[0], 7);
    // Output is opened under number 1 after both loads, so a load that kept that number in use
    // would show here.
    services::open_text_output("OUT.TXT", 1);
    services::write_text_line(1, "x");
    services::close_all_files();
    EXPECT_EQ(fade_files::read_file("OUT.TXT"), "x\r\n");
    EXPECT_EQ(fade_files::read_file("SRC.PAL"), counting_bytes(48));
}

TEST_F(PaletteLoading, MissingFileIsFileNotFoundAndStaysMissing) {
    EXPECT_EQ(testing_support::end_status([] { fade::load_palette_file("NONE.PAL"); }), 53);
    // A load that created the file it could not find would leave an entry here.
    EXPECT_TRUE(fade_files::entries(scratch_.path()).empty());
}

TEST(PaletteColour, IsItsRedGreenAndBlueComponents) {
    fade::Palette palette;
    for (std::size_t k = 0; k < palette.components.size(); ++k)
        palette.components[k] = static_cast<std::int16_t>(k + 1);
    for (int c = 0; c < fade::k_colour_count; ++c) {
        SCOPED_TRACE(c);
        const auto colour = palette.colour(c);
        EXPECT_EQ(colour[0], 3 * c + 1);
        EXPECT_EQ(colour[1], 3 * c + 2);
        EXPECT_EQ(colour[2], 3 * c + 3);
    }
}

TEST(Scaling, ComponentsShowAsEightBitValues) {
    struct Case {
        std::int16_t component;
        int shown;
        bool in_range;
    };
    // Scaling is component * 255 / 63 to the nearest whole number: 31 gives 125.48, shown as 125,
    // and 32 gives 129.52, shown as 130. Outside 0 to 63 the nearer end is shown.
    for (Case c : {Case{0, 0, true}, Case{63, 255, true}, Case{31, 125, true}, Case{32, 130, true},
                   Case{1, 4, true}, Case{21, 85, true}, Case{64, 255, false},
                   Case{255, 255, false}, Case{-1, 0, false}, Case{-32768, 0, false}}) {
        EXPECT_EQ(fade::eight_bit(c.component), c.shown) << c.component;
        EXPECT_EQ(fade::in_range(c.component), c.in_range) << c.component;
    }
}

TEST(WhitePalette, IsSixtyThreeEverywhere) {
    for (std::int16_t component : fade::white_palette().components) EXPECT_EQ(component, 63);
}

}  // namespace
