/*
 * Feeds palette files held as strings to fade::read_palette and checks what it reports: the
 * format, the colours on the 0-63 scale, or a fault with its line and message. Three results are
 * kept apart: a format with its colours, a format with a fault and a default palette, and no
 * format without a fault. Expected colours are written as 8-bit hex lists, which palette_of scales
 * and bytes_of turns into palette file bytes. The remaining tests check the scaling arithmetic and
 * that a palette survives being written as bytes and read again.
 */
#include "formats/palette_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palette_fixtures.h"

namespace {

using fade::PaletteFormat;

using palette_fixtures::act;
using palette_fixtures::chunk;
using palette_fixtures::k_pc_colours;
using palette_fixtures::rgb_bytes;
using palette_fixtures::riff;
using palette_fixtures::riff_data;

// The 0-63 palette of a list of 8-bit colours; those it lacks are 0.
fade::Palette palette_of(std::string_view list) {
    fade::Palette palette;
    const std::vector<std::uint32_t> colours = palette_fixtures::packed_colours(list);
    // Colour c fills components 3c to 3c + 2 as red, green, blue. The shift takes red from bits
    // 16-23 first: 0x0000aa gives 0, 0 and then 170, which is 42 of 63. The loop is bounded by the
    // list alone, so a list must name at most 16 colours to stay within the 48 components.
    for (std::size_t c = 0; c < colours.size(); ++c)
        for (std::size_t k = 0; k < 3; ++k)
            palette.components[3 * c + k] =
                palette_fixtures::six_bit_of(colours[c] >> (16 - 8 * k) & 255);
    return palette;
}

// One byte a component, in component order, so 16 colours give 48 bytes. It is written apart from
// fade::palette_file_bytes so that the first test can hold the two against each other.
std::string bytes_of(const fade::Palette& palette) {
    std::string bytes;
    // The cast keeps the low byte, which loses nothing for the 0-63 values that palette_of gives.
    for (std::int16_t component : palette.components) bytes += static_cast<char>(component);
    return bytes;
}

// Used to bring a file to an exact size where the size matters: two lines of 8 bytes and 94 more
// make the 768 bytes of an Adobe table, and 150000 lines of 7 bytes make 1050000, just past the
// 1048576 of 1 MiB.
std::string repeated(std::string_view line, int times) {
    std::string text;
    for (int n = 0; n < times; ++n) text += line;
    return text;
}

// A well-formed file and the reading it must give; the rule is the trace printed when a check
// fails.
struct FormatCase {
    const char* rule;
    // A string with its own length, not a C string, because the RIFF and Adobe files contain zero
    // bytes.
    std::string bytes;
    PaletteFormat format;
    std::string_view colours;  // expected, PC order, 8-bit; those missing are 0
};

// The terminal formats list colours in ANSI order, where 1 is red, so their entry 1 must come out
// as PC colour 4 and their entry 4 as PC colour 1. base16 goes by key instead: base0D gives PC
// colours 1 and 9, base03 gives 8 and base07 gives 15, while base01, base02, base04, base06,
// base09 and base0F hold colours that must not show up in the result.
const FormatCase k_formats[] = {
    {"GIMP: header lines, comments, tabs, CR LF, the first 16 of 18",
     "GIMP Palette\r\nName: PC\r\nColumns: 8\r\n# the PC's colours\r\n"
     "  0   0   0\tBlack\r\n  0   0 170\tBlue\r\n  0 170   0\tGreen\r\n  0 170 170\tCyan\r\n"
     "170   0   0\tRed\r\n170   0 170\tMagenta\r\n170  85   0\tBrown\r\n\r\n"
     "170 170 170\tLight grey\r\n 85  85  85\tDark grey\r\n 85  85 255\r\n 85 255  85\r\n"
     "# bright\r\n 85 255 255\r\n255  85  85\r\n255  85 255\r\n255 255  85\r\n255 255 "
     "255\tWhite\r\n"
     "1 2 3\tpast the sixteenth\r\n4 5 6\r\n",
     PaletteFormat::gimp, k_pc_colours},
    {"JASC-PAL: a short palette, one entry with alpha",
     "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n0 0 170\r\n0 170 0\r\n0 170 170 255\r\n",
     PaletteFormat::jasc, "000000 0000aa 00aa00 00aaaa"},
    {"RIFF: the data chunk found past another chunk",
     riff(chunk("LIST", "INFOodd") + chunk("data", riff_data(k_pc_colours, 16))),
     PaletteFormat::riff, k_pc_colours},
    {"Adobe .act of 768 bytes: the first 16 of 256", act(k_pc_colours), PaletteFormat::act,
     k_pc_colours},
    {"Adobe .act of 772 bytes: only as many as its count", act(k_pc_colours, 3), PaletteFormat::act,
     "000000 0000aa 00aa00"},
    {".hex: upper- and lower-case digits, a short list", "000000\n0000aa\n00AA00\n00aAaA\nAA0000\n",
     PaletteFormat::hex, "000000 0000aa 00aa00 00aaaa aa0000"},
    {".hex of 768 bytes is text, not an Adobe table",
     "000000\r\n0000AA\r\n" + repeated("000000\r\n", 94), PaletteFormat::hex, "000000 0000aa"},
    {"Paint.NET: comments, the alpha dropped",
     "; paint.net Palette File\r\n; Colors are written as 8-digit hexadecimal numbers: aarrggbb\r\n"
     "FF000000\r\nff0000aa\r\nFF00AA00\r\n8000aaaa\r\nFFAA0000\r\nFFAA00AA\r\nFFAA5500\r\n"
     "FFAAAAAA\r\nFF555555\r\nFF5555FF\r\nFF55FF55\r\nFF55FFFF\r\nFFFF5555\r\nFFFF55FF\r\n"
     "FFFFFF55\r\nFFFFFFFF\r\nFF123456\r\n",
     PaletteFormat::paint_net, k_pc_colours},
    {"Xresources: ANSI order, every way to name a colour resource, a defined name",
     "! the PC's colours in the terminal's order\n#define BLUE #0000aa\n"
     "*.foreground: #aaaaaa\n*.background:\t#000000\n"
     "*.color8:  #555555\n*.color9:  #ff5555\n*.color10: #55ff55\n*.color11: #ffff55\n"
     "*.color12: #5555FF\n*.color13: #ff55ff\n*.color14: #55ffff\n*.color15: #ffffff\n"
     "*.color0: #000000\n*color1:\t#aa0000\nURxvt.color2 : rgb:00/aa/00\nXTerm*color3: #aa5500\n"
     "*.color4: BLUE\n*.color5: #AA00AA\n*.color6: #00aaaa\n*.color7: #aaaaaa\n"
     "*.color16: #123456\n",
     PaletteFormat::xresources, k_pc_colours},
    {"base16: nested, quoted or not, with or without #, comments; the terminal's mapping",
     "scheme: \"Test\"\nauthor: \"tarnvel\"\npalette:\n"
     "  base00: \"000000\" # background\n  base01: 'Ff0000'\n  base02: 00ff00\n"
     "  base03: \"#555555\"\n  base04: 123456\n  base05: aaaaaa\n  base06: \"654321\"\n"
     "  base07: \"FFFFFF\"\n  base08: \"ff5555\"\n  base09: \"010203\"\n  base0A: ffff55\n"
     "  base0B: '55ff55'\n  base0C: \"55FFFF\"\n  base0D: \"#5555ff\"\n  base0E: \"ff55ff\"\n"
     "  base0F: \"0f0f0f\"\n",
     PaletteFormat::base16,
     "000000 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 aaaaaa "
     "555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff"},
    {"base16 as JSON, keys missing read as 0",
     "{\r\n  \"base00\": \"000000\",\r\n  \"base08\": \"#ff5555\",\r\n  \"base0D\": "
     "\"5555ff\"\r\n}\r\n",
     PaletteFormat::base16,
     "000000 5555ff 000000 000000 ff5555 000000 000000 000000 "
     "000000 5555ff 000000 000000 ff5555"},
    {"setvtrgb: red, green and blue lines in ANSI order",
     "0,170,0,170,0,170,0,170,85,255,85,255,85,255,85,255\n"
     "0,0,170,85,0,0,170,170,85,85,255,255,85,85,255,255\n"
     "0, 0, 0, 0, 170, 170, 170, 170, 85, 85, 85, 85, 255, 255, 255, 255\n",
     PaletteFormat::setvtrgb, k_pc_colours},
    {"setvtrgb: #RRGGBB lines in ANSI order",
     "#000000\r\n#AA0000\r\n#00aa00\r\n#aa5500\r\n#0000aa\r\n#aa00aa\r\n#00aaaa\r\n#aaaaaa\t\r\n"
     "#555555\r\n#ff5555\r\n#55ff55\r\n#ffff55\r\n#5555ff\r\n#ff55ff\r\n#55ffff\r\n#FFFFFF\r\n",
     PaletteFormat::setvtrgb, k_pc_colours},
};

TEST(PaletteFormats, EachFormatGivesItsColoursInPcOrderAndThePaletteFileBytes) {
    for (const FormatCase& c : k_formats) {
        SCOPED_TRACE(c.rule);
        const fade::PaletteReading reading = fade::read_palette(c.bytes, {.name = "pal"});
        // Checked before the fault, and without stopping, so a file taken for the wrong format
        // shows that as well as the message it led to.
        EXPECT_EQ(reading.format, c.format);
        // Ends the whole test, not just this case: after a fault the palette is a default one and
        // comparing it would say nothing.
        ASSERT_FALSE(reading.fault) << reading.message;
        EXPECT_EQ(reading.palette.components, palette_of(c.colours).components);
        EXPECT_EQ(fade::palette_file_bytes(reading.palette), bytes_of(palette_of(c.colours)));
    }
}

// The same digits mean different values in the two forms. A lone 8 after "rgb:" is 8/15 of 63,
// 33.6, so 34; in a "#" form it is 0x80, 128/255 of 63, 31.6, so 32.
TEST(PaletteFormats, XresourcesValuesScaleAsTheirFormSays) {
    struct ValueCase {
        std::string_view value;
        // Red, green and blue on the 0-63 scale, rounded to the nearest: "#abc" is 0xa0, 0xb0,
        // 0xc0, or 39.5, 43.5 and 47.4 before rounding, the middle one just below the half.
        std::array<std::int16_t, 3> components;
    };
    const ValueCase cases[] = {
        // "#" forms: the digits are the high bits, so "#fff" is 0xf0 in 8 bits.
        {"#fff", {59, 59, 59}},
        {"#abc", {40, 43, 47}},
        {"#FFFFFF", {63, 63, 63}},
        {"#123456789", {4, 17, 30}},
        {"#ffff80000000", {63, 32, 0}},
        // "rgb:" forms: the value over the largest of its width, so f is full.
        {"rgb:f/8/0", {63, 34, 0}},
        {"rgb:80/FF/00", {32, 63, 0}},
        {"rgb:123/fff/0", {4, 63, 0}},
        {"rgb:8000/ffff/0", {32, 63, 0}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        const fade::PaletteReading reading =
            fade::read_palette("*.color1: " + std::string(c.value) + "\n", {.name = "pal"});
        ASSERT_FALSE(reading.fault) << reading.message;
        const auto red = reading.palette.colour(4);  // ANSI 1 is PC 4
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        EXPECT_EQ((std::array<std::int16_t, 3>{red[0], red[1], red[2]}), c.components);
    }
}

// A file whose format is recognised but whose content breaks that format's rules; the format must
// still be reported beside the fault.
struct BrokenCase {
    const char* rule;
    std::string bytes;
    PaletteFormat format;
    // Counted from 1. It is 0 for the binary formats and for a file that is too long, and the
    // message then begins "pal: " with no number.
    std::int64_t line;
    std::string_view message;
};

const BrokenCase k_broken[] = {
    {"GIMP: a bad number", "GIMP Palette\n0 0 0\tBlack\n0 2x5 0\tOdd\n", PaletteFormat::gimp, 3,
     "pal:3: \"2x5\" is not a number"},
    {"GIMP: a value above 255", "GIMP Palette\r\n# red\r\n256 0 0\tToo red\r\n",
     PaletteFormat::gimp, 3, "pal:3: \"256\" is above 255"},
    {"GIMP: a colour short of blue", "GIMP Palette\n\n0 0\n", PaletteFormat::gimp, 3,
     "pal:3: a colour needs red, green and blue"},
    {"JASC-PAL: fewer colour lines than its count",
     "JASC-PAL\r\n0100\r\n16\r\n0 0 0\r\n0 0 170\r\n", PaletteFormat::jasc, 3,
     "pal:3: the count says 16 colours, the file has 2"},
    {"JASC-PAL: more colour lines than its count", "JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n1 1 1\r\n",
     PaletteFormat::jasc, 5, "pal:5: a colour line past the count of 1"},
    {"JASC-PAL: another version", "JASC-PAL\n0200\n1\n0 0 0\n", PaletteFormat::jasc, 2,
     "pal:2: the version is \"0200\", not 0100"},
    {"JASC-PAL: no count", "JASC-PAL\n0100\n", PaletteFormat::jasc, 2,
     "pal:2: no colour count after the version"},
    {"RIFF: a truncated data chunk",
     riff(chunk("data", riff_data("000000 0000aa", 16), 68)).substr(0, 32), PaletteFormat::riff, 0,
     "pal: the \"data\" chunk at byte 12 says 68 bytes, 12 follow"},
    {"RIFF: a count its chunk does not hold", riff(chunk("data", riff_data("000000 0000aa", 3))),
     PaletteFormat::riff, 0, "pal: the data chunk at byte 12 counts 3 colours but holds 2"},
    {"RIFF: another version",
     riff(chunk("data", std::string("\1\3\1\0", 4) + rgb_bytes("0000aa", std::string(1, '\0')))),
     PaletteFormat::riff, 0, "pal: the data chunk at byte 12 has the version 01 03, not 00 03"},
    {"RIFF: no data chunk", riff(chunk("LIST", "INFO")), PaletteFormat::riff, 0,
     "pal: no data chunk"},
    {"Adobe .act: a count above 256", act(k_pc_colours, 300), PaletteFormat::act, 0,
     "pal: the count at byte 768 is 300, not 1 to 256 colours"},
    {".hex: a line of five digits", "000000\n0000aa\n00aa0\n", PaletteFormat::hex, 3,
     "pal:3: \"00aa0\" is not RRGGBB, 6 hex digits"},
    {"Paint.NET: a line without its alpha", "; palette\r\nFF000000\r\n0000AA\r\n",
     PaletteFormat::paint_net, 3, "pal:3: \"0000AA\" is not AARRGGBB, 8 hex digits"},
    {"Xresources: a # form of the wrong length", "*.color0: #000000\n*.color4: #00aa\n",
     PaletteFormat::xresources, 2,
     "pal:2: \"#00aa\" is not #rgb, #rrggbb, #rrrgggbbb or #rrrrggggbbbb"},
    {"Xresources: an rgb: form of five digits", "*color4: rgb:0/0/aaaaa\n",
     PaletteFormat::xresources, 1,
     "pal:1: \"rgb:0/0/aaaaa\" is not rgb:r/g/b of 1 to 4 hex digits each"},
    {"Xresources: an X colour name", "! names\n*.color1: red3\n", PaletteFormat::xresources, 2,
     "pal:2: colour names such as \"red3\" are not read: give #rrggbb or rgb:rr/gg/bb"},
    {"base16: five digits", "base00: \"000000\"\nbase0D: \"5555f\"\n", PaletteFormat::base16, 2,
     "pal:2: base0D: \"5555f\" is not a colour of 6 hex digits"},
    {"base16: a quote left open", "palette:\n  base08: \"ff5555\n", PaletteFormat::base16, 2,
     "pal:2: base08: \"ff5555 \" is not a colour of 6 hex digits"},
    {"base16: a # unquoted begins a YAML comment", "base00: \"000000\"\nbase0D: #5555ff\n",
     PaletteFormat::base16, 2,
     "pal:2: base0D has no colour (in YAML a # begins a comment: quote the colour)"},
    {"setvtrgb: a value above 255", "0,0,0\n0,256,0\n0,0,0\n", PaletteFormat::setvtrgb, 2,
     "pal:2: \"256\" is above 255"},
    {"setvtrgb: a line shorter than the red one", "0,0,0,0\n0,0,0\n0,0,0,0\n",
     PaletteFormat::setvtrgb, 2, "pal:2: 3 values where the red line has 4"},
    {"setvtrgb: no blue line", "0,0,0\r\n0,0,0\r\n", PaletteFormat::setvtrgb, 2,
     "pal:2: the file ends before the blue line"},
    {"setvtrgb: seventeen values", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n", PaletteFormat::setvtrgb,
     1, "pal:1: 17 values: the console has 16 colours"},
    {"setvtrgb: a #RRGGBB line cut short", "#000000\n#AA000\n", PaletteFormat::setvtrgb, 2,
     "pal:2: \"#AA000\" is not #RRGGBB"},
    {"any format: longer than any palette", repeated("000000\n", 150000), PaletteFormat::hex, 0,
     "pal: longer than any palette, more than 1 MiB"},
};

TEST(PaletteFormats, ABrokenFileIsAFaultWithItsLine) {
    for (const BrokenCase& c : k_broken) {
        SCOPED_TRACE(c.rule);
        const fade::PaletteReading reading = fade::read_palette(c.bytes, {.name = "pal"});
        EXPECT_EQ(reading.format, c.format);
        // Must stop the test here, since the next check reads through the fault.
        ASSERT_TRUE(reading.fault);
        EXPECT_EQ(reading.fault->line, c.line);
        EXPECT_EQ(reading.message, c.message);
        EXPECT_EQ(reading.palette.components, fade::Palette{}.components);
    }
}

// No format is an answer, not an error: such a file must come back as none with no fault, unlike a
// recognised file with a mistake in it. Several cases come close to a format by their size, their
// digits or a magic word in the wrong place.
TEST(PaletteFormats, AFileNoFormatClaimsIsThePaletteFile) {
    const struct {
        const char* rule;
        std::string bytes;
    } cases[] = {
        {"a 700-byte binary named as an Adobe table", std::string(700, '\x2a')},
        {"a palette file of 48 bytes", bytes_of(palette_of(k_pc_colours))},
        {"a palette file of 48 bytes that spell console lines", repeated("1,2,3\n", 8)},
        {"a palette file of 48 bytes that spell a hex list", repeated("000000\n", 6) + "333333"},
        {"a VGA dump of 256 colours on the 0-63 scale, 768 bytes",
         repeated(bytes_of(palette_of(k_pc_colours)), 16)},
        {"an empty file", ""},
        {"blank lines only", "\r\n\t\n  \n"},
        {"words", "hello, world\n"},
        {"RIFF of another kind", "RIFF\x04\0\0\0WAVE"},
        {"a magic word not on the first line", "\nGIMP Palette\n0 0 0\n"},
        {"hex digits of another length", "0000aa0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The name carries the extension of an Adobe table for all the cases, so it shows that the
        // name alone does not make a file one.
        const fade::PaletteReading reading = fade::read_palette(c.bytes, {.name = "X.ACT"});
        EXPECT_EQ(reading.format, PaletteFormat::none);
        EXPECT_FALSE(reading.fault);
    }
}

// Compares all 256 inputs with rounding in floating point. v * 63 / 255 is v * 21 / 85, and as 85
// is odd no value falls exactly on a half, so the expected result does not depend on how ties are
// rounded.
TEST(PaletteFormats, EightBitValuesScaleAsTheExactInverseOfThePreviews) {
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(fade::six_bit(static_cast<std::uint32_t>(v)), std::lround(v * 63 / 255.0)) << v;
    // Through a file: each of the 64 values shown in 8 bits reads back as itself.
    for (int first = 0; first < 64; first += 16) {
        // A file holds 16 colours, so the 64 values take four files of 16 consecutive ones.
        std::string text;
        for (int c = first; c < first + 16; ++c) {
            const auto value = static_cast<std::int16_t>(c);
            // Green runs down while red runs up, so the two channels cannot be swapped unnoticed:
            // in the second file colour 3 has red 19 and green 44.
            const auto mirrored = static_cast<std::int16_t>(63 - c);
            text += std::to_string(fade::eight_bit(value)) + " " +
                    std::to_string(fade::eight_bit(mirrored)) + " " +
                    std::to_string(fade::eight_bit(value)) + "\n";
        }
        const fade::PaletteReading reading =
            fade::read_palette("GIMP Palette\n" + text, {.name = "pal"});
        ASSERT_FALSE(reading.fault) << reading.message;
        for (int c = 0; c < 16; ++c) {
            const auto colour = reading.palette.colour(c);
            EXPECT_EQ(colour[0], first + c);
            EXPECT_EQ(colour[1], 63 - first - c);
        }
    }
}

TEST(PaletteFormats, ThePaletteFileBytesReadBackAsThePalette) {
    fade::Palette palette = palette_of(k_pc_colours);
    // The blue of colour 1, normally 42, set beyond the 0-63 scale. It must come back as 255,
    // neither limited to 63 nor turned into -1 by a signed char.
    palette.components[5] = 255;
    const std::string bytes = fade::palette_file_bytes(palette);
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(fade::palette_from_bytes(bytes).components, palette.components);
}

}  // namespace
