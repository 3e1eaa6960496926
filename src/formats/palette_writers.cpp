/*
 * Turns a palette into the bytes of one output form and hands them on to be written to a file.
 * Control runs from written_form, which picks a form from --as or the file's extension, to
 * written_palette, which finds that form's row in k_writers, refuses a palette the form cannot
 * hold, puts the colours in the order the row asks for and calls the row's writer. The writers
 * share one signature and no state, so the table can hold them as plain function pointers. Those
 * for terminal themes index the colours in ANSI order and do not reorder them, so they are to be
 * reached through written_palette.
 */
#include "formats/palette_writers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "fade/script_reader.h"
#include "formats/format_reading.h"
#include "services/error_subject.h"

namespace fade {

namespace {

using namespace format_reading;
using base::Colour;
using Json = nlohmann::ordered_json;

// A colour as the 8-bit forms spell it: "#rrggbb" with the prefix given.
std::string hex_of(const Colour& colour, std::string_view prefix = "#") {
    // The prefix is a parameter because the forms differ: kitty takes "#1e1e2e", while foot and
    // the plain hex list take "1e1e2e".
    std::string out(prefix);
    for (const base::Component& component : colour.components)
        append_hex_byte(out, component.eight_bit());
    return out;
}

// Its 8-bit components in decimal, apart by `separator`.
std::string decimals_of(const Colour& colour, std::string_view separator) {
    // With "," as separator the components 255, 128 and 0 give "255,128,0", as Konsole wants them;
    // jasc passes a blank.
    const base::Rgb rgb = colour.eight_bit();
    return std::to_string(rgb.red) + std::string(separator) + std::to_string(rgb.green) +
           std::string(separator) + std::to_string(rgb.blue);
}

// The default colours a theme may carry, each with what a form calls it.
struct DefaultName {
    // A reference into the palette, not a copy, so a DefaultName must not outlive the palette it
    // was made from. The loops below use it while their parameter is alive.
    const std::optional<Colour>& colour;
    std::string_view key;
};

// The order foreground, background, cursor is the order in which the themes list them. A colour
// the palette lacks still has its entry here, so callers test `colour` before they dereference it.
std::array<DefaultName, 3> defaults_of(const SourcePalette& palette, std::string_view foreground,
                                       std::string_view background, std::string_view cursor) {
    return {DefaultName{palette.foreground, foreground},
            DefaultName{palette.background, background}, DefaultName{palette.cursor, cursor}};
}

// A theme's name from the file's: no control character reaches a line.
std::string plain_name(std::string_view stem) {
    // "so\nlar" becomes "solar": without this a line end in a file name would begin a new line in
    // a line-based theme, and what follows it would be read as a setting.
    std::string out;
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // so below 0x20, and would be dropped from the name.
    for (char c : stem)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

// The `false` leaves UTF-8 unescaped. The replace handler is needed because a scheme's name comes
// from a file name, which may hold any bytes: the default handler throws on invalid UTF-8, this
// one puts U+FFFD in its place.
std::string json_text(const Json& document) {
    return document.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Drawing programs' palettes, in the palette's own (PC) order.

std::string palette_file(const SourcePalette& palette, std::string_view) {
    return palette_file_bytes(fade_palette(palette));
}

// Each row is three right-aligned numbers, a tab and a label, so 7, 128 and 255 give "   7 128
// 255".
std::string gimp(const SourcePalette& palette, std::string_view) {
    std::string out = "GIMP Palette\nName: tarnvel\nColumns: 16\n#\n";
    for (std::size_t c = 0; c < k_colours; ++c) {
        const base::Rgb rgb = palette.colours[c].eight_bit();
        for (std::uint8_t component : {rgb.red, rgb.green, rgb.blue}) {
            // A component has at most three digits, so the width of 4 leaves one blank or more
            // before it and `4 - value.size()` cannot wrap.
            const std::string value = std::to_string(component);
            out += std::string(4 - value.size(), ' ') + value;
        }
        out += "\tcolour " + std::to_string(c) + "\n";
    }
    return out;
}

// The lines end in CR LF, and the third one is the count of colours that follow.
std::string jasc(const SourcePalette& palette, std::string_view) {
    std::string out = "JASC-PAL\r\n0100\r\n16\r\n";
    for (const Colour& colour : palette.colours) out += decimals_of(colour, " ") + "\r\n";
    return out;
}

// Takes the lowest byte first: 68 at width 4 gives 44 00 00 00 in hex. The shift binds tighter
// than the &, so each byte is masked after it is moved down.
void append_little_endian(std::string& out, std::uint32_t value, int width) {
    for (int n = 0; n < width; ++n) out += static_cast<char>(value >> (8 * n) & 255);
}

// The data chunk is built first because both sizes in the header depend on its length.
std::string riff(const SourcePalette& palette, std::string_view) {
    std::string data;
    // These two bytes are 0x0300 in little-endian order, the version a Windows logical palette
    // carries; the count of entries follows.
    data += '\0';
    data += '\3';
    append_little_endian(data, k_colours, 2);
    for (const Colour& colour : palette.colours) {
        const base::Rgb rgb = colour.eight_bit();
        // The list of chars, unlike a string literal, keeps the closing '\0', which is the entry's
        // flags byte. An entry is thus 4 bytes, and the data 4 + 16 * 4 = 68.
        data += {static_cast<char>(rgb.red), static_cast<char>(rgb.green),
                 static_cast<char>(rgb.blue), '\0'};
    }
    std::string out = "RIFF";
    // The RIFF size leaves out the first 8 bytes, the tag and the size itself. It counts 4 for
    // "PAL ", 8 for the data chunk's header and then the data: 4 + 8 + 68 = 80, in a file of 88
    // bytes.
    append_little_endian(out, static_cast<std::uint32_t>(4 + 8 + data.size()), 4);
    out += "PAL data";
    append_little_endian(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

// 256 entries, the 16 first, then the count and no transparent entry.
std::string act(const SourcePalette& palette, std::string_view) {
    std::string out;
    for (const Colour& colour : palette.colours) {
        const base::Rgb rgb = colour.eight_bit();
        out +=
            {static_cast<char>(rgb.red), static_cast<char>(rgb.green), static_cast<char>(rgb.blue)};
    }
    // The 16 colours take 48 bytes; the fill makes up the fixed table of 768, so the trailer below
    // starts where a reader expects it.
    out.resize(3 * 256, '\0');
    // Two big-endian 16-bit numbers: 00 10 is the count of 16, ff ff says that no entry is
    // transparent. The file comes to 772 bytes.
    return out + std::string{'\0', static_cast<char>(k_colours), '\xff', '\xff'};
}

// Writes the low 16 bits, high byte first, so 16 becomes 00 10; anything above 65535 would lose
// its upper part.
void append_big_endian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 8 & 255);
    out += static_cast<char>(value & 255);
}

// Version 1: each colour in the RGB space, 16 bits a component.
std::string aco(const SourcePalette& palette, std::string_view) {
    std::string out;
    append_big_endian(out, 1);
    append_big_endian(out, k_colours);
    for (const Colour& colour : palette.colours) {
        // A record is five 16-bit words: the colour space (0 is RGB), three components and a
        // fourth that RGB leaves at 0. All five must be there, as a reader steps by 10 bytes; 16
        // colours make 4 + 160 = 164 bytes.
        append_big_endian(out, 0);
        for (const base::Component& component : colour.components)
            append_big_endian(out, component.sixteen_bit());
        append_big_endian(out, 0);
    }
    return out;
}

std::string hex_list(const SourcePalette& palette, std::string_view) {
    std::string out;
    for (const Colour& colour : palette.colours) out += hex_of(colour, "") + "\n";
    return out;
}

// A line is alpha, red, green and blue in upper-case hex. The opaque alpha "ff" goes in before the
// case is changed, so 1e1e2e comes out as "FF1E1E2E".
std::string paint_net(const SourcePalette& palette, std::string_view) {
    std::string out = "; paint.net palette file, written by tarnvel\n";
    for (const Colour& colour : palette.colours) {
        std::string line = "ff" + hex_of(colour, "");
        std::ranges::transform(line, line.begin(), [](char c) {
            return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        out += line + "\n";
    }
    return out;
}

// Terminal themes, given the palette in ANSI order.

std::string xresources(const SourcePalette& ansi, std::string_view) {
    // The "*." before a resource name is a loose binding, so the setting applies whatever program
    // class reads it.
    std::string out = "! written by tarnvel\n";
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursorColor"))
        if (named.colour)
            out += "*." + std::string(named.key) + ": " + hex_of(*named.colour) + "\n";
    for (std::size_t c = 0; c < k_colours; ++c)
        out += "*.color" + std::to_string(c) + ": " + hex_of(ansi.colours[c]) + "\n";
    return out;
}

std::string base16(const SourcePalette& ansi, std::string_view stem) {
    // Indexed by base16 key, not by terminal colour. Keys that no terminal colour maps to stay
    // empty and are left out of the file, rather than being given a made-up colour.
    std::array<std::optional<Colour>, 16> keys;
    // Several terminal colours can share a key, and the later one wins. That loses nothing,
    // because written_palette has already refused a palette in which colours 9 to 14 differ from 1
    // to 6.
    for (std::size_t c = 0; c < k_colours; ++c) keys[k_base16_terminal[c]] = ansi.colours[c];
    std::string out = "scheme: \"" + plain_name(stem) + "\"\n";
    for (std::size_t key = 0; key < keys.size(); ++key)
        if (keys[key]) {
            out += "base0";
            out += "0123456789ABCDEF"[key];
            out += ": \"" + hex_of(*keys[key], "") + "\"\n";
        }
    return out;
}

// The red, green and blue lines of the console's 16 entries.
std::string setvtrgb(const SourcePalette& ansi, std::string_view) {
    std::string out;
    // The component is the outer loop, so the file is turned on its side: one line of 16 reds,
    // then one of greens, then one of blues.
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t c = 0; c < k_colours; ++c)
            out += (c > 0 ? "," : "") + std::to_string(ansi.colours[c].components[k].eight_bit());
        out += "\n";
    }
    return out;
}

std::string kitty(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n";
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor"))
        if (named.colour) out += std::string(named.key) + " " + hex_of(*named.colour) + "\n";
    for (std::size_t c = 0; c < k_colours; ++c)
        out += "color" + std::to_string(c) + " " + hex_of(ansi.colours[c]) + "\n";
    return out;
}

// Alacritty's tables, and its older YAML's mappings, by one shape: a group
// opens as `open` gives it, a key as `entry` gives it.
std::string alacritty_groups(const SourcePalette& ansi, std::string (*open)(std::string_view),
                             std::string (*entry)(std::string_view, const Colour&)) {
    // The caller's two functions supply all the syntax; which groups and keys appear, and in what
    // order, is settled here for both forms.
    std::string out;
    // The group is opened if either colour is there, so no empty "primary" is written for a
    // palette without them.
    if (ansi.foreground || ansi.background) {
        out += open("primary");
        if (ansi.foreground) out += entry("foreground", *ansi.foreground);
        if (ansi.background) out += entry("background", *ansi.background);
    }
    if (ansi.cursor) out += open("cursor") + entry("cursor", *ansi.cursor);
    // Normal colours are 0 to 7 and bright ones 8 to 15, under the same eight names: the name at 3
    // stands for colour 3 in the first pass and 8 * 1 + 3 = 11 in the second.
    for (std::size_t half = 0; half < 2; ++half) {
        out += open(half == 0 ? "normal" : "bright");
        for (std::size_t c = 0; c < k_colour_names.size(); ++c)
            out += entry(k_colour_names[c], ansi.colours[8 * half + c]);
    }
    return out;
}

// A group opens with a line end, and the first of these finishes the comment line, which is why
// that has none of its own. Later ones follow an entry's line end and so make a blank line.
std::string alacritty_toml(const SourcePalette& ansi, std::string_view) {
    // The first table needs no blank line before it.
    return "# written by tarnvel" +
           alacritty_groups(
               ansi,
               [](std::string_view group) { return "\n[colors." + std::string(group) + "]\n"; },
               [](std::string_view key, const Colour& colour) {
                   return std::string(key) + " = \"" + hex_of(colour) + "\"\n";
               });
}

// Here the groups bring no leading line end, so the header has its own. The indents of 2 and 4
// blanks are the nesting itself: colors, then group, then key.
std::string alacritty_yaml(const SourcePalette& ansi, std::string_view) {
    return "# written by tarnvel\ncolors:\n" +
           alacritty_groups(
               ansi, [](std::string_view group) { return "  " + std::string(group) + ":\n"; },
               [](std::string_view key, const Colour& colour) {
                   // The quotes are needed: after a blank a bare # begins a YAML comment, and the
                   // key would be left without a value.
                   return "    " + std::string(key) + ": '" + hex_of(colour) + "'\n";
               });
}

std::string wezterm(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n[colors]\n";
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor_bg"))
        if (named.colour) out += std::string(named.key) + " = \"" + hex_of(*named.colour) + "\"\n";
    // Gives two lists of eight, ansi from colours 0 to 7 and brights from 8 to 15. The comma goes
    // before every item but the first, so no list ends in one.
    for (std::size_t half = 0; half < 2; ++half) {
        out += half == 0 ? "ansi = [" : "brights = [";
        for (std::size_t c = 0; c < 8; ++c)
            out += (c > 0 ? ", \"" : "\"") + hex_of(ansi.colours[8 * half + c]) + "\"";
        out += "]\n";
    }
    return out;
}

// The scheme takes the file's name without its extension.
std::string windows_terminal(const SourcePalette& ansi, std::string_view stem) {
    Json scheme;
    // The stem goes in unfiltered, unlike in the line-based themes, since the JSON writer escapes
    // control characters. The ordered Json type keeps "name" first and the colours in terminal
    // order.
    scheme["name"] = std::string(stem);
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursorColor"))
        if (named.colour) scheme[std::string(named.key)] = hex_of(*named.colour);
    for (std::size_t c = 0; c < k_colours; ++c)
        scheme[std::string(k_windows_terminal_keys[c])] = hex_of(ansi.colours[c]);
    return json_text(scheme);
}

// The shortest decimal that reads back as the same double.
std::string real_text(double value) {
    std::array<char, 32> text{};
    // The longest double in this form has 24 characters, so 32 are enough and the error code need
    // not be looked at. to_chars writes no closing NUL, so the text ends at the pointer it
    // returns; nor does it heed the locale, so the decimal mark stays a point.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

// pugixml may hand over a document in several pieces, so each is appended to what has come before.
struct TextWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// In a property list a key belongs to the element right after it, so each <key> must be appended
// just before its value, both here and for the three components.
void append_iterm2_colour(pugi::xml_node& top, const std::string& key, const Colour& colour) {
    top.append_child("key").text() = key.c_str();
    pugi::xml_node dict = top.append_child("dict");
    for (std::size_t k = 0; k < 3; ++k) {
        // The key is copied to a std::string since a string_view need not end in NUL, and pugixml
        // copies the text before that temporary goes.
        dict.append_child("key").text() = std::string(k_iterm2_components[k]).c_str();
        // real() is written without first going to 8 bits, so this form keeps more of a
        // component's precision than the hex ones.
        dict.append_child("real").text() = real_text(colour.components[k].real()).c_str();
    }
    dict.append_child("key").text() = "Color Space";
    dict.append_child("string").text() = "sRGB";
}

std::string itermcolors(const SourcePalette& ansi, std::string_view) {
    pugi::xml_document document;
    // The declaration and the doctype are appended before the root because XML allows them nowhere
    // else. As the document has its own declaration, save() adds none.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    document.append_child(pugi::node_doctype)
        .set_value(
            "plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = document.append_child("plist");
    plist.append_attribute("version") = "1.0";
    pugi::xml_node top = plist.append_child("dict");
    for (std::size_t c = 0; c < k_colours; ++c)
        append_iterm2_colour(top, "Ansi " + std::to_string(c) + " Color", ansi.colours[c]);
    for (const DefaultName& named :
         defaults_of(ansi, "Foreground Color", "Background Color", "Cursor Color"))
        if (named.colour) append_iterm2_colour(top, std::string(named.key), *named.colour);
    // save() delivers bytes to a writer object, so TextWriter collects them into the string to
    // return.
    TextWriter writer;
    document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}

std::string ghostty(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n";
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor-color"))
        if (named.colour) out += std::string(named.key) + " = " + hex_of(*named.colour) + "\n";
    // The index is part of the value, so the key repeats on all 16 lines: "palette = 3=#rrggbb".
    for (std::size_t c = 0; c < k_colours; ++c)
        out += "palette = " + std::to_string(c) + "=" + hex_of(ansi.colours[c]) + "\n";
    return out;
}

// foot keeps its cursor colour with the text's colour under it in [cursor],
// a pair tarnvel does not read: it writes the default colours it reads.
std::string foot(const SourcePalette& ansi, std::string_view) {
    std::string out = "# written by tarnvel\n[colors]\n";
    if (ansi.foreground) out += "foreground=" + hex_of(*ansi.foreground, "") + "\n";
    if (ansi.background) out += "background=" + hex_of(*ansi.background, "") + "\n";
    // c % 8 restarts the numbering for the bright half: colour 3 is "regular3" and colour 11 is
    // "bright3".
    for (std::size_t c = 0; c < k_colours; ++c)
        out += (c < 8 ? "regular" : "bright") + std::to_string(c % 8) + "=" +
               hex_of(ansi.colours[c], "") + "\n";
    return out;
}

// Konsole has no cursor colour of its own.
std::string konsole(const SourcePalette& ansi, std::string_view stem) {
    std::string out;
    // Appends to `out` through its capture, so the groups stand in the order of the calls below.
    // Colour 12 becomes [Color4Intense], as 12 % 8 is 4.
    const auto group = [&](std::string_view name, const Colour& colour) {
        out += "[" + std::string(name) + "]\nColor=" + decimals_of(colour, ",") + "\n\n";
    };
    if (ansi.background) group("Background", *ansi.background);
    for (std::size_t c = 0; c < k_colours; ++c)
        group("Color" + std::to_string(c % 8) + (c < 8 ? "" : "Intense"), ansi.colours[c]);
    if (ansi.foreground) group("Foreground", *ansi.foreground);
    return out + "[General]\nDescription=" + plain_name(stem) + "\n";
}

std::string xfce4_terminal(const SourcePalette& ansi, std::string_view stem) {
    std::string out = "[Scheme]\nName=" + plain_name(stem) + "\n";
    for (const DefaultName& named :
         defaults_of(ansi, "ColorForeground", "ColorBackground", "ColorCursor"))
        if (named.colour) out += std::string(named.key) + "=" + hex_of(*named.colour) + "\n";
    out += "ColorPalette=";
    // All 16 colours share one line: a semicolon follows each but the last, which gets the line
    // end instead.
    for (std::size_t c = 0; c < k_colours; ++c)
        out += hex_of(ansi.colours[c]) + (c + 1 < k_colours ? ";" : "\n");
    return out;
}

// Gogh counts from 1 with two digits: 0 gives "color_01", 8 "color_09", 9 "color_10" and 15
// "color_16".
std::string gogh_key(std::size_t c) {
    return "color_" + std::string(c < 9 ? "0" : "") + std::to_string(c + 1);
}

// A YAML text in single quotes, in which a quote is doubled.
std::string single_quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string gogh_yaml(const SourcePalette& ansi, std::string_view stem) {
    // Two steps guard the name: plain_name removes line ends, then single_quoted doubles the
    // quotes, so "it's" is written as 'it''s' and reads back whole.
    std::string out = "---\nname: " + single_quoted(plain_name(stem)) + "\n\n";
    for (std::size_t c = 0; c < k_colours; ++c)
        out += gogh_key(c) + ": '" + hex_of(ansi.colours[c]) + "'\n";
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor"))
        if (named.colour) out += std::string(named.key) + ": '" + hex_of(*named.colour) + "'\n";
    return out;
}

std::string gogh_json(const SourcePalette& ansi, std::string_view stem) {
    Json theme;
    theme["name"] = std::string(stem);
    for (std::size_t c = 0; c < k_colours; ++c) theme[gogh_key(c)] = hex_of(ansi.colours[c]);
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor"))
        if (named.colour) theme[std::string(named.key)] = hex_of(*named.colour);
    return json_text(theme);
}

// pywal's "special" holds the default colours; its "wallpaper" and
// "alpha" are no colours, so none is made up.
std::string pywal(const SourcePalette& ansi, std::string_view) {
    Json document;
    // Set even when no default colour follows, because claims_pywal knows the format by both
    // "special" and "colors"; without this line a palette with no defaults would lack the first.
    document["special"] = Json::object();
    for (const DefaultName& named : defaults_of(ansi, "foreground", "background", "cursor"))
        if (named.colour) document["special"][std::string(named.key)] = hex_of(*named.colour);
    document["colors"] = Json::object();
    for (std::size_t c = 0; c < k_colours; ++c)
        document["colors"]["color" + std::to_string(c)] = hex_of(ansi.colours[c]);
    return json_text(document);
}

// The order a writer expects its colours in: `pc` is the palette as it comes, `ansi` is what
// pc_order makes of it.
enum class WrittenOrder : std::uint8_t { pc, ansi };

// One way of writing a form. Rows are searched from the top, so where several match, their order
// in k_writers decides.
struct WriterRow {
    WrittenForm form;
    std::string_view as;          // what --as calls it
    std::string_view extensions;  // lower case, apart by blanks
    // True for at most one row of an extension: "json" alone means Windows Terminal, while Gogh
    // and pywal need --as. No row for "yaml" or "yml" sets it, so those endings are refused
    // without --as.
    bool told_by_extension;       // the extension alone names it
    PaletteFormat format;         // what reads it back
    // Gets the palette already in `order`, and the file's name without directory or extension;
    // writers of forms that hold no name ignore the latter.
    std::string (*write)(const SourcePalette& palette, std::string_view stem);
    WrittenOrder order;
};

// A form --as names twice (Alacritty's and Gogh's syntaxes) is its first row
// unless the extension is another's.
constexpr std::array k_writers{
    WriterRow{WrittenForm::palette_file, "pal", "pal", true, PaletteFormat::none, palette_file,
              WrittenOrder::pc},
    WriterRow{WrittenForm::jasc, "jasc", "pal", false, PaletteFormat::jasc, jasc, WrittenOrder::pc},
    WriterRow{WrittenForm::riff, "riff", "pal", false, PaletteFormat::riff, riff, WrittenOrder::pc},
    WriterRow{WrittenForm::gimp, "gimp", "gpl", true, PaletteFormat::gimp, gimp, WrittenOrder::pc},
    WriterRow{WrittenForm::act, "act", "act", true, PaletteFormat::act, act, WrittenOrder::pc},
    WriterRow{WrittenForm::aco, "aco", "aco", true, PaletteFormat::aco, aco, WrittenOrder::pc},
    WriterRow{WrittenForm::hex, "hex", "hex", true, PaletteFormat::hex, hex_list, WrittenOrder::pc},
    WriterRow{WrittenForm::paint_net, "paint.net", "txt", false, PaletteFormat::paint_net,
              paint_net, WrittenOrder::pc},
    WriterRow{WrittenForm::xresources, "xresources", "xresources xdefaults", true,
              PaletteFormat::xresources, xresources, WrittenOrder::ansi},
    WriterRow{WrittenForm::base16, "base16", "yaml yml", false, PaletteFormat::base16, base16,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::setvtrgb, "setvtrgb", "", false, PaletteFormat::setvtrgb, setvtrgb,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::kitty, "kitty", "conf", true, PaletteFormat::kitty, kitty,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::alacritty_toml, "alacritty", "toml", true, PaletteFormat::alacritty_toml,
              alacritty_toml, WrittenOrder::ansi},
    WriterRow{WrittenForm::alacritty_yaml, "alacritty", "yml yaml", false,
              PaletteFormat::alacritty_yaml, alacritty_yaml, WrittenOrder::ansi},
    WriterRow{WrittenForm::wezterm, "wezterm", "toml", false, PaletteFormat::wezterm, wezterm,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::windows_terminal, "windows-terminal", "json", true,
              PaletteFormat::windows_terminal, windows_terminal, WrittenOrder::ansi},
    WriterRow{WrittenForm::iterm2, "iterm2", "itermcolors", true, PaletteFormat::iterm2,
              itermcolors, WrittenOrder::ansi},
    WriterRow{WrittenForm::ghostty, "ghostty", "", false, PaletteFormat::ghostty, ghostty,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::foot, "foot", "ini", true, PaletteFormat::foot, foot,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::konsole, "konsole", "colorscheme", true, PaletteFormat::konsole, konsole,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::xfce4_terminal, "xfce4-terminal", "theme", true,
              PaletteFormat::xfce4_terminal, xfce4_terminal, WrittenOrder::ansi},
    WriterRow{WrittenForm::gogh_yaml, "gogh", "yml yaml", false, PaletteFormat::gogh, gogh_yaml,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::gogh_json, "gogh", "json", false, PaletteFormat::gogh, gogh_json,
              WrittenOrder::ansi},
    WriterRow{WrittenForm::pywal, "pywal", "json", false, PaletteFormat::pywal, pywal,
              WrittenOrder::ansi},
};

// Changes ASCII letters alone, whatever the locale, which is enough to compare with the lower-case
// extensions in the table.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The last component of a path; its extension (".Xresources" is all
// extension); the name without it.
std::string_view base_name(std::string_view name) {
    // Returns a view into its argument, as the two functions below do, so the name must outlive
    // the result. "themes/dark.toml" gives "dark.toml", and a name that ends in a slash gives "".
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The last dot counts: "a.b.toml" gives "toml". A name with no dot and one that ends in a dot both
// give "".
std::string_view extension_of(std::string_view base) {
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : base.substr(dot + 1);
}

// A dot in first place does not split the name, so ".Xresources" is its own stem and a theme never
// gets an empty name from it. "dark.blue.toml" gives "dark.blue".
std::string_view stem_of(std::string_view base) {
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
}

// Compares whole words, so "ya" does not match "yaml yml". Rows whose list is empty, such as
// ghostty's, match nothing and are reached by --as alone.
bool takes_extension(const WriterRow& row, std::string_view extension) {
    return !extension.empty() &&
           std::ranges::any_of(words(row.extensions), [&](auto word) { return word == extension; });
}

// --as takes the names of k_palette_forms, which the command line's table
// needs before this file's rows: the two say the same names.
constexpr bool every_form_named_once() {
    // Membership is tested both ways. How many rows share a name is not, since "alacritty" and
    // "gogh" have two each.
    for (const WriterRow& row : k_writers)
        if (std::ranges::find(k_palette_forms, row.as) == k_palette_forms.end()) return false;
    for (std::string_view name : k_palette_forms)
        if (std::ranges::find(k_writers, name, &WriterRow::as) == k_writers.end()) return false;
    return true;
}
// A name added to just one of the two lists stops the build here; written_form relies on it when
// it dereferences a row found by name.
static_assert(every_form_named_once());

// The result of the search is dereferenced unchecked, so each WrittenForm needs its row. The
// assertion above compares names and would not notice a form without one.
const WriterRow& row_of(WrittenForm form) {
    return *std::ranges::find(k_writers, form, &WriterRow::form);
}

std::string form_list() {
    // Built from the names, not the rows, so a form with two syntaxes is listed once.
    std::string list;
    for (std::string_view form : k_palette_forms)
        list += (list.empty() ? "" : ", ") + std::string(form);
    return list;
}

// The first component beyond what the form holds, as the refusal says it: a
// 48-byte file read raw may hold a byte above 63, which only it can hold.
std::string beyond_eight_bits(const SourcePalette& palette, PaletteFormat format) {
    // Returns "" when all components fit. The check is needed because a raw byte of 200 has no
    // place on a scale that ends at 63, so turning it into 8 bits would give a colour the file
    // never held.
    for (std::size_t c = 0; c < palette.colours.size(); ++c)
        for (const base::Component& component : palette.colours[c].components)
            if (component.scale == base::Scale::six_bit && !in_range(component.six_bit()))
                return "colour " + std::to_string(c) + " holds " +
                       std::to_string(component.six_bit()) + ", above 63, which " +
                       named_format(format) + " cannot hold";
    return {};
}

// base16 gives the bright colours the normal ones' keys, so it holds only a
// palette whose bright colours repeat them (but bright black and white).
std::string beyond_base16(const SourcePalette& ansi) {
    // Pairs 9 with 1 up to 14 with 6; 8 and 15 are left out because they have keys of their own.
    // The comparison is made in 8 bits, the form's precision, so a difference that rounding
    // removes is no ground for refusal.
    for (std::size_t c = 9; c < 15; ++c)
        if (ansi.colours[c].eight_bit() != ansi.colours[c - 8].eight_bit())
            return "terminal colour " + std::to_string(c) + " (" + hex_of(ansi.colours[c]) +
                   ") is not colour " + std::to_string(c - 8) + " (" + hex_of(ansi.colours[c - 8]) +
                   "), and " + named_format(PaletteFormat::base16) + " gives both one colour";
    return {};
}

}  // namespace

WriterChoice written_form(std::string_view out, std::optional<std::string_view> as) {
    // Standard output has no extension; with --as it therefore falls to the first row of that
    // name, so "alacritty" to "-" is written as TOML.
    const std::string extension = out == "-" ? std::string() : lower(extension_of(base_name(out)));
    if (as) {
        const auto named = [&](const WriterRow& row) { return row.as == *as; };
        // The extension chooses between two rows of one name: "gogh" with x.json finds the JSON
        // row. With x.txt neither row takes the extension, and the first one, YAML, is used below.
        const auto by_extension = std::ranges::find_if(k_writers, [&](const WriterRow& row) {
            return named(row) && takes_extension(row, extension);
        });
        if (by_extension != k_writers.end()) return {by_extension->form, {}};
        // The command line takes only the names of k_palette_forms.
        return {std::ranges::find_if(k_writers, named)->form, {}};
    }
    if (out == "-") return {WrittenForm::palette_file, {}};
    // Just the rows told by their extension count here, so x.toml is Alacritty's although
    // WezTerm's row lists "toml" too.
    const auto row = std::ranges::find_if(k_writers, [&](const WriterRow& row) {
        return row.told_by_extension && takes_extension(row, extension);
    });
    if (row != k_writers.end()) return {row->form, {}};
    // An empty `form` marks the refusal. The text tells a name without an extension from one whose
    // extension is unknown or shared by several forms, and both go on to list what --as takes.
    return {std::nullopt,
            "--out: " + fade::quoted(out) +
                (extension.empty() ? " has no extension" : " ends in no extension of one form") +
                "; --as FORM names it: " + form_list()};
}

WrittenPalette written_palette(WrittenForm form, std::string_view name,
                               const SourcePalette& palette) {
    const WriterRow& row = row_of(form);
    // Ends with either `bytes` or `refusal` filled, so callers test `refusal` first.
    WrittenPalette written{row.format, {}, {}};
    // The raw 48-byte form is left out since it can hold bytes above 63. The check runs on the
    // palette as it came, so the colour number in its message is in the palette's own order.
    if (form != WrittenForm::palette_file) written.refusal = beyond_eight_bits(palette, row.format);
    // beyond_base16 and the theme writers both count in terminal order, so this has to come before
    // either is called.
    const SourcePalette ordered = row.order == WrittenOrder::ansi ? pc_order(palette) : palette;
    if (written.refusal.empty() && form == WrittenForm::base16)
        written.refusal = beyond_base16(ordered);
    // For "themes/Solar Dark.json" the writer gets "Solar Dark" as the stem.
    if (written.refusal.empty()) written.bytes = row.write(ordered, stem_of(base_name(name)));
    return written;
}

Outcome write_palette_file(services::FileRoad& files, std::string_view name, WrittenForm form,
                           const SourcePalette& palette) {
    // The whole content exists before the file is touched, so a refusal leaves an existing file as
    // it was.
    const WrittenPalette written = written_palette(form, name, palette);
    if (!written.refusal.empty())
        return {services::ExitStatus::malformed,
                services::shown_name(name) + ": " + written.refusal};
    return write_named_file(files, name, written.bytes);
}

}  // namespace fade
