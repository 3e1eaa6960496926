// The terminal themes and swatch files read by their contents, the one
// reading's choice for a file no format claims, and the writers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/palette_formats.h"
#include "formats/palette_writers.h"
#include "formats/parser_guard.h"
#include "palette_fixtures.h"
#include "theme_fixtures.h"

namespace {

using fade::PaletteFormat;
using fade::UnclaimedFile;
using palette_fixtures::k_pc_colours;
using palette_fixtures::palette_file_of;

// Reads under the name "pal", which is why the expected messages begin with it. The format has to
// come from the contents, as that name has no ending to go by.
fade::PaletteReading read(std::string_view bytes,
                          UnclaimedFile unclaimed = UnclaimedFile::palette_file_if_it_is_one) {
    return fade::read_palette(bytes, {.name = "pal", .unclaimed = unclaimed});
}

TEST(ThemeFormats, EachThemeGivesItsSixteenColoursInPcOrderAndThePaletteFileBytes) {
    for (const theme_fixtures::Theme& theme : theme_fixtures::themes()) {
        SCOPED_TRACE(theme.what);
        // The themes hold the same sixteen colours in different formats, so one expected palette
        // serves them all. Terminal formats number red 1 and blue 4, while the PC has blue at 1
        // and red at 4; a reader that forgot to reorder would swap them here.
        const fade::PaletteReading reading = read(theme.bytes);
        ASSERT_FALSE(reading.fault) << reading.message;
        EXPECT_EQ(reading.format, theme.format);
        EXPECT_EQ(fade::palette_file_bytes(reading.palette), palette_file_of(k_pc_colours));
    }
}

// One damaged input, the format that must still claim it, and the whole message expected.
struct Broken {
    const char* what;
    std::string bytes;
    PaletteFormat format;
    std::string message;  // as standard error says it after "tarnvel: "
};

TEST(ThemeFormats, ABrokenThemeIsAFaultAtItsLineOrTheParsersPosition) {
    const std::vector<Broken> cases{
        {"kitty: a colour of four digits", "color0 #000000\ncolor1 #aa00\n", PaletteFormat::kitty,
         "pal:2: \"#aa00\" is not a colour: give #rrggbb"},
        {"kitty: a colour key with no colour", "# t\ncolor0 #000000\ncolor7\n",
         PaletteFormat::kitty, "pal:3: \"color7\" has no colour"},
        {"Ghostty: no index", "palette = 0=#000000\npalette = 9x=#000000\n", PaletteFormat::ghostty,
         "pal:2: \"9x=#000000\" is not N=#rrggbb, N of 0 to 255"},
        {"foot: a letter past f", "[colors]\nregular0=000000\nregular1=aa000g\n",
         PaletteFormat::foot, "pal:3: \"aa000g\" is not a colour: give rrggbb"},
        {"Konsole: two components", "[Color0]\nColor=0,0,0\n[Color1]\nColor=170,0\n",
         PaletteFormat::konsole, "pal:4: \"170,0\" is not r,g,b in decimal"},
        {"xfce4-terminal: a colour name", "[Scheme]\nColorPalette=#000000;#aa0000;red\n",
         PaletteFormat::xfce4_terminal, "pal:2: \"red\" is not a colour: give #rrggbb"},
        {"GNOME Terminal: a component above 255", "[/]\npalette=['rgb(0,0,0)', 'rgb(300,0,0)']\n",
         PaletteFormat::gnome_terminal, "pal:2: \"300\" is above 255"},
        {"GNOME Terminal: the list left open", "palette=['#000000', '#aa0000'\n",
         PaletteFormat::gnome_terminal, "pal:1: the list after palette= is not closed by ]"},
        {"Photoshop .aco: a CMYK colour",
         std::string("\0\1\0\2\0\0\0\0\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\0", 24), PaletteFormat::aco,
         "pal: colour 1 is CMYK: only RGB colours are read"},
        {"Photoshop .aco: a version 2 section cut short", theme_fixtures::aco().substr(0, 200),
         PaletteFormat::aco,
         "pal: the file ends in colour 1 of the version 2 section, at byte 188"},
        {"Alacritty TOML: a string left open",
         "[colors.normal]\nblack = \"#000000\"\nred = \"#aa0000\n", PaletteFormat::alacritty_toml,
         "pal:3: Error while parsing string: unescaped control characters other than TAB (U+0009) "
         "are explicitly prohibited (column 15)"},
        {"Alacritty TOML: a letter where TOML takes none",
         "[colors.normal]\nblack = \"#000000\" \xc3\xa9\n", PaletteFormat::alacritty_toml,
         "pal:2: Error while parsing key-value pair: expected a comment or whitespace, saw "
         "'\xef\xbf\xbd' (column 19)"},
        {"Alacritty TOML: a letter in a colour's string, shown as it is",
         "[colors.normal]\nblack = \"\xe3\x81\x82\"\n", PaletteFormat::alacritty_toml,
         R"(pal:2: colors.normal.black: "\xe3\x81\x82" is not a colour: give #rrggbb)"},
        {"Alacritty TOML: a letter of the second or third range toml++ cannot class",
         "[colors.normal]\nblack = \"#000000\" \xe2\xb2\x8e\nred = \"#aa0000\" \xef\xbb\x82\n",
         PaletteFormat::alacritty_toml,
         "pal:2: Error while parsing key-value pair: expected a comment or whitespace, saw "
         "'\xef\xbf\xbd' (column 19)"},
        {"Alacritty TOML: a letter toml++ cannot class where a key begins",
         "[colors.normal]\xef\xbb\x82"
         "cockrs.normal\n",
         PaletteFormat::alacritty_toml,
         "pal:1: Error while parsing table header: expected a comment or whitespace, saw "
         "'\xef\xbf\xbd' (column 16)"},
        {"Alacritty TOML: the first letters of the second and third ranges, U+2C5E and U+FB26",
         "[colors.normal]\nblack = \"#000000\" \xe2\xb1\x9e\nred = \"#aa0000\" \xef\xac\xa6\n",
         PaletteFormat::alacritty_toml,
         "pal:2: Error while parsing key-value pair: expected a comment or whitespace, saw "
         "'\xef\xbf\xbd' (column 19)"},
        {"Alacritty TOML: a number for a colour", "[colors.normal]\nblack = 0\n",
         PaletteFormat::alacritty_toml,
         "pal:2: colors.normal.black: not a text such as \"#rrggbb\""},
        {"WezTerm: a colour that is no colour", "[colors]\nansi = [\"#000000\", \"#zz0000\"]\n",
         PaletteFormat::wezterm,
         "pal:2: colors.ansi[1]: \"#zz0000\" is not a colour: give #rrggbb"},
        {"WezTerm: nine colours",
         "[colors]\nansi = [" + theme_fixtures::each("\"#{HEX}\", ", 0, 9) + "]\n",
         PaletteFormat::wezterm, "pal:2: colors.ansi has 9 colours, not 8"},
        {"Alacritty YAML: an indentation that breaks the mapping",
         "colors:\n  normal:\n    black: '0x000000'\n   red: '0xaa0000'\n",
         PaletteFormat::alacritty_yaml, "pal:4: end of map not found (column 4)"},
        {"Windows Terminal: a comma missing",
         "// scheme\n{\n  \"black\": \"#000000\",\n  \"red\": \"#AA0000\"\n  \"purple\": "
         "\"#AA00AA\"\n}\n",
         PaletteFormat::windows_terminal,
         "pal:5: syntax error while parsing object - unexpected string literal; expected '}'"},
        {"Windows Terminal: a colour of another form", "{\"name\": \"X\", \"purple\": \"purple\"}",
         PaletteFormat::windows_terminal,
         "pal: scheme \"X\", purple: \"purple\" is not a colour: give #rrggbb"},
        {"iTerm2: a dict left open",
         "<?xml version=\"1.0\"?>\n<plist>\n<dict>\n<key>Ansi 0 Color</key>\n<dict>\n</plist>\n",
         PaletteFormat::iterm2, "pal:6: Start-end tags mismatch"},
        {"iTerm2: a component above 1",
         "<plist><dict>\n<key>Ansi 3 Color</key>\n<dict><key>Red Component</key>\n"
         "<real>1.5</real></dict>\n</dict></plist>\n",
         PaletteFormat::iterm2, "pal: Ansi 3 Color, Red Component: not a real from 0 to 1"},
        {"Gogh YAML: a letter past f", "color_01: '#000000'\ncolor_02: '#GG0000'\n",
         PaletteFormat::gogh, "pal:2: color_02: \"#GG0000\" is not a colour: give #rrggbb"},
        {"Gogh JSON: cut short",
         "{\n  \"color_01\": \"#000000\",\n  \"color_02\": ", PaletteFormat::gogh,
         "pal:3: syntax error while parsing value - unexpected end of input; expected '[', "
         "'{', or a literal"},
        {"iTerm2: a real that is no number",
         "<plist><dict>\n<key>Ansi 3 Color</key>\n<dict><key>Red Component</key>\n"
         "<real>abc</real></dict>\n</dict></plist>\n",
         PaletteFormat::iterm2, "pal:4: \"abc\" is not a number"},
        {"Windows Terminal: a number past what a double holds",
         "{\"schemes\": [{\"name\": 1e999, \"black\": \"#000000\"}]}",
         PaletteFormat::windows_terminal, "pal:1: name: \"1e999\" is not a colour: give #rrggbb"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        const fade::PaletteReading reading = read(c.bytes);
        // A format that claimed the file keeps the claim when the reading fails; the file must not
        // slip through to another format or be taken for a plain palette file.
        EXPECT_EQ(reading.format, c.format);
        ASSERT_TRUE(reading.fault);
        EXPECT_EQ(reading.message, c.message);
        // A fault leaves the palette in its default state, so colours read before the broken one
        // do not leak out.
        EXPECT_EQ(reading.palette.components, fade::Palette{}.components);
    }
}

// What toml++ is handed differs from the file only where toml++ would fail
// on it, so letters it cannot classify in comments and strings, keys of the
// most parts and arrays over lines read as they are.
TEST(ThemeFormats, TomlReadsLettersInStringsAndCommentsAndKeysOfSixteenParts) {
    // The value of note ends in four quotes: the first belongs to the text and the other three
    // close it. The three in the comment after it must not open another string. Code that loses
    // track of where strings and comments end would go wrong on the letters that follow. The key
    // a.b.c up to p has exactly sixteen parts.
    const fade::PaletteReading reading = read(R"(# あ ⱞ ﻾
[colors.normal]
black = "#000000" # あ
"あ" = 'ⱞ'
note = """﻾
あ \\あ \"あ"""" # """
quoted = '''あ'''
list = [ # あ
  1.5, { a.b = 'あ' }, "ⱞ",
]
a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p = 1
[colors.bright]
white = "#ffffff"
)");
    ASSERT_FALSE(reading.fault) << reading.message;
    EXPECT_EQ(reading.format, PaletteFormat::alacritty_toml);
    std::string colours;
    // The file sets just black, colour 0, and bright white, colour 15. The colours it leaves out
    // read as black, which makes fifteen black ones before the white.
    for (int c = 0; c < 15; ++c) colours += "000000 ";
    EXPECT_EQ(fade::palette_file_bytes(reading.palette), palette_file_of(colours + "ffffff"));
}

// The deepest tree the limits let toml++ build: a key of the most parts at
// each of its 256 levels of nesting, which it walks by recursion.
TEST(ThemeFormats, TheDeepestTomlTheLimitsAllowReads) {
    std::string key = "a";
    // The key starts with one part, so counting from 1 ends at exactly the most parts allowed.
    for (std::size_t part = 1; part < fade::format_reading::k_most_key_parts; ++part) key += ".a";
    std::string deep = "[colors.normal]\n" + key + " = ";
    // The table's own entry is the first level and this loop opens 255 inline tables inside it,
    // which the 255 closing braces below match. Changing one number without the other makes the
    // TOML invalid.
    for (int level = 1; level < 256; ++level) deep += "{" + key + " = ";
    deep += "1" + std::string(255, '}') + "\nblack = \"#000000\"\nwhite = \"#aaaaaa\"\n";
    const fade::PaletteReading reading = read(deep);
    ASSERT_FALSE(reading.fault) << reading.message;
    // White under [colors.normal] is colour 7, the light grey, and not the bright white at 15.
    // Both colours stand after the deep key, so this also shows that reading goes on past it.
    EXPECT_EQ(fade::palette_file_bytes(reading.palette),
              palette_file_of("000000 000000 000000 000000 000000 000000 000000 aaaaaa"));
}

// settings.json: comments, other settings, and two schemes.
std::string settings(std::string_view second_scheme) {
    // The argument goes in as an array element after a comma, so it must be one whole JSON object.
    // Campbell sets just black and red, which makes a reading of it easy to tell from one of a
    // full scheme.
    return "// This file holds the settings\n{\n  \"$schema\": \"https://example/schema.json\",\n"
           "  /* the profiles */\n  \"profiles\": {\"defaults\": {}},\n  \"schemes\": [\n"
           "    {\"name\": \"Campbell\", \"black\": \"#0C0C0C\", \"red\": \"#C50F1F\"},\n    " +
           std::string(second_scheme) + "\n  ]\n}\n";
}

TEST(ThemeFormats, AFileOfSeveralSchemesNeedsTheSchemeAndNamesThemWithout) {
    // Relies on element 4 of the themes being a Windows Terminal scheme named "PC"; reordering
    // that list breaks this test. Cutting at the first brace drops whatever stands before the
    // object, so that it fits inside the array.
    const std::string pc =
        theme_fixtures::themes()[4].bytes.substr(theme_fixtures::themes()[4].bytes.find('{'));
    const std::string bytes = settings(pc);
    // With two schemes and no name given, the reader must not pick one by itself. The message
    // lists the names in file order so that the user can choose.
    const fade::PaletteReading unnamed = read(bytes);
    ASSERT_TRUE(unnamed.fault);
    EXPECT_EQ(unnamed.message,
              "pal: 2 colour schemes, \"Campbell\", \"PC\": --scheme NAME takes one");
    const fade::PaletteReading chosen = fade::read_palette(bytes, {.name = "pal", .scheme = "PC"});
    ASSERT_FALSE(chosen.fault) << chosen.message;
    EXPECT_EQ(fade::palette_file_bytes(chosen.palette), palette_file_of(k_pc_colours));
    const fade::PaletteReading other =
        fade::read_palette(bytes, {.name = "pal", .scheme = "Campbell"});
    ASSERT_FALSE(other.fault) << other.message;
    // Red lands at colour 4, after the three colours between it and black that the scheme does not
    // set.
    EXPECT_EQ(fade::palette_file_bytes(other.palette),
              palette_file_of("0c0c0c 000000 000000 000000 c50f1f"));
    // Differs from "PC" in case alone: scheme names must match exactly.
    const fade::PaletteReading missing = fade::read_palette(bytes, {.name = "pal", .scheme = "pc"});
    ASSERT_TRUE(missing.fault);
    EXPECT_EQ(missing.message, "pal: no scheme named \"pc\"; the file has \"Campbell\", \"PC\"");
}

// The new readers keep the 8-bit values the fade's 0-63 scale cannot hold,
// and the default colours of the scheme they read.
TEST(ThemeFormats, TheNewReadersKeepTheFilesValuesAndTheChosenSchemesDefaults) {
    // The last component, 0x1d, is 29. On the 0-63 scale, step 7 comes to about 28 and step 8 to
    // about 32, so a reader that went through that scale could not give 29 back.
    const base::Rgb red{0xcc, 0x24, 0x1d};
    const base::Rgb dark{0x10, 0x10, 0x10};
    const base::Rgb light{0xee, 0xee, 0xee};
    // An empty scheme means that none is asked for, and an empty colour that the file sets none.
    // The foot case has the same two defaults in both sections but swapped, so taking them from
    // the first section instead of the chosen one would show. The Gogh case likewise gives its
    // first theme another foreground.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string_view> scheme;
        PaletteFormat format;
        std::optional<base::Rgb> foreground;
        std::optional<base::Rgb> background;
        std::optional<base::Rgb> cursor;
    } cases[] = {
        {"pywal: special, wallpaper and alpha beside",
         "{\"wallpaper\": \"/w.png\", \"alpha\": \"90\", \"special\": {\"background\": "
         "\"#101010\", \"foreground\": \"#eeeeee\", \"cursor\": \"#cc241d\"}, "
         "\"colors\": {\"color1\": \"#cc241d\"}}",
         {},
         PaletteFormat::pywal,
         light,
         dark,
         red},
        {"foot: the light scheme's own defaults",
         "[colors]\nforeground=eeeeee\nbackground=101010\nregular1=000000\n"
         "[colors-light]\nforeground=101010\nbackground=eeeeee\nregular1=cc241d\n",
         "light", PaletteFormat::foot, dark, light, std::nullopt},
        {"Gogh list: the named theme's defaults",
         "[{\"name\": \"A\", \"color_01\": \"#000000\", \"foreground\": \"#101010\"},\n"
         " {\"name\": \"B\", \"color_02\": \"#cc241d\", \"foreground\": \"#eeeeee\", "
         "\"background\": \"#101010\"}]",
         "B", PaletteFormat::gogh, light, dark, std::nullopt},
    };
    // Keeps a missing colour apart from black: nothing stays nothing, and a colour becomes its
    // eight-bit value.
    const auto eight_bit = [](const std::optional<base::Colour>& colour) {
        return colour ? std::optional<base::Rgb>(colour->eight_bit()) : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fade::PaletteReading reading =
            fade::read_palette(c.bytes, {.name = "pal", .scheme = c.scheme});
        ASSERT_FALSE(reading.fault) << reading.message;
        EXPECT_EQ(reading.format, c.format);
        // The cases write this red as color1, regular1 and color_02. Gogh counts from 01, so its
        // color_02 is the same ANSI colour 1, which the PC order puts at 4.
        EXPECT_EQ(reading.source.colours[4].eight_bit(), red) << "ANSI red is the PC's colour 4";
        EXPECT_EQ(eight_bit(reading.source.foreground), c.foreground);
        EXPECT_EQ(eight_bit(reading.source.background), c.background);
        EXPECT_EQ(eight_bit(reading.source.cursor), c.cursor);
    }
}

TEST(ThemeFormats, AFileNoFormatClaimsIsThePaletteFileOnlyWhereItIsOne) {
    std::string binary;
    // Since 37 is odd, the product modulo 256 runs through all 256 byte values before it repeats.
    // The first value above 63 comes at n = 2, which gives 74, so even the 20-byte cut used below
    // holds some.
    for (int n = 0; n < 700; ++n) binary += static_cast<char>(n * 37 % 256);
    const std::string refused =
        "pal: not a palette file tarnvel reads (tarnvel --help lists the formats)";
    // The line is drawn at 48 bytes, sixteen colours of three components. Up to that length any
    // bytes pass, even 48 letters with the value 120. Beyond it a file passes when its bytes all
    // lie in 0-63: 49 bytes of 1 do, while the 60-byte text does not.
    const struct {
        const char* what;
        std::string bytes;
        bool is_palette_file;
    } cases[] = {
        {"a kitty-like text with a typo in every key", theme_fixtures::each("colr{N} #{HEX}\n"),
         false},
        {"a 700-byte binary with bytes past 63", binary, false},
        {"a 60-byte text",
         std::string("This is not a palette at all, only some words in a file.\n\n\n", 60), false},
        {"48 bytes of text", std::string(48, 'x'), true},
        {"a short binary", binary.substr(0, 20), true},
        {"an empty file", "", true},
        {"768 bytes of 0-63, a VGA dump", std::string(768, '\x3f'), true},
        {"49 bytes of 0-63", std::string(49, '\x01'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With this choice no unclaimed file is refused, so the 700-byte binary and the mistyped
        // theme read as raw palette bytes too. That reading is the measure for the stricter one
        // below.
        const fade::PaletteReading dialogue = read(c.bytes, UnclaimedFile::palette_file);
        EXPECT_EQ(dialogue.format, PaletteFormat::none);
        ASSERT_FALSE(dialogue.fault);
        EXPECT_EQ(dialogue.palette.components, fade::palette_from_bytes(c.bytes).components);
        const fade::PaletteReading argument = read(c.bytes);
        EXPECT_EQ(argument.format, PaletteFormat::none);
        if (c.is_palette_file) {
            ASSERT_FALSE(argument.fault);
            EXPECT_EQ(argument.palette.components, dialogue.palette.components);
        } else {
            ASSERT_TRUE(argument.fault);
            EXPECT_EQ(argument.fault->line, 0);
            EXPECT_EQ(argument.message, refused);
        }
    }
}

TEST(PaletteWriters, EveryWrittenFileReadsBackAsTheSamePalette) {
    fade::Palette palette = fade::palette_from_bytes(palette_file_of(k_pc_colours));
    // Component 46 is the green of colour 15, as 15 * 3 + 1 = 46. A 1 becomes about 4 on the
    // eight-bit scale and must come back as 1, so a writer or reader that rounds small values away
    // fails here.
    palette.components[46] = 1;  // no component rounds to another
    // The name alone picks the form, also in capitals, behind a directory or as the bare
    // .Xresources. The openings show the order of the colours: the hex file keeps the PC's, with
    // blue second, while the kitty and Xresources files have red second. The JSON scheme takes its
    // name from the file's, without the ending.
    const struct {
        const char* name;
        PaletteFormat format;
        std::string_view begins;
    } writers[] = {
        {"dusk.pal", PaletteFormat::none, ""},
        {"DUSK.GPL", PaletteFormat::gimp, "GIMP Palette\n"},
        {"dusk.hex", PaletteFormat::hex, "000000\n0000aa\n"},
        {".Xresources", PaletteFormat::xresources,
         "! written by tarnvel\n*.color0: #000000\n"
         "*.color1: #aa0000\n"},
        {"dusk.conf", PaletteFormat::kitty,
         "# written by tarnvel\ncolor0 #000000\ncolor1 #aa0000\n"},
        {"themes/dusk.toml", PaletteFormat::alacritty_toml,
         "# written by tarnvel\n[colors.normal]\n"
         "black = \"#000000\"\n"},
        {"dusk.json", PaletteFormat::windows_terminal, "{\n    \"name\": \"dusk\",\n"},
        {"dusk.itermcolors", PaletteFormat::iterm2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // The form is dereferenced straight away, so a name added to the table must be one that
        // gives a form.
        const fade::WrittenPalette written = fade::written_palette(
            *fade::written_form(w.name, {}).form, w.name, fade::six_bit_source(palette));
        EXPECT_EQ(written.refusal, "");
        EXPECT_EQ(written.format, w.format);
        EXPECT_TRUE(written.bytes.starts_with(w.begins)) << written.bytes;
        // The bytes are read under the name "pal" and not the one they were written for, so the
        // right format here shows that they can be recognised by their contents alone.
        const fade::PaletteReading again = read(written.bytes);
        ASSERT_FALSE(again.fault) << again.message;
        EXPECT_EQ(again.format, w.format);
        EXPECT_EQ(again.palette.components, palette.components);
    }
}

TEST(PaletteWriters, AValueAboveSixtyThreeIsKeptByThePaletteFileAndRefusedByTheOthers) {
    fade::Palette palette;
    // Component 10 belongs to colour 3, as 10 / 3 is 3 with 1 left over; this is the colour the
    // refusal names below.
    palette.components[10] = 200;
    // The palette file stores components as plain bytes, so 200 fits in it although it lies
    // outside the 0-63 scale.
    EXPECT_EQ(fade::written_palette(fade::WrittenForm::palette_file, "x.pal",
                                    fade::six_bit_source(palette))
                  .bytes,
              fade::palette_file_bytes(palette));
    const fade::WrittenPalette kitty =
        fade::written_palette(fade::WrittenForm::kitty, "x.conf", fade::six_bit_source(palette));
    // A refusal comes with no bytes at all, so there is no partly written theme that a caller
    // could save by mistake.
    EXPECT_EQ(kitty.bytes, "");
    EXPECT_EQ(kitty.refusal, "colour 3 holds 200, above 63, which a kitty theme cannot hold");
}

}  // namespace
