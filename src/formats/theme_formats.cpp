/*
 * Recognises and reads seven kinds of terminal theme: six made of text lines, and the binary .aco.
 * Each kind has a claims function, which only answers whether the source looks like that kind, and
 * a read function, which fills a SourcePalette. The two share the same matcher for a line, group
 * or colour record, so what makes a source claimed is also what gets read. A reader stops at the
 * first fault and returns it, leaving in the palette what it had set by then. A read without a
 * fault does not mean that all 16 colours were given, as the readers here don't count them.
 */
#include "formats/theme_formats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fade/script_reader.h"

namespace fade {

namespace {

using namespace format_reading;

// "KEY = VALUE" of an ini file or a config of settings, both sides trimmed.
struct Setting {
    // Both views point into the line's own text, so a Setting is good only for as long as that
    // text is.
    std::string_view key;
    std::string_view value;
};

// The split is at the first '=', so a value may hold more of them: "palette = 4=#0000aa" gives the
// key "palette" and the value "4=#0000aa", which read_ghostty splits again. Either side may come
// out empty; callers compare the key and check the value themselves.
std::optional<Setting> setting(const Line& line, std::string_view comment_marks) {
    if (!is_content(line, comment_marks)) return std::nullopt;
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return Setting{without_spacing(line.text.substr(0, equals)),
                   without_spacing(line.text.substr(equals + 1))};
}

// "[NAME]": the group's name.
std::optional<std::string_view> group(const Line& line) {
    // The size is tested first: front() and back() need a character, a lone "[" must not pass, and
    // size() - 2 below would wrap round. "[]" is a group with an empty name. The brackets must be
    // the very first and last characters of the text.
    if (line.text.size() < 2 || line.text.front() != '[' || line.text.back() != ']')
        return std::nullopt;
    return without_spacing(line.text.substr(1, line.text.size() - 2));
}

// A key of a prefix and a colour number: "color4" of "color" and 0-255.
std::optional<std::size_t> numbered_key(std::string_view key, std::string_view prefix,
                                        std::size_t most) {
    if (!key.starts_with(prefix)) return std::nullopt;
    return plain_number(key.substr(prefix.size()), most);
}

// The palette is touched only once the value has been read as a colour, so a bad value leaves the
// slot as it was. The index is not checked here: kitty passes up to 255 and the list formats pass
// any position, so an index past the 16 colours is left to set_colour. `shape` serves only the
// fault's wording.
Fault take_colour(const Line& line, std::string_view value, std::size_t index,
                  SourcePalette& palette, BareHex bare = BareHex::refused,
                  std::string_view shape = "#rrggbb") {
    const std::optional<base::Colour> rgb = theme_colour(value, bare);
    if (!rgb) return fault_at(line, not_a_colour(value, shape));
    set_colour(palette, index, *rgb);
    return std::nullopt;
}

}  // namespace

// kitty: "color4 #0000aa", "#" comments; foreground, background and cursor
// are its default colours; its other settings (include...) are left alone.
namespace {

constexpr std::array<DefaultKey, 3> k_kitty_defaults{
    DefaultKey{"foreground", DefaultColour::foreground},
    DefaultKey{"background", DefaultColour::background},
    DefaultKey{"cursor", DefaultColour::cursor}};

// Looks at the first word only, so "color4" with no value still gives 4: claims_kitty asks for a
// second word itself, and read_kitty makes its absence a fault. is_content has to come first,
// since fields.front() needs a line with at least one word.
std::optional<std::size_t> kitty_colour(const Line& line) {
    if (!is_content(line, "#")) return std::nullopt;
    const std::vector<std::string_view> fields = words(line.text);
    return numbered_key(fields.front(), "color", 255);
}

}  // namespace

bool claims_kitty(const Source& source) {
    return std::ranges::any_of(source.lines, [](const Line& line) {
        return kitty_colour(line) && words(line.text).size() >= 2;
    });
}

Fault read_kitty(const Source& source, SourcePalette& palette) {
    for (const Line& line : source.lines) {
        const std::optional<std::size_t> index = kitty_colour(line);
        if (!index) {
            const std::vector<std::string_view> fields = words(line.text);
            // A line that is no numbered colour is tried as a default colour and otherwise passed
            // over, so unknown settings are not faults.
            if (is_content(line, "#") && fields.size() >= 2)
                take_named_default(k_kitty_defaults, fields[0], fields[1], palette);
            continue;
        }
        const std::vector<std::string_view> fields = words(line.text);
        if (fields.size() < 2) return fault_at(line, quoted(fields.front()) + " has no colour");
        // The value is checked before the index matters, so a bad colour under "color200" is a
        // fault too. Words after the second are ignored.
        if (Fault fault = take_colour(line, fields[1], *index, palette)) return fault;
    }
    return std::nullopt;
}

// Ghostty: "palette = 4=#0000aa" (or a bare "0000aa"), "#" comments;
// foreground, background and cursor-color are its default colours.
namespace {

constexpr std::array<DefaultKey, 3> k_ghostty_defaults{
    DefaultKey{"foreground", DefaultColour::foreground},
    DefaultKey{"background", DefaultColour::background},
    DefaultKey{"cursor-color", DefaultColour::cursor}};

// GNOME Terminal's profiles use the key "palette" as well. The first character of the value tells
// the two apart: a digit here, '[' in gnome_palette. The empty test must stay before front().
std::optional<Setting> ghostty_entry(const Line& line) {
    const std::optional<Setting> found = setting(line, "#");
    if (!found || found->key != "palette" || found->value.empty() ||
        !is_digit(found->value.front()))
        return std::nullopt;
    return found;
}

}  // namespace

bool claims_ghostty(const Source& source) {
    return std::ranges::any_of(source.lines,
                               [](const Line& line) { return ghostty_entry(line).has_value(); });
}

Fault read_ghostty(const Source& source, SourcePalette& palette) {
    for (const Line& line : source.lines) {
        const std::optional<Setting> entry = ghostty_entry(line);
        if (!entry) {
            if (const std::optional<Setting> other = setting(line, "#"))
                take_named_default(k_ghostty_defaults, other->key, other->value, palette,
                                   BareHex::taken);
            continue;
        }
        // For the value "4=#0000aa" this '=' is at 1, so "4" is the index and "#0000aa" the
        // colour. Without a second '=' there is no index and the fault below returns, so `equals +
        // 1` is never worked out from npos.
        const std::size_t equals = entry->value.find('=');
        const std::optional<std::size_t> index =
            equals == std::string_view::npos
                ? std::nullopt
                : plain_number(without_spacing(entry->value.substr(0, equals)), 255);
        if (!index)
            return fault_at(line, quoted(entry->value) + " is not N=#rrggbb, N of 0 to 255");
        if (Fault fault = take_colour(line, without_spacing(entry->value.substr(equals + 1)),
                                      *index, palette, BareHex::taken))
            return fault;
    }
    return std::nullopt;
}

// foot: "regular0".."regular7" and "bright0".."bright7" = RRGGBB in
// [colors] (or [colors-dark]) and [colors-light]; "#" comments. A file
// with both a dark and a light theme starts dark, as foot does.
namespace {

constexpr std::array<DefaultKey, 2> k_foot_defaults{
    DefaultKey{"foreground", DefaultColour::foreground},
    DefaultKey{"background", DefaultColour::background}};

// The positions are the numbers foot_scheme returns and the indexes of `present` in read_foot, so
// the three must keep the same order.
constexpr std::array<std::string_view, 2> k_foot_schemes{"dark", "light"};

// The scheme a group holds: 0 dark, 1 light, none for any other group.
std::optional<std::size_t> foot_scheme(std::string_view name) {
    if (name == "colors" || name == "colors-dark") return 0;
    if (name == "colors-light") return 1;
    return std::nullopt;
}

// The bright colours follow the eight regular ones: "regular3" is 3 and "bright3" is 8 + 3 = 11.
std::optional<std::size_t> foot_colour(std::string_view key) {
    if (std::optional<std::size_t> regular = numbered_key(key, "regular", 7)) return regular;
    if (std::optional<std::size_t> bright = numbered_key(key, "bright", 7)) return 8 + *bright;
    return std::nullopt;
}

// Calls `each` with every colour setting and the scheme of its group.
template <typename Each>
Fault each_foot_colour(const Source& source, Each each) {
    // The scheme holds from one header to the next. A header of any other group empties it, so
    // "regular0" under such a group is skipped, as are settings before the first header. The walk
    // ends at the first fault `each` returns.
    std::optional<std::size_t> scheme;
    for (const Line& line : source.lines) {
        if (std::optional<std::string_view> name = group(line)) scheme = foot_scheme(*name);
        const std::optional<Setting> found = setting(line, "#");
        if (!scheme || !found) continue;
        if (std::optional<std::size_t> index = foot_colour(found->key))
            if (Fault fault = each(line, *found, *index, *scheme)) return fault;
    }
    return std::nullopt;
}

// The chosen scheme's "foreground" and "background".
void foot_defaults(const Source& source, std::size_t chosen, SourcePalette& palette) {
    std::optional<std::size_t> scheme;
    for (const Line& line : source.lines) {
        if (std::optional<std::string_view> name = group(line)) scheme = foot_scheme(*name);
        const std::optional<Setting> found = setting(line, "#");
        // An empty optional never equals `chosen`, so settings outside the colour groups are
        // passed over here too.
        if (scheme == chosen && found)
            take_named_default(k_foot_defaults, found->key, found->value, palette, BareHex::taken);
    }
}

}  // namespace

bool claims_foot(const Source& source) {
    bool found = false;
    each_foot_colour(source, [&](const Line&, const Setting&, std::size_t, std::size_t) {
        found = true;
        // This fault is only a signal to stop the walk at the first colour; its value is dropped
        // and no caller sees it.
        return Fault(PaletteFault{});
    });
    return found;
}

// Goes over the lines three times: once to learn which schemes have numbered colours, once to take
// those of the chosen scheme, and once for its defaults. The choice has to stand before any colour
// is taken, because the groups may come in either order.
Fault read_foot(const Source& source, SourcePalette& palette) {
    std::array<bool, k_foot_schemes.size()> present{};
    each_foot_colour(source, [&](const Line&, const Setting&, std::size_t, std::size_t scheme) {
        present[scheme] = true;
        return Fault();
    });
    std::size_t chosen = present[0] ? 0 : 1;
    if (present[0] && present[1]) {
        if (Fault refused = choose_scheme(
                source, {std::string(k_foot_schemes[0]), std::string(k_foot_schemes[1])}, chosen,
                0))
            return refused;
    } else if (Fault refused = choose_scheme(source, {""}, chosen)) {
        return refused;
    }
    // With a single scheme, choose_scheme was given a list of one unnamed entry, so what it leaves
    // in `chosen` would be a position in that list and not a foot scheme. A file with only
    // [colors-light] must come out as 1 here, or the walk below would match none of its colours.
    chosen = present[0] && present[1] ? chosen : (present[0] ? 0 : 1);
    if (Fault fault = each_foot_colour(source, [&](const Line& line, const Setting& found,
                                                   std::size_t index, std::size_t scheme) {
            // The other scheme's values are skipped unread, so a bad colour there does not refuse
            // the file.
            if (scheme != chosen) return Fault();
            return take_colour(line, found.value, index, palette, BareHex::taken, "rrggbb");
        }))
        return fault;
    foot_defaults(source, chosen, palette);
    return std::nullopt;
}

// Konsole: groups [Color0]..[Color7] and [Color0Intense].., each with
// "Color=r,g,b" in decimal (or "#rrggbb").
namespace {

// "Color3" gives 3 and "Color3Intense" gives 8 + 3 = 11. "Color8" is refused by its digit, and
// "Color10" by the "0" left after it. The size test must come before name[5] is read.
std::optional<std::size_t> konsole_group(std::string_view name) {
    if (!name.starts_with("Color") || name.size() < 6 || !is_digit(name[5])) return std::nullopt;
    const std::size_t colour = static_cast<std::size_t>(name[5] - '0');
    const std::string_view rest = name.substr(6);
    if (colour > 7) return std::nullopt;
    if (rest.empty()) return colour;
    if (rest == "Intense") return 8 + colour;
    return std::nullopt;
}

}  // namespace

bool claims_konsole(const Source& source) {
    return std::ranges::any_of(source.lines, [](const Line& line) {
        // Asks konsole_group and not konsole_slot, so a file with just [Foreground] or
        // [Background] is not claimed.
        const std::optional<std::string_view> name = group(line);
        return name && konsole_group(*name);
    });
}

// Konsole's default colours are the groups [Foreground] and [Background].
constexpr std::size_t k_konsole_foreground = k_colours;
// Both slots lie just past the palette's indexes, so one number can stand for a colour or a
// default; read_konsole tells them apart by comparing with k_colours.
constexpr std::size_t k_konsole_background = k_colours + 1;

std::optional<std::size_t> konsole_slot(std::string_view name) {
    if (name == "Foreground") return k_konsole_foreground;
    if (name == "Background") return k_konsole_background;
    return konsole_group(name);
}

// A default colour, "r,g,b" or "#rrggbb"; a value the 16 colours' rule
// would refuse is left unset, as it always left the file readable.
void konsole_default(std::string_view value, std::size_t slot, SourcePalette& palette) {
    std::optional<base::Colour> colour = theme_colour(value);
    const std::vector<std::string_view> parts = split(value, ",");
    if (!colour && parts.size() == 3) {
        Rgb8 rgb{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::optional<std::uint32_t> component = decimal(without_spacing(parts[k]));
            // A component that is no number or is above 255, as in "300,0,0", ends the attempt
            // without a fault, and the default keeps the value it had.
            if (!component || *component > 255) return;
            rgb[k] = *component;
        }
        colour = colour_of(rgb);
    }
    // Any slot but the foreground's writes the background, so this may be called only with one of
    // the two default slots. read_konsole sees to that: konsole_slot gives nothing else from
    // k_colours up.
    if (colour) (slot == k_konsole_foreground ? palette.foreground : palette.background) = *colour;
}

Fault read_konsole(const Source& source, SourcePalette& palette) {
    std::optional<std::size_t> index;
    for (const Line& line : source.lines) {
        if (std::optional<std::string_view> name = group(line)) {
            // An unknown group empties the index, so a "Color" key below it is not taken for the
            // group before.
            index = konsole_slot(*name);
            continue;
        }
        const std::optional<Setting> found = setting(line, "#;");
        if (!index || !found || found->key != "Color") continue;
        // The default slots must leave here, before anything below uses the index as one of the 16
        // colours.
        if (*index >= k_colours) {
            konsole_default(found->value, *index, palette);
            continue;
        }
        if (found->value.starts_with('#')) {
            if (Fault fault = take_colour(line, found->value, *index, palette)) return fault;
            continue;
        }
        const std::vector<std::string_view> parts = split(found->value, ",");
        if (parts.size() != 3)
            return fault_at(line, quoted(found->value) + " is not r,g,b in decimal");
        // The three parts are gathered first and stored together, so a fault in the last one does
        // not leave a half-changed colour.
        Rgb8 rgb{};
        for (std::size_t k = 0; k < 3; ++k)
            if (Fault fault = decimal_component(line, without_spacing(parts[k]), rgb[k]))
                return fault;
        set_colour(palette, *index, rgb);
    }
    return std::nullopt;
}

// "rgb(r,g,b)" in decimal, or a colour as take_colour reads it.
namespace {

Fault css_colour(const Line& line, std::string_view entry, std::size_t index,
                 SourcePalette& palette) {
    // For "rgb(0,0,170)", 12 characters long, substr(4, 7) is "0,0,170". The two tests together
    // need at least the five characters of "rgb()", so size() - 5 cannot wrap round.
    if (entry.starts_with("rgb(") && entry.ends_with(')')) {
        const std::vector<std::string_view> parts = split(entry.substr(4, entry.size() - 5), ",");
        if (parts.size() != 3) return fault_at(line, quoted(entry) + " is not rgb(r,g,b)");
        Rgb8 rgb{};
        for (std::size_t k = 0; k < 3; ++k)
            if (Fault fault = decimal_component(line, without_spacing(parts[k]), rgb[k]))
                return fault;
        set_colour(palette, index, rgb);
        return std::nullopt;
    }
    return take_colour(line, entry, index, palette);
}

}  // namespace

// xfce4-terminal: "ColorPalette=#000000;#aa0000;..." (or #rrrrggggbbbb, or
// rgb(r,g,b) as newer versions write), 16 entries apart by ";".
namespace {

constexpr std::array<DefaultKey, 3> k_xfce4_defaults{
    DefaultKey{"ColorForeground", DefaultColour::foreground},
    DefaultKey{"ColorBackground", DefaultColour::background},
    DefaultKey{"ColorCursor", DefaultColour::cursor}};

std::optional<Setting> xfce4_palette(const Line& line) {
    std::optional<Setting> found = setting(line, "#;");
    if (!found || found->key != "ColorPalette") return std::nullopt;
    return found;
}

}  // namespace

bool claims_xfce4_terminal(const Source& source) {
    return std::ranges::any_of(source.lines,
                               [](const Line& line) { return xfce4_palette(line).has_value(); });
}

Fault read_xfce4_terminal(const Source& source, SourcePalette& palette) {
    for (const Line& line : source.lines) {
        const std::optional<Setting> found = xfce4_palette(line);
        if (!found) {
            if (const std::optional<Setting> other = setting(line, "#;"))
                take_named_default(k_xfce4_defaults, other->key, other->value, palette);
            continue;
        }
        std::vector<std::string_view> entries = split(found->value, ";");
        // A list closed by ";" leaves an empty last entry, which is no colour. Only that one is
        // dropped: an empty entry further in keeps its index and goes to css_colour like the
        // others.
        if (!entries.empty() && without_spacing(entries.back()).empty()) entries.pop_back();
        for (std::size_t c = 0; c < entries.size(); ++c)
            if (Fault fault = css_colour(line, without_spacing(entries[c]), c, palette))
                return fault;
    }
    return std::nullopt;
}

// GNOME Terminal, as dconf dumps a profile: "palette=['rgb(0,0,0)',
// '#AA0000', ...]", 16 entries.
namespace {

// The '[' is what separates this "palette" from Ghostty's, whose value begins with a digit.
std::optional<Setting> gnome_palette(const Line& line) {
    std::optional<Setting> found = setting(line, "#");
    if (!found || found->key != "palette" || !found->value.starts_with('[')) return std::nullopt;
    return found;
}

}  // namespace

bool claims_gnome_terminal(const Source& source) {
    return std::ranges::any_of(source.lines,
                               [](const Line& line) { return gnome_palette(line).has_value(); });
}

Fault read_gnome_terminal(const Source& source, SourcePalette& palette) {
    for (const Line& line : source.lines) {
        const std::optional<Setting> found = gnome_palette(line);
        if (!found) continue;
        // The value is known to begin with '[', so one that also ends with ']' has at least two
        // characters and the size() - 2 below cannot wrap round.
        if (!found->value.ends_with(']'))
            return fault_at(line, "the list after palette= is not closed by ]");
        std::string_view list = found->value.substr(1, found->value.size() - 2);
        // Each round takes one quoted entry and the comma after it. From "'#000000', '#AA0000'"
        // the first round finds the closing quote at 8, takes the 7 characters between as colour 0
        // and leaves " '#AA0000'" for colour 1. A comma after the last entry is accepted, since
        // the list is then empty.
        for (std::size_t index = 0;; ++index) {
            list = without_spacing(list);
            if (list.empty()) break;
            const char quote = list.front();
            const std::size_t close = list.find(quote, 1);
            // `close` was looked for with whatever character came first, so it means something
            // only if that character is a quote. An entry must close with the same quote it opened
            // with.
            if ((quote != '\'' && quote != '"') || close == std::string_view::npos)
                return fault_at(line, quoted(list) + " is not a quoted colour");
            if (Fault fault = css_colour(line, list.substr(1, close - 1), index, palette))
                return fault;
            list = without_spacing(list.substr(close + 1));
            if (!list.empty() && list.front() != ',')
                return fault_at(line, "no comma before " + quoted(list));
            if (!list.empty()) list.remove_prefix(1);
        }
    }
    return std::nullopt;
}

// Photoshop's .aco: a section of big-endian 16-bit words, the version (1 or
// 2), the count, then per colour its space and four values; a version 1
// section is mostly followed by a version 2 one, whose colours carry names.
namespace {

constexpr std::size_t k_aco_colour = 10;  // the space and four values

// The bytes pass through unsigned char because a plain char may be signed, and one of 0x80 or more
// would then spoil the sum. 0x01 0x02 gives 1 * 256 + 2 = 258. There is no bounds check: callers
// must know that two bytes remain at `at`.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

struct ColourSpace {
    std::uint32_t id;
    std::string_view name;
};

constexpr std::array k_colour_spaces{
    ColourSpace{0, "RGB"}, ColourSpace{1, "HSB"},       ColourSpace{2, "CMYK"},
    ColourSpace{7, "Lab"}, ColourSpace{8, "grayscale"}, ColourSpace{9, "wide CMYK"},
};

// The pointer is into the constant table above, so it stays valid; null means an id that is not
// listed.
const ColourSpace* colour_space(std::uint32_t id) {
    const auto found = std::ranges::find(k_colour_spaces, id, &ColourSpace::id);
    return found == k_colour_spaces.end() ? nullptr : &*found;
}

// Where the colour after the one at `at` begins in a section of `version`,
// or nothing when the file ends first.
std::optional<std::size_t> next_aco_colour(std::string_view bytes, std::size_t at,
                                           std::uint32_t version) {
    std::size_t next = at + k_aco_colour;
    if (next > bytes.size()) return std::nullopt;
    if (version == 1) return next;
    // The name: 0, its length in UTF-16 units with the closing 0, the units.
    if (bytes.size() - next < 4) return std::nullopt;
    // A name of three letters has 4 units with its closing 0, so it takes 4 + 2 * 4 = 12 bytes and
    // the next colour begins 22 bytes after this one. The length comes from the file, hence the
    // second test against the end.
    const std::size_t units = big_endian(bytes, next + 2);
    next += 4 + 2 * units;
    if (next > bytes.size()) return std::nullopt;
    return next;
}

// `at` must not be past the end, or the subtraction would wrap round. A section counts only with
// its four header bytes there and at least one colour announced.
bool is_aco_version(std::string_view bytes, std::size_t at) {
    if (bytes.size() - at < 4) return false;
    const std::uint32_t version = big_endian(bytes, at);
    return (version == 1 || version == 2) && big_endian(bytes, at + 2) > 0;
}

}  // namespace

// Every colour of the first section in a known space, and the file ending
// with it or going on with a version 2 section.
bool claims_aco(const Source& source) {
    const std::string_view bytes = source.bytes;
    if (!is_aco_version(bytes, 0)) return false;
    const std::uint32_t version = big_endian(bytes, 0);
    std::size_t at = 4;
    for (std::uint32_t c = 0; c < big_endian(bytes, 2); ++c) {
        // `at` never passes the end: it starts after a header known to be there, and
        // next_aco_colour returns nothing beyond the last byte. The subtraction therefore cannot
        // wrap round. A colour with fewer than ten bytes left ends the claim in either version.
        if (bytes.size() - at < k_aco_colour || !colour_space(big_endian(bytes, at))) return false;
        const std::optional<std::size_t> next = next_aco_colour(bytes, at, version);
        // A version 2 file cut short is still swatches, but not one of an
        // Adobe colour table's sizes: a table whose first colour is 0, 1 or
        // 2 in red and green begins as such a file does.
        if (!next) return version == 2 && bytes.size() != 768 && bytes.size() != 772;
        at = *next;
    }
    // Bytes left over are allowed only after a version 1 section, and only if the next word is the
    // version number 2. The second section itself is not examined until read_aco.
    return at == bytes.size() ||
           (version == 1 && bytes.size() - at >= 2 && big_endian(bytes, at) == 2);
}

Fault read_aco(const Source& source, SourcePalette& palette) {
    const std::string_view bytes = source.bytes;
    std::size_t at = 0;
    // Sections are read until the bytes run out, each moving `at` on by at least its four header
    // bytes. Only the first one fills the palette; later ones are still walked and checked, so a
    // fault in them refuses the file.
    for (bool first = true; at < bytes.size(); first = false) {
        if (!is_aco_version(bytes, at))
            return whole_file("the section at byte " + number_text(at) + " is not version 1 or 2");
        const std::uint32_t version = big_endian(bytes, at);
        const std::uint32_t count = big_endian(bytes, at + 2);
        at += 4;
        for (std::uint32_t c = 0; c < count; ++c) {
            const std::optional<std::size_t> next = next_aco_colour(bytes, at, version);
            if (!next)
                return whole_file("the file ends in colour " + number_text(c) + " of the version " +
                                  number_text(version) + " section, at byte " + number_text(at));
            const ColourSpace* space = colour_space(big_endian(bytes, at));
            // claims_aco takes any listed space, so a CMYK file gets as far as this and is refused
            // with the name of its space.
            if (space == nullptr || space->id != 0)
                return whole_file("colour " + number_text(c) + " is " +
                                  (space ? std::string(space->name) : "in an unknown space") +
                                  ": only RGB colours are read");
            // The space fills the word at `at`, so red, green and blue are at 2, 4 and 6 bytes
            // after it; the fourth value is not used. They are fractions of 65535. Colours past
            // the palette's size are checked like the rest but not stored.
            if (first)
                for (std::size_t k = 0; k < 3; ++k)
                    if (c < k_colours)
                        palette.colours[c].components[k] =
                            base::fraction_component(big_endian(bytes, at + 2 + 2 * k), 65535);
            at = *next;
        }
    }
    return std::nullopt;
}

}  // namespace fade
