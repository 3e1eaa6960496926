/*
 * Runs the palette mode against a fake input and output and checks the exact text, error line and
 * exit status it gives. Each test hands the fake the file's bytes, sets the terminal facts where a
 * terminal is wanted, runs the mode, then splits the captured output into lines and compares them
 * by position. Left at its default facts, the fake stands for piped output, which gets a
 * tab-separated table; a terminal gets a header, colour swatches and aligned columns.
 */
#include "modes/palette_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fade/palette.h"
#include "fake_mode_io.h"
#include "mode_runs.h"

namespace {

using FakeIo = testing_support::FakeModeIo;

// Bytes 0, 1, 2, ... of the given length.
std::string counting(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// The newline itself is dropped: "a\nb\n" gives "a" and "b", and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t stop = text.find('\n', at);
        lines.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return lines;
}

// The text with its colour sequences taken out.
std::string visible(const std::string& output) {
    // At an ESC the index jumps to the 'm' that closes the sequence, and the loop's own step then
    // moves past it, so neither end of the sequence is copied.
    std::string plain;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b')
            i = output.find('m', i);
        else
            plain += output[i];
    }
    return plain;
}

// Index 9 is the last byte a 10-byte file has and index 10 the first it lacks, so the two cases
// stand on either side of the zero fill.
TEST(PaletteBytes, AreTheComponentsAndAShortFileReadsAsZero) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t index;
        std::int16_t component;
    };
    const std::vector<Case> cases{
        {"colour 15 blue of a full file", counting(48), 47, 47},
        {"the last byte of a short file", counting(10), 9, 9},
        {"past the end of a short file", counting(10), 10, 0},
        {"an empty file", "", 0, 0},
        {"bytes past the 48th", counting(100), 47, 47},
        {"255 stays 255", std::string(48, '\xff'), 5, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fade::palette_from_bytes(c.bytes).components[c.index], c.component) << c.name;
}

TEST(Palette, PipedIsATableOfTheValuesAndTheirEightBitColours) {
    // The added byte is number 10 and holds 64, so colour 3 takes bytes 9 and 10 and a missing
    // byte 11: 9,64,0. As 64 is over 63 the row is marked clamped and shows 255, while 9 scales to
    // 36.
    FakeIo io(counting(10) + "\x40");
    ASSERT_EQ(testing_support::run_palette({"SRC.PAL"}, io), 0);
    EXPECT_EQ(io.opened, "SRC.PAL");
    std::vector<std::string> lines = lines_of(io.output);
    // One heading and a row for each of the 16 colours, so colour c is at line c + 1.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "colour\tmark\tvalue\t8-bit");
    EXPECT_EQ(lines[1], "0\t\t0,1,2\t0,4,8");
    EXPECT_EQ(lines[4], "3\tclamped\t9,64,0\t36,255,0");
    EXPECT_EQ(lines[5], "4\t\t0,0,0\t0,0,0");
    EXPECT_EQ(lines[16], "15\t\t0,0,0\t0,0,0");
}

TEST(Palette, OnATerminalSwatchesStandUnderTheirNumbersWithTheValuesBelow) {
    FakeIo io(counting(48));
    io.facts = {true, 80, 24, true};
    ASSERT_EQ(testing_support::run_palette({"SRC.PAL"}, io), 0);
    std::vector<std::string> lines = lines_of(io.output);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "SRC.PAL: 48-byte palette file, 16 colours, shown in 24-bit colour");
    EXPECT_EQ(lines[1], "  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15");
    // Swatches carry the scaled values: colour 1 is bytes 3, 4, 5, which become 12, 16, 20. Each
    // is three spaces wide with one plain space between.
    EXPECT_TRUE(lines[2].starts_with("\x1b[48;2;0;4;8m   \x1b[0m \x1b[48;2;12;16;20m   \x1b[0m "));
    EXPECT_TRUE(lines[2].ends_with("\x1b[48;2;182;186;190m   \x1b[0m"));
    EXPECT_EQ(lines[3], "colour   0-63 values   8-bit values");
    EXPECT_EQ(lines[4], "     0     0   1   2     0   4   8");
    EXPECT_EQ(lines[19], "    15    45  46  47   182 186 190");
}

// A theme's 8-bit values are its own, and its default colours follow the
// 16, piped and on a terminal.
TEST(Palette, AThemesOwnEightBitValuesAndItsDefaultColoursAreShown) {
    // #cc241d is 204 36 29, which is 50 9 7 on the 0-63 scale. Scaling 50 back would give 202, so
    // the 204 expected below can come only from the theme's own value. No background is given, and
    // none may be listed.
    std::string kitty = "foreground #ebdbb2\ncursor #fe8019\n";
    for (int c = 0; c < 16; ++c) kitty += "color" + std::to_string(c) + " #cc241d\n";
    FakeIo piped(kitty);
    ASSERT_EQ(testing_support::run_palette({"T.CONF"}, piped), 0);
    std::vector<std::string> lines = lines_of(piped.output);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[1], "0\t\t50,9,7\t204,36,29");
    EXPECT_EQ(lines[17], "foreground\t\t58,54,44\t235,219,178");
    EXPECT_EQ(lines[18], "cursor\t\t63,32,6\t254,128,25");

    FakeIo shown(kitty);
    shown.facts = {true, 80, 40, true};
    ASSERT_EQ(testing_support::run_palette({"T.CONF"}, shown), 0);
    lines = lines_of(shown.output);
    // The 20 lines of a plain palette and one more for each default colour the theme sets.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[4], "     0    50   9   7   204  36  29");
    EXPECT_EQ(lines[20], "    fg    58  54  44   235 219 178");
    EXPECT_EQ(lines[21], "cursor    63  32   6   254 128  25");
}

TEST(Palette, TheHeaderSaysHowMuchOfTheFileThereWasAndOutOfRangeIsMarked) {
    struct Case {
        const char* name;
        std::string file;
        bool direct;
        std::string header;
        std::string colour_3;
        std::string last;
    };
    // The short file ends inside colour 3, whose red is byte 9 and whose other two components read
    // 0. With 0xff bytes the values column keeps 255 while the row gets a mark, and the line
    // explaining the mark comes last; the other two cases end with colour 15.
    const std::vector<Case> cases{
        {"short", counting(10), false,
         "S.PAL: 48-byte palette file, 10 bytes, the rest 0, shown as 256-colour swatches",
         "     3     9   0   0    36   0   0", "    15     0   0   0     0   0   0"},
        {"empty", "", true, "S.PAL: 48-byte palette file, empty: all 0, shown in 24-bit colour",
         "     3     0   0   0     0   0   0", "    15     0   0   0     0   0   0"},
        {"values beyond 63", std::string(48, '\xff'), true,
         "S.PAL: 48-byte palette file, 16 colours, shown in 24-bit colour",
         "     3   255 255 255   255 255 255 !", "! value outside 0-63 (clamped)"},
    };
    for (const Case& c : cases) {
        FakeIo io(c.file);
        io.facts = {true, 80, 24, c.direct};
        ASSERT_EQ(testing_support::run_palette({"S.PAL"}, io), 0) << c.name;
        // Colour sequences are removed first, so the same positions hold for 24-bit and 256-colour
        // output.
        std::vector<std::string> lines = lines_of(visible(io.output));
        EXPECT_EQ(lines[0], c.header) << c.name;
        EXPECT_EQ(lines[7], c.colour_3) << c.name;
        EXPECT_EQ(lines.back(), c.last) << c.name;
    }
}

// Sixteen swatches of three columns with a space between need 63 columns, too many for 40; eight
// need 31. Each strip has its own line of numbers above it.
TEST(Palette, IndexedColoursAndANarrowTerminalTakeTwoStripsOfEight) {
    FakeIo io(counting(48));
    io.facts = {true, 40, 24, false};
    ASSERT_EQ(testing_support::run_palette({"S.PAL"}, io), 0);
    std::vector<std::string> lines = lines_of(io.output);
    // The header wraps at a word.
    EXPECT_EQ(lines[0], "S.PAL: 48-byte palette file, 16 colours,");
    EXPECT_EQ(lines[1], "shown as 256-colour swatches");
    EXPECT_EQ(lines[2], "  0   1   2   3   4   5   6   7");
    // In the 256-colour table entry 16 is black and 233 is the grey 18,18,18, the closest to
    // colour 1's 12,16,20.
    EXPECT_TRUE(lines[3].starts_with("\x1b[48;5;16m   \x1b[0m \x1b[48;5;233m   "));
    EXPECT_EQ(lines[4], "  8   9  10  11  12  13  14  15");
    for (const std::string& line : lines_of(visible(io.output)))
        EXPECT_LE(line.size(), 40u) << line;
}

TEST(Palette, AFormatIsNamedInTheHeaderAndItsFaultIsMalformed) {
    // Green 128 becomes 32 on the 0-63 scale, and 32 scaled back would be 130, so the expected 128
    // tells the two sources apart.
    FakeIo io("GIMP Palette\n0 0 0\n255 128 0 orange\n");
    io.facts = {true, 80, 24, false};
    ASSERT_EQ(testing_support::run_palette({"SUNSET.GPL"}, io), 0);
    std::vector<std::string> lines = lines_of(visible(io.output));
    EXPECT_EQ(lines[0],
              "SUNSET.GPL: GIMP palette, 2 colours, the rest 0, shown as 256-colour swatches");
    // The 8-bit values are the file's own, not the 0-63 values scaled back.
    EXPECT_EQ(lines[5], "     1    63  32   0   255 128   0");

    FakeIo broken("JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n");
    broken.facts = io.facts;
    EXPECT_EQ(testing_support::run_palette({"PSP.PAL"}, broken), 65);
    EXPECT_EQ(broken.errors, "tarnvel: PSP.PAL:3: the count says 2 colours, the file has 1\n");
    EXPECT_EQ(broken.output, "");
}

TEST(Palette, StandardInputIsTheFileNamedDash) {
    FakeIo io(counting(3));
    io.facts = {true, 80, 24, true};
    ASSERT_EQ(testing_support::run_palette({"-"}, io), 0);
    EXPECT_EQ(io.opened, "-");
    EXPECT_EQ(lines_of(io.output)[0],
              "-: 48-byte palette file, 3 bytes, the rest 0, shown in 24-bit colour");
}

TEST(Palette, FaultsAreReportedWithTheirStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string errors;
        // Changes the fake after it is built and before the run. The lambdas capture nothing,
        // which lets them convert to a plain function pointer.
        void (*setup)(FakeIo&);
    };
    const std::vector<Case> cases{
        {"no file",
         {},
         2,
         "tarnvel: --palette needs a file name (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] "
         "[--out NAME [--as FORM]])\n",
         [](FakeIo&) {}},
        {"two files",
         {"a", "b"},
         2,
         "tarnvel: unknown argument \"b\" (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] [--out "
         "NAME [--as FORM]])\n",
         [](FakeIo&) {}},
        {"an option",
         {"a", "--all"},
         2,
         "tarnvel: unknown option \"--all\" (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] [--out "
         "NAME [--as FORM]])\n",
         [](FakeIo&) {}},
        {"missing",
         {"N\x1b.PAL"},
         53,
         "tarnvel: N\\x1b.PAL: File not found\n",
         [](FakeIo& io) { io.opens = false; }},
        {"unreadable",
         {"DIR"},
         75,
         "tarnvel: DIR: Path/File access error\n",
         [](FakeIo& io) { io.reads = false; }},
        {"refused output",
         {"S.PAL"},
         74,
         "tarnvel: standard output: Broken pipe\n",
         [](FakeIo& io) {
             io.refuse_output = true;
             io.refusal = "Broken pipe";
         }},
    };
    // Each case starts from a fresh fake with a full 48-byte file, so the fault comes from its
    // arguments or its setup. The ESC in the missing file's name must reach the error line as the
    // text \x1b, not as the control character.
    for (const Case& c : cases) {
        FakeIo io(counting(48));
        c.setup(io);
        EXPECT_EQ(testing_support::run_palette(c.args, io), c.status) << c.name;
        EXPECT_EQ(io.errors, c.errors) << c.name;
        EXPECT_EQ(io.output, "") << c.name;
    }
}

}  // namespace
