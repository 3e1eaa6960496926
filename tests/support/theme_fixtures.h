/*
 * Writes the contents of theme files in memory, from one table of sixteen hex colours. A template
 * for one colour goes through each() or named(), which repeat it with the placeholders filled in,
 * and themes() wraps the result in the headers and other settings of its format. The binary swatch
 * file is packed by aco() from the palette fixture instead. Colours with an odd number come out in
 * upper-case hex and the others in lower case, so files built from {HEX} mix both.
 */
#pragma once
// One theme file per format in its own words, each holding the PC's 16
// colours (palette_fixtures::k_pc_colours once read): the terminal themes
// list them in the terminal's ANSI order, the swatch file in its own.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/palette_formats.h"
#include "palette_fixtures.h"

namespace theme_fixtures {

// The PC's colours in ANSI order: black, red, green, yellow (the PC's
// brown), blue, magenta, cyan, white, then the bright ones.
inline const std::vector<std::string> k_ansi{
    "000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa", "00aaaa", "aaaaaa",
    "555555", "ff5555", "55ff55", "ffff55", "5555ff", "ff55ff", "55ffff", "ffffff"};

// Touches only a to f, so digits stay as they are: "aa5500" becomes "AA5500".
inline std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Each line of `shape` for colour n of `from` to `to`, its {N}, {HEX} and
// {DEC} (r,g,b in decimal) filled in.
inline std::string each(std::string_view shape, int from = 0, int to = 16) {
    // The range stops before `to`, and the table is indexed unchecked, so both ends must stay
    // within 0 to 16. An empty range gives an empty text.
    std::string out;
    for (int n = from; n < to; ++n) {
        const std::string hex = k_ansi[static_cast<std::size_t>(n)];
        std::string line(shape);
        // Replaces every occurrence of one key. The search starts again from the front each time,
        // so a value must never contain its own key or the loop would not end; the digits, commas
        // and hex filled in here cannot. The closing brace is part of the key, which keeps {N}
        // from matching inside {N8} or {N1}.
        const auto fill = [&](std::string_view key, const std::string& value) {
            for (std::size_t at; (at = line.find(key)) != std::string::npos;)
                line.replace(at, key.size(), value);
        };
        // Component k (0 red, 1 green, 2 blue) in decimal: "aa5500" gives 170, 85 and 0, so {DEC}
        // becomes 170,85,0.
        const auto byte = [&](int k) {
            return std::to_string(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
        };
        fill("{N}", std::to_string(n));
        // For formats that number the bright colours from 0 again: 8 gives 0 and 15 gives 7.
        fill("{N8}", std::to_string(n % 8));
        // Counted from 1 and padded to two digits: n = 0 gives 01, n = 8 gives 09 and n = 9 gives
        // 10.
        fill("{N1}", (n + 1 < 10 ? "0" : "") + std::to_string(n + 1));
        // Colour 1 is written AA0000 but colour 2 00aa00, so a reader that takes only one case of
        // hex fails on the same file.
        fill("{HEX}", n % 2 ? upper(hex) : hex);
        fill("{DEC}", byte(0) + "," + byte(1) + "," + byte(2));
        // Components 0-1 as a plist gives them: six decimals, or 0 and 1.
        const auto real = [&](int k) {
            // aa is 170, and 170 / 255 gives 0.666667; 55 is 85 and gives 0.333333. The two ends
            // leave early as the plain integers 0 and 1.
            const int value = std::stoi(hex.substr(2 * k, 2), nullptr, 16);
            if (value == 0 || value == 255) return std::to_string(value / 255);
            char text[16];
            std::snprintf(text, sizeof text, "%.6f", value / 255.0);
            return std::string(text);
        };
        fill("{R}", real(0));
        fill("{G}", real(1));
        fill("{B}", real(2));
        out += line;
    }
    return out;
}

// Index n names k_ansi[n] and its bright form k_ansi[n + 8], so the order must stay that of
// k_ansi.
inline const char* const k_names[8] = {"black", "red",     "green", "yellow",
                                       "blue",  "magenta", "cyan",  "white"};

// Repeats `shape` for eight colours from `first`: 0 for the normal ones, 8 for the bright ones.
// `names` must point to at least eight strings and is read only during the call, which is why
// themes() can pass the data of a temporary vector.
inline std::string named(std::string_view shape, int first, const char* const* names = k_names) {
    std::string out;
    for (int n = 0; n < 8; ++n) {
        std::string line(shape);
        const std::string hex = k_ansi[static_cast<std::size_t>(first + n)];
        // The 6 here and the 5 below are the lengths of {NAME} and {HEX}, and must change with
        // them.
        for (std::size_t at; (at = line.find("{NAME}")) != std::string::npos;)
            line.replace(at, 6, names[n]);
        for (std::size_t at; (at = line.find("{HEX}")) != std::string::npos;)
            line.replace(at, 5, n % 2 ? upper(hex) : hex);
        out += line;
    }
    return out;
}

// Photoshop swatches: a version 1 section, then the version 2 one that names
// them, each value 16 bits, in the PC's order.
inline std::string aco(int version_2_count = 16) {
    // High byte first, and only the low 16 bits are kept.
    const auto word = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 8 & 255), static_cast<char>(value & 255)};
    };
    const std::vector<std::uint32_t> colours =
        palette_fixtures::packed_colours(palette_fixtures::k_pc_colours);
    // Five words, ten bytes. Multiplying by 257 repeats the byte in both halves of a word: 0xaa
    // becomes 0xaaaa and 255 becomes 65535, so full strength stays full strength.
    const auto colour = [&](std::uint32_t rgb) {
        return word(0) + word((rgb >> 16 & 255) * 257) + word((rgb >> 8 & 255) * 257) +
               word((rgb & 255) * 257) + word(0);
    };
    // The version 1 section always holds sixteen colours, whatever the argument: 4 bytes of header
    // and 160 of colours.
    std::string bytes = word(1) + word(16);
    for (std::uint32_t rgb : colours) bytes += colour(rgb);
    // The header states the count as it was passed, while the loop stops at the sixteen colours
    // there are. A larger argument therefore gives a section that declares more entries than
    // follow, and 0 gives a header alone.
    bytes += word(2) + word(static_cast<std::uint32_t>(version_2_count));
    for (std::uint32_t rgb : colours) {
        if (version_2_count-- <= 0) break;
        // The name's length, 3, counts the closing zero word as well as P and C. Each entry takes
        // 20 bytes, so the default file is 164 + 4 + 320 = 488 bytes long.
        bytes += colour(rgb) + word(0) + word(3) + word('P') + word('C') + word(0);
    }
    return bytes;
}

// A list of entries each ending ", " without the last one's.
inline std::string joined(std::string entries) {
    // Needs at least one entry, since the size is reduced by two unchecked. In the Alacritty
    // inline table the last entry then ends at its closing quote, right before the brace.
    entries.resize(entries.size() - 2);
    return entries;
}

// The bytes are a std::string because the swatch file contains zero bytes, which would cut a C
// string short.
struct Theme {
    const char* what;
    // Not unique: pc.toml, pc.yml and pc.json each occur under two formats, so the name alone does
    // not tell the format.
    const char* name;  // as a user would keep it
    fade::PaletteFormat format;
    std::string bytes;
};

// Built on the first call and kept until the program ends, so references into the list stay valid.
inline const std::vector<Theme>& themes() {
    using fade::PaletteFormat;
    // Where a format mixes notations the sixteen colours are split between hand-written text and
    // each(): xfce4-terminal writes 0 to 2 by hand and fills in 3 to 15, GNOME Terminal writes 0
    // and 15 by hand and fills in 1 to 14. The pieces must go on meeting exactly, or a colour is
    // lost or doubled. Additions such as color16 and Color1Faint carry values outside the PC's
    // sixteen, so taking one by mistake shows.
    static const std::vector<Theme> all{
        {"kitty: comments, include and other settings left alone, both cases, a 17th colour",
         "pc.conf", PaletteFormat::kitty,
         "# vim:ft=kitty\ninclude ../base.conf\nforeground #aaaaaa\nbackground #000000\n" +
             each("color{N}\t #{HEX}\n") + "color16 #123456\n"},
        {"Alacritty TOML: an inline table, 0x and # forms, quotes of both kinds", "pc.toml",
         PaletteFormat::alacritty_toml,
         "# PC colours\n[colors.primary]\nbackground = '#000000'\n\n[colors]\nnormal = { " +
             joined(named("{NAME} = \"0x{HEX}\", ", 0)) + " }\n\n[colors.bright]\n" +
             named("{NAME} = '#{HEX}'  # bright\n", 8)},
        {"Alacritty YAML: nested mappings, any quoting", "pc.yml", PaletteFormat::alacritty_yaml,
         "# PC colours\ncolors:\n  primary:\n    background: '#000000'\n  normal:\n" +
             named("    {NAME}: '0x{HEX}'\n", 0) + "  bright:\n" +
             named("    {NAME}: \"#{HEX}\"\n", 8)},
        {"WezTerm TOML: lists over lines with comments, metadata after", "pc.toml",
         PaletteFormat::wezterm,
         "[colors]\nforeground = \"#aaaaaa\"\nansi = [" + each("\"#{HEX}\", ", 0, 8) +
             "]\nbrights = [\n" + each("  \"#{HEX}\", # {N}\n", 8, 16) +
             "]\n\n[metadata]\nname = \"PC\"\n"},
        {"Windows Terminal: one scheme, comments, purple for magenta", "pc.json",
         PaletteFormat::windows_terminal,
         "// the PC's colours\n{\n  \"name\": \"PC\", /* its name */\n  \"background\": "
         "\"#000000\",\n" +
             named("  \"{NAME}\": \"#{HEX}\",\n", 0,
                   std::vector<const char*>{"black", "red", "green", "yellow", "blue", "purple",
                                            "cyan", "white"}
                       .data()) +
             named(
                 "  \"{NAME}\": \"#{HEX}\",\n", 8,
                 std::vector<const char*>{"brightBlack", "brightRed", "brightGreen", "brightYellow",
                                          "brightBlue", "brightPurple", "brightCyan", "brightWhite"}
                     .data()) +
             "  \"foreground\": \"#AAAAAA\"\n}\n"},
        {"iTerm2: a plist with alpha, colour space, reals and an integer", "pc.itermcolors",
         PaletteFormat::iterm2,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
         "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
         "version=\"1.0\">\n<dict>\n" +
             each("\t<key>Ansi {N} Color</key>\n\t<dict>\n\t\t<key>Alpha "
                  "Component</key>\n\t\t<real>1</real>\n\t\t<key>Blue Component</key>\n"
                  "\t\t<real>{B}</real>\n\t\t<key>Color Space</key>\n\t\t<string>sRGB</string>\n"
                  "\t\t<key>Green Component</key>\n\t\t<real>{G}</real>\n\t\t<key>Red "
                  "Component</key>\n\t\t<real>{R}</real>\n\t</dict>\n") +
             "</dict>\n</plist>\n"},
        {"Ghostty: palette lines with and without blanks and #, other settings", "pc",
         PaletteFormat::ghostty,
         "# a theme\nbackground = 000000\n" + each("palette = {N}=#{HEX}\n", 0, 8) +
             each("palette={N}={HEX}\n", 8, 16) + "cursor-color = aaaaaa\n"},
        {"foot: [colors] among other groups, # comments", "pc.ini", PaletteFormat::foot,
         "# -*- conf -*-\n[main]\nfont=monospace:size=10\n\n[colors]\nforeground=aaaaaa\n"
         "background=000000\n" +
             each("regular{N8}={HEX}\n", 0, 8) + each("bright{N8}={HEX}  \n", 8, 16)},
        {"Konsole: [ColorN] and [ColorNIntense] groups, faint ones left alone", "pc.colorscheme",
         PaletteFormat::konsole,
         "[Background]\nColor=0,0,0\n\n" + each("[Color{N8}]\nColor={DEC}\n\n", 0, 8) +
             each("[Color{N8}Intense]\nColor={DEC}\n\n", 8, 16) +
             "[Color1Faint]\nColor=1,2,3\n\n[General]\nDescription=PC\n"},
        {"xfce4-terminal: ColorPalette of #rrggbb, #rrrrggggbbbb and rgb()", "pc.theme",
         PaletteFormat::xfce4_terminal,
         "[Scheme]\nName=PC\nColorForeground=#aaaaaa\nColorPalette=#000000;#aaaa00000000;rgb(0, "
         "170, 0);" +
             each("#{HEX};", 3, 16) + "\n"},
        {"Gogh YAML: quoted colours from color_01", "pc.yml", PaletteFormat::gogh,
         "---\nname: 'PC'\nauthor: 'tarnvel'\nvariant: 'dark'\n\n" +
             each("color_{N1}: '#{HEX}'\n") + "\nbackground: '#000000'\nforeground: '#AAAAAA'\n"},
        {"Gogh JSON", "pc.json", PaletteFormat::gogh,
         "{\n  \"name\": \"PC\",\n" + each("  \"color_{N1}\": \"#{HEX}\",\n") +
             "  \"background\": \"#000000\"\n}\n"},
        {"GNOME Terminal: a dconf dump's palette of rgb() and #", "pc.dconf",
         PaletteFormat::gnome_terminal,
         "[/]\nvisible-name='PC'\npalette=['rgb(0,0,0)', " + each("'#{HEX}', ", 1, 15) +
             "'rgb(255, 255, 255)']\nbackground-color='rgb(0,0,0)'\n"},
        {"Photoshop .aco: version 1 and version 2 sections", "pc.aco", PaletteFormat::aco, aco()},
    };
    return all;
}

}  // namespace theme_fixtures
