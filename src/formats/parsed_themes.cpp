// The theme files written in a general language, each read by that
// language's parser, so every valid file reads (comments in JSON, inline
// tables in TOML, any quoting in YAML); a file the parser refuses is a
// fault at the parser's own line.
#include <plist/plist.h>
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fade/script_reader.h"
#include "formats/parser_guard.h"
#include "formats/theme_formats.h"

namespace fade {

namespace {

using namespace format_reading;
using Json = nlohmann::json;

// The first character that is not a blank or a line end, or NUL.
char first_character(std::string_view text) {
    // The index belongs to what text_of returns, so the character is taken from that same view and
    // not from `text`. NUL for a blank text matches none of the openings the callers compare with.
    const std::size_t at = text_of(text).find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? '\0' : text_of(text)[at];
}

// The claims_ functions look at lines and bytes and run no parser, so a broken file can still be
// claimed and its fault then reported by the reader.
bool has_line_starting(const Source& source, std::string_view start) {
    return std::ranges::any_of(source.lines,
                               [&](const Line& line) { return line.text.starts_with(start); });
}

// A line "KEY = ..." (or "KEY=...") for one of the keys.
bool has_assignment(const Source& source, std::initializer_list<std::string_view> keys) {
    return std::ranges::any_of(source.lines, [&](const Line& line) {
        // What follows the key must be the equals sign, apart from blanks: with the key "ansi",
        // the line "ansi_x = 1" leaves "_x = 1" and does not count.
        return std::ranges::any_of(keys, [&](std::string_view key) {
            return line.text.starts_with(key) &&
                   without_spacing(line.text.substr(key.size())).starts_with('=');
        });
    });
}

// A colour from a value the parser gave as text, or the fault at `line`.
Fault text_colour(std::int64_t line, std::string_view where, const std::optional<std::string>& text,
                  std::size_t index, SourcePalette& palette) {
    // Two failures end here, told apart in the message: a value that is no text at all, such as a
    // number or a list, and a text that is no colour. The palette is changed only when neither
    // occurs.
    const std::optional<base::Colour> rgb = text ? theme_colour(*text) : std::nullopt;
    if (!rgb)
        return fault_at_line(line,
                             std::string(where) + ": " +
                                 (text ? not_a_colour(*text) : "not a text such as \"#rrggbb\""));
    set_colour(palette, index, *rgb);
    return std::nullopt;
}

// TOML: Alacritty's [colors.normal] and [colors.bright] of colour names,
// WezTerm's [colors] with the lists ansi and brights.

std::optional<toml::table> toml_of(const Source& source, Fault& fault) {
    try {
        // An empty result means `fault` has been set, so callers test the result and return the
        // fault.
        return toml::parse(toml_text_for_parser(text_of(source.bytes)));
    } catch (...) {
        // parser_fault is given the bytes but not the exception, so the call belongs inside the
        // handler, where the exception in flight can still be had.
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

// toml++ counts lines from 1, so the number is used as it is; the yaml-cpp overload below has to
// add 1.
std::int64_t line_of(const toml::node& node) {
    return static_cast<std::int64_t>(node.source().begin.line);
}

// Empty for any node that is not a string: a bare 112233 is an integer in TOML and is not turned
// into text.
std::optional<std::string> toml_text(const toml::node& node) {
    return node.value<std::string>();
}

// Reads one group of eight into the palette from `first` on, 0 for normal and 8 for bright, so the
// name at 3 in the bright group lands on 8 + 3 = 11.
Fault alacritty_group(const toml::node* group, std::string_view name, std::size_t first,
                      SourcePalette& palette) {
    // A group the file lacks is no fault here; the caller has made sure that at least one of the
    // two exists.
    if (group == nullptr) return std::nullopt;
    const toml::table* table = group->as_table();
    if (table == nullptr)
        return fault_at_line(line_of(*group), std::string(name) + " is not a table");
    for (std::size_t c = 0; c < k_colour_names.size(); ++c) {
        const toml::node* value = table->get(k_colour_names[c]);
        // A missing name leaves its colour unset and the rest are still read.
        if (value == nullptr) continue;
        const std::string where = std::string(name) + "." + std::string(k_colour_names[c]);
        if (Fault fault =
                text_colour(line_of(*value), where, toml_text(*value), first + c, palette))
            return fault;
    }
    return std::nullopt;
}

// A default colour at `path` in the document, where it is a colour.
void toml_default(const toml::table& document, std::string_view path, DefaultColour which,
                  SourcePalette& palette) {
    // A path that leads nowhere and a value that is no string both give an empty optional, so a
    // default colour never makes the file fail.
    if (const std::optional<std::string> text = document.at_path(path).value<std::string>())
        take_default(palette, which, *text);
}

}  // namespace

bool claims_alacritty_toml(const Source& source) {
    // [colors] alone proves nothing, because WezTerm uses that table too. It takes "normal" or
    // "bright" set beneath it, or one of the dotted spellings.
    return has_line_starting(source, "[colors.normal]") ||
           has_line_starting(source, "[colors.bright]") ||
           has_assignment(source, {"colors.normal", "colors.bright"}) ||
           (has_line_starting(source, "[colors]") && has_assignment(source, {"normal", "bright"}));
}

Fault read_alacritty_toml(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<toml::table> document = toml_of(source, fault);
    if (!document) return fault;
    // A view into `document`, so it must not outlive it. Indexing a view of something absent gives
    // another empty view, so a file with no [colors] falls into the check below without a test of
    // its own.
    const toml::node_view colours = (*document)["colors"];
    if (!colours["normal"] && !colours["bright"])
        return whole_file("no colors.normal or colors.bright table");
    // The normal group goes first and its fault ends the reading, so a file with faults in both
    // groups reports the normal one.
    if (Fault normal = alacritty_group(colours["normal"].node(), "colors.normal", 0, palette))
        return normal;
    toml_default(*document, "colors.primary.foreground", DefaultColour::foreground, palette);
    toml_default(*document, "colors.primary.background", DefaultColour::background, palette);
    toml_default(*document, "colors.cursor.cursor", DefaultColour::cursor, palette);
    return alacritty_group(colours["bright"].node(), "colors.bright", 8, palette);
}

namespace {

// The list counterpart of alacritty_group: position takes the place of a name, and `first` is 0
// for ansi and 8 for brights.
Fault wezterm_list(const toml::node* list, std::string_view name, std::size_t first,
                   SourcePalette& palette) {
    if (list == nullptr) return std::nullopt;
    const toml::array* entries = list->as_array();
    if (entries == nullptr)
        return fault_at_line(line_of(*list), std::string(name) + " is not a list");
    // More than eight must be refused before the loop: a ninth entry of ansi would land on 0 + 8,
    // the first bright colour, and a ninth of brights on 16, past the palette's end. A shorter
    // list is accepted and leaves the remaining colours unset.
    if (entries->size() > 8)
        return fault_at_line(line_of(*list), std::string(name) + " has " +
                                                 number_text(entries->size()) + " colours, not 8");
    for (std::size_t c = 0; c < entries->size(); ++c) {
        const toml::node& value = *entries->get(c);
        // The position in the message counts from 0, so the fourth entry is "colors.ansi[3]".
        const std::string where = std::string(name) + "[" + number_text(c) + "]";
        if (Fault fault = text_colour(line_of(value), where, toml_text(value), first + c, palette))
            return fault;
    }
    return std::nullopt;
}

}  // namespace

bool claims_wezterm(const Source& source) {
    // The table header and an assignment are both asked for, since "ansi = ..." might stand in
    // some other table; the dotted spelling names the table itself and is enough alone.
    return (has_line_starting(source, "[colors]") && has_assignment(source, {"ansi", "brights"})) ||
           has_assignment(source, {"colors.ansi", "colors.brights"});
}

Fault read_wezterm(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<toml::table> document = toml_of(source, fault);
    if (!document) return fault;
    const toml::node_view colours = (*document)["colors"];
    // Either list will do. Without this check a TOML file with neither would be read with no fault
    // and no colours.
    if (!colours["ansi"] && !colours["brights"])
        return whole_file("no colors.ansi or colors.brights list");
    if (Fault ansi = wezterm_list(colours["ansi"].node(), "colors.ansi", 0, palette)) return ansi;
    toml_default(*document, "colors.foreground", DefaultColour::foreground, palette);
    toml_default(*document, "colors.background", DefaultColour::background, palette);
    toml_default(*document, "colors.cursor_bg", DefaultColour::cursor, palette);
    return wezterm_list(colours["brights"].node(), "colors.brights", 8, palette);
}

// YAML (and JSON where a file is one): the parser's document, or the fault
// at its line.
namespace {

std::optional<YAML::Node> yaml_of(const Source& source, Fault& fault) {
    try {
        // Load takes a std::string, hence the copy, and reads the first document of a stream that
        // holds several.
        return YAML::Load(std::string(text_of(source.bytes)));
    } catch (...) {
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

std::int64_t line_of(const YAML::Node& node) {
    // yaml-cpp counts lines from 0, so 1 is added. A node without a position gives 0, the same
    // value Entry uses for an unknown line.
    return node.Mark().is_null() ? 0 : node.Mark().line + 1;
}

std::optional<std::string> yaml_text(const YAML::Node& node) {
    // A scalar keeps its spelling, so an unquoted 000000 arrives as those six digits and not as
    // the number 0. A key without a value is null, not a scalar, and gives no text.
    if (!node.IsScalar()) return std::nullopt;
    return node.Scalar();
}

// Works as toml_of and yaml_of do: an empty result means the fault is set. This Json type keeps an
// object's keys sorted, so loops over its items run in key order and not in the file's.
std::optional<Json> json_of(const Source& source, Fault& fault) {
    try {
        return json_document(text_of(source.bytes));
    } catch (...) {
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

std::optional<std::string> json_text(const Json& value) {
    // The type is tested first because get<std::string>() throws on any other kind of value.
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// The "name" of a scheme or theme object, or "".
std::string scheme_name(const Json& scheme) {
    const auto name = scheme.find("name");
    return name != scheme.end() && name->is_string() ? name->get<std::string>() : std::string();
}

// Keeps the order and the length of `schemes`, an unnamed one giving "", so that the index
// choose_scheme finds among the names also fits the list of pointers.
std::vector<std::string> names_of(const std::vector<const Json*>& schemes) {
    std::vector<std::string> names;
    for (const Json* scheme : schemes) names.push_back(scheme_name(*scheme));
    return names;
}

// The default colours of a JSON object's "foreground", "background" and
// "cursor", where it has them; one spelt otherwise is left unset.
constexpr std::array k_json_defaults{DefaultKey{"foreground", DefaultColour::foreground},
                                     DefaultKey{"background", DefaultColour::background},
                                     DefaultKey{"cursor", DefaultColour::cursor}};

void json_defaults(const Json& object, SourcePalette& palette) {
    // A value that is no text is passed over, so an odd "cursor" costs the file nothing but that
    // colour.
    for (const auto& [key, value] : object.items())
        if (const std::optional<std::string> text = json_text(value))
            take_named_default(k_json_defaults, key, *text, palette);
}

// A mapping of keys to colours in YAML or JSON: its keys, each with its
// value as text (none when it is not one) and its line (0 in JSON, whose
// parser gives none for a value).
struct Entry {
    std::string key;
    std::optional<std::string> text;
    std::int64_t line = 0;
};

// The top-level mapping of a YAML or JSON document, or the one under
// `nested` where the document keeps its colours there.
std::optional<std::vector<Entry>> mapping_of(const Source& source, std::string_view nested,
                                             Fault& fault) {
    std::vector<Entry> entries;
    // The first character decides the language. Both branches yield the same entries, so the
    // callers need not know which one was read.
    if (first_character(source.bytes) == '{') {
        std::optional<Json> document = json_of(source, fault);
        if (!document) return std::nullopt;
        if (!document->is_object()) {
            fault = whole_file("the document is not an object of keys");
            return std::nullopt;
        }
        // A pointer avoids copying the object; `document` lives until the entries have been
        // filled.
        const Json* mapping = &*document;
        // If `nested` is missing or is not an object, the keys are taken from the top level, which
        // is how one call serves both layouts of base16.
        if (!nested.empty() && document->contains(nested) && (*document)[nested].is_object())
            mapping = &(*document)[nested];
        for (const auto& [key, value] : mapping->items())
            entries.push_back({key, json_text(value)});
        return entries;
    }
    std::optional<YAML::Node> document = yaml_of(source, fault);
    if (!document) return std::nullopt;
    if (!document->IsMap()) {
        fault = whole_file("the document is not a mapping of keys");
        return std::nullopt;
    }
    YAML::Node mapping = *document;
    // In yaml-cpp an assignment makes the left node refer to the right one, and `mapping` shares
    // its node with *document. From here on *document is no longer to be read as the top mapping.
    if (!nested.empty() && (*document)[std::string(nested)].IsMap())
        mapping = (*document)[std::string(nested)];
    for (const auto& pair : mapping) {
        // YAML allows a list or a mapping as a key; such a one has no text to compare and cannot
        // name a colour.
        if (!pair.first.IsScalar()) continue;
        // The key's line: an empty value's mark lies where the next token is.
        entries.push_back({pair.first.Scalar(), yaml_text(pair.second), line_of(pair.first)});
    }
    return entries;
}

// A line that sets a key: "KEY:" or "\"KEY\":", or "'KEY':".
bool sets_key(std::string_view text, std::string_view key) {
    // A quote in front must have its match right after the key. For "normal": the opening quote is
    // dropped, then the key and the closing quote are checked.
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
        const char quote = text.front();
        text.remove_prefix(1);
        if (!text.starts_with(key) || !text.substr(key.size()).starts_with(quote)) return false;
        // Dropping one more character makes up for the closing quote, so that the cut by
        // key.size() below lands behind it: normal": becomes ormal": and six characters on is the
        // colon.
        text.remove_prefix(1);
    } else if (!text.starts_with(key)) {
        return false;
    }
    // Requiring the colon next keeps a longer key out: "normal_x:" leaves "_x:" after "normal".
    return without_spacing(text.substr(key.size())).starts_with(':');
}

bool any_line_sets(const Source& source, std::string_view key) {
    return std::ranges::any_of(source.lines,
                               [&](const Line& line) { return sets_key(line.text, key); });
}

}  // namespace

// base16: base00..base0F ("7cafc2", with or without "#"), at the top or
// under palette:. The 16 terminal colours take these keys, in ANSI order.
namespace {

std::optional<std::size_t> base16_key(std::string_view key) {
    // The length is tested first, which makes key[5] valid. "base0D" gives 13; "base0G" and
    // "base10" give nothing.
    if (key.size() != 6 || !key.starts_with("base0") || hex_digit(key[5]) < 0) return std::nullopt;
    return static_cast<std::size_t>(hex_digit(key[5]));
}

// "base0D: ...", the key quoted or not.
bool sets_base16_key(std::string_view text) {
    const std::size_t colon = text.find(':');
    // A commented-out key does not count, so a file that merely mentions base00 behind a # is not
    // claimed by this line.
    if (text.empty() || text.front() == '#' || colon == std::string_view::npos) return false;
    std::string_view key = without_spacing(text.substr(0, colon));
    // The length test keeps a lone quote out: it is both the first and the last character, and 1 -
    // 2 would wrap.
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
        key = key.substr(1, key.size() - 2);
    return base16_key(key).has_value();
}

}  // namespace

bool claims_base16(const Source& source) {
    // The line test misses JSON written on one line, where the text before the first colon begins
    // with the brace; the search for "\"base0" catches that.
    return std::ranges::any_of(source.lines,
                               [](const Line& line) { return sets_base16_key(line.text); }) ||
           (first_character(source.bytes) == '{' &&
            source.bytes.find("\"base0") != std::string_view::npos);
}

Fault read_base16(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<std::vector<Entry>> entries = mapping_of(source, "palette", fault);
    if (!entries) return fault;
    // The colours are gathered by key first, since one key may serve two terminal colours and keys
    // may come in any order. The loop at the end deals them out.
    std::array<std::optional<Rgb8>, k_colours> keys{};
    for (const Entry& entry : *entries) {
        const std::optional<std::size_t> key = base16_key(entry.key);
        if (!key) continue;
        // A view of the entry's text, empty when there is none; the missing text gets its own
        // message just below, before the length is judged.
        std::string_view colour = entry.text ? std::string_view(*entry.text) : std::string_view();
        if (colour.starts_with('#')) colour.remove_prefix(1);
        // An unquoted "base00: #181818" arrives here: YAML takes the # as the start of a comment,
        // so the key has no value. That is common enough for the message to say what to do.
        if (!entry.text)
            return fault_at_line(entry.line, entry.key +
                                                 " has no colour (in YAML a # begins a comment: "
                                                 "quote the colour)");
        // The # is gone by now, so "#7cafc2" and "7cafc2" both pass, while the short "#7cf" is
        // refused. The message quotes the text as the file has it.
        if (colour.size() != 6 || !all_hex(colour))
            return fault_at_line(entry.line, entry.key + ": " + fade::quoted(*entry.text) +
                                                 " is not a colour of 6 hex digits");
        keys[*key] = unpacked(hex_value(colour));
    }
    // A key the file lacks leaves its terminal colours unread, so they are
    // counted as missing.
    for (std::size_t c = 0; c < k_colours; ++c)
        if (keys[k_base16_terminal[c]]) set_colour(palette, c, *keys[k_base16_terminal[c]]);
    return std::nullopt;
}

// Gogh: color_01..color_16, ANSI order from 1, in YAML or JSON; foreground,
// background and cursor are its default colours.
namespace {

constexpr std::array k_named_defaults{DefaultKey{"foreground", DefaultColour::foreground},
                                      DefaultKey{"background", DefaultColour::background},
                                      DefaultKey{"cursor", DefaultColour::cursor}};

std::optional<std::size_t> gogh_key(std::string_view key) {
    // The length of 8 makes key[6] and key[7] valid, and the digits are checked before they are
    // used as numbers.
    if (key.size() != 8 || !key.starts_with("color_") || !is_digit(key[6]) || !is_digit(key[7]))
        return std::nullopt;
    const std::size_t number = static_cast<std::size_t>((key[6] - '0') * 10 + (key[7] - '0'));
    // "color_01" gives 0 and "color_16" gives 15. "color_00" and "color_17" are refused here, as
    // the first would wrap below 0 and the second would pass the palette's end.
    if (number < 1 || number > k_colours) return std::nullopt;
    return number - 1;
}

// Gogh's list of themes (themes.json): a JSON list of theme objects, each
// a scheme known by its "name".
Fault read_gogh_list(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<Json> document = json_of(source, fault);
    if (!document) return fault;
    // Pointers into `document`, which is const and outlives them, so no theme is copied.
    std::vector<const Json*> themes;
    // Entries without a single color_NN key are left out before the choice, so the index counts
    // themes and not places in the list.
    for (const Json& entry : *document)
        if (entry.is_object() && std::ranges::any_of(entry.items(), [](const auto& item) {
                return gogh_key(item.key()).has_value();
            }))
            themes.push_back(&entry);
    if (themes.empty()) return whole_file("no theme of color_01 to color_16 in the list");
    std::size_t index = 0;
    // With several themes the choice is made by name in choose_scheme, which either sets `index`
    // or returns the fault that ends the reading.
    if (Fault refused = choose_scheme(source, names_of(themes), index)) return refused;
    const std::string where = "theme " + fade::quoted(scheme_name(*themes[index])) + ", ";
    for (const auto& [key, value] : themes[index]->items())
        if (const std::optional<std::size_t> colour = gogh_key(key))
            if (Fault wrong = text_colour(0, where + key, json_text(value), *colour, palette))
                return wrong;
    json_defaults(*themes[index], palette);
    return std::nullopt;
}

}  // namespace

bool claims_gogh(const Source& source) {
    const char first = first_character(source.bytes);
    // The first test finds the key at the start of a line, the second finds it anywhere in a JSON
    // text, also when the file is one long line. The opening character keeps that search off other
    // files that mention the key.
    return any_line_sets(source, "color_01") ||
           ((first == '{' || first == '[') &&
            source.bytes.find("\"color_01\"") != std::string_view::npos);
}

Fault read_gogh(const Source& source, SourcePalette& palette) {
    // A list of themes needs a choice first and cannot go through mapping_of, which expects a
    // single mapping.
    if (first_character(source.bytes) == '[') return read_gogh_list(source, palette);
    Fault fault;
    const std::optional<std::vector<Entry>> entries = mapping_of(source, {}, fault);
    if (!entries) return fault;
    for (const Entry& entry : *entries) {
        // A colour key with a bad value is a fault, unlike a bad default colour. Keys that are
        // neither, such as "name", go to the table of defaults.
        if (const std::optional<std::size_t> index = gogh_key(entry.key)) {
            if (Fault wrong = text_colour(entry.line, entry.key, entry.text, *index, palette))
                return wrong;
        } else if (entry.text) {
            take_named_default(k_named_defaults, entry.key, *entry.text, palette);
        }
    }
    return std::nullopt;
}

// Alacritty's older YAML: colors: normal: black: '0x...'.
namespace {

Fault alacritty_yaml_group(const YAML::Node& colours, std::string_view name, std::size_t first,
                           SourcePalette& palette) {
    // `colours` is const, and that matters: indexing a const node for a missing key gives an
    // invalid node that tests false, where a non-const one could add the key to the mapping.
    const YAML::Node group = colours[std::string(name)];
    if (!group) return std::nullopt;
    const std::string where = "colors." + std::string(name);
    // A group that is present but empty ("normal:" with nothing under it) counts as defined, gets
    // past the test above and is refused here, at its own line.
    if (!group.IsMap()) return fault_at_line(line_of(group), where + " is not a mapping");
    for (std::size_t c = 0; c < k_colour_names.size(); ++c) {
        const YAML::Node value = group[std::string(k_colour_names[c])];
        if (!value) continue;
        if (Fault fault = text_colour(line_of(value), where + "." + std::string(k_colour_names[c]),
                                      yaml_text(value), first + c, palette))
            return fault;
    }
    return std::nullopt;
}

}  // namespace

bool claims_alacritty_yaml(const Source& source) {
    const bool colours = std::ranges::any_of(
        source.lines, [](const Line& line) { return sets_key(line.text, "colors"); });
    // "colors" is too common a key to claim a file by, so one of the two group names must be set
    // as well.
    return colours && (any_line_sets(source, "normal") || any_line_sets(source, "bright"));
}

Fault read_alacritty_yaml(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<YAML::Node> document = yaml_of(source, fault);
    if (!document) return fault;
    // The root's type is tested first, so that "colors" is looked up in a mapping and not in a
    // list or a lone scalar.
    if (!document->IsMap() || !(*document)["colors"] || !(*document)["colors"].IsMap())
        return whole_file("no colors: mapping");
    const YAML::Node colours = (*document)["colors"];
    if (!colours["normal"] && !colours["bright"])
        return whole_file("no colors.normal or colors.bright");
    if (Fault normal = alacritty_yaml_group(colours, "normal", 0, palette)) return normal;
    // Each early return leaves the colour unset without a fault, whether the group, the key or the
    // text is what is missing.
    const auto yaml_default = [&](const char* group, const char* key, DefaultColour which) {
        const YAML::Node holder = colours[group];
        if (!holder || !holder.IsMap()) return;
        const YAML::Node value = holder[key];
        if (!value) return;
        if (const std::optional<std::string> text = yaml_text(value))
            take_default(palette, which, *text);
    };
    yaml_default("primary", "foreground", DefaultColour::foreground);
    yaml_default("primary", "background", DefaultColour::background);
    yaml_default("cursor", "cursor", DefaultColour::cursor);
    return alacritty_yaml_group(colours, "bright", 8, palette);
}

// Windows Terminal: a scheme of black..brightWhite ("purple" for magenta),
// a list of them, or settings.json with its comments and a "schemes" list.
namespace {

bool is_scheme(const Json& value) {
    // One known colour name is enough, so an incomplete scheme is still recognised. The object
    // test comes first because a list or a text has no keys.
    return value.is_object() &&
           std::ranges::any_of(k_windows_terminal_keys,
                               [&](std::string_view key) { return value.contains(key); });
}

constexpr std::array k_windows_terminal_defaults{
    DefaultKey{"foreground", DefaultColour::foreground},
    DefaultKey{"background", DefaultColour::background},
    DefaultKey{"cursorColor", DefaultColour::cursor}};

// Reduces the three layouts to one list: a settings file is entered by its "schemes", a lone
// scheme becomes a list of one, and a list is filtered. The pointers lead into `document`, which
// must outlive them.
std::vector<const Json*> schemes_of(const Json& document) {
    std::vector<const Json*> schemes;
    const Json* list = &document;
    if (document.is_object() && document.contains("schemes")) list = &document["schemes"];
    if (is_scheme(*list)) return {list};
    // Whatever is neither a scheme nor a list, such as a settings object without either, gives an
    // empty result, which the caller turns into a fault.
    if (!list->is_array()) return schemes;
    for (const Json& entry : *list)
        if (is_scheme(entry)) schemes.push_back(&entry);
    return schemes;
}

}  // namespace

bool claims_windows_terminal(const Source& source) {
    const char first = first_character(source.bytes);
    // The slash lets in a settings file that begins with a comment, before its opening brace.
    if (first != '{' && first != '[' && first != '/') return false;
    return std::ranges::any_of(
        std::array<std::string_view, 3>{"\"brightWhite\"", "\"purple\"", "\"schemes\""},
        [&](std::string_view key) { return source.bytes.find(key) != std::string_view::npos; });
}

Fault read_windows_terminal(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<Json> document = json_of(source, fault);
    if (!document) return fault;
    const std::vector<const Json*> schemes = schemes_of(*document);
    if (schemes.empty()) return whole_file("no colour scheme in the file");
    std::size_t index = 0;
    // The index refers to the filtered list, the same one the names were taken from, so it can be
    // used on `schemes` as it is.
    if (Fault refused = choose_scheme(source, names_of(schemes), index)) return refused;
    const Json* chosen = schemes[index];
    const std::string name = scheme_name(*chosen);
    // Goes through the known keys and not through the object's, so a fault names the lowest
    // terminal colour that is wrong, and unknown keys are not looked at.
    for (std::size_t c = 0; c < k_colours; ++c) {
        const auto value = chosen->find(k_windows_terminal_keys[c]);
        if (value == chosen->end()) continue;
        // For a scheme named Dusk the fault begins: scheme, the quoted name, then the key. An
        // unnamed one shows the key alone.
        const std::string where =
            (name.empty() ? std::string() : "scheme " + fade::quoted(name) + ", ") +
            std::string(k_windows_terminal_keys[c]);
        if (Fault wrong = text_colour(0, where, json_text(*value), c, palette)) return wrong;
    }
    // A default colour that is present but no text is skipped, while a palette colour of that kind
    // is a fault above.
    for (const DefaultKey& key : k_windows_terminal_defaults)
        if (const auto value = chosen->find(key.key); value != chosen->end())
            if (const std::optional<std::string> text = json_text(*value))
                take_default(palette, key.colour, *text);
    return std::nullopt;
}

// iTerm2: a property list, XML or binary, whose dict holds "Ansi 0
// Color".."Ansi 15 Color", each a dict of "Red Component", "Green
// Component" and "Blue Component", reals from 0 to 1 (beside them "Alpha
// Component" and "Color Space", which a palette has no use for). libplist
// reads both forms into one tree; it tells no position in a broken XML
// file, so pugixml, which does, checks the XML first.
namespace {

constexpr std::string_view k_binary_plist = "bplist00";

// A plist tree, freed with it.
struct PlistTree {
    plist_t root = nullptr;
    PlistTree() = default;
    // No copies: each would call plist_free on the same root, and the tree would be freed twice.
    PlistTree(const PlistTree&) = delete;
    PlistTree& operator=(const PlistTree&) = delete;
    ~PlistTree() { plist_free(root); }
};

constexpr std::array k_iterm2_defaults{DefaultKey{"Foreground Color", DefaultColour::foreground},
                                       DefaultKey{"Background Color", DefaultColour::background},
                                       DefaultKey{"Cursor Color", DefaultColour::cursor}};

// The entry of "Ansi N Color", N of 0 to 15.
std::optional<std::size_t> iterm2_entry(std::string_view key) {
    if (!key.starts_with("Ansi ") || !key.ends_with(" Color")) return std::nullopt;
    // 11 is 5 for "Ansi " and 6 for " Color": "Ansi 12 Color" has 13 characters, so the 2 after
    // the prefix, "12", are what is left. The limit of 15 keeps the result inside the palette.
    return plain_number(key.substr(5, key.size() - 11), k_colours - 1);
}

// An integer is taken as well as a real, since a component of exactly 0 or 1 may be stored as one.
// Every other type gives nothing.
std::optional<double> plist_number(plist_t node) {
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    if (plist_get_node_type(node) == PLIST_UINT) {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<double>(value);
    }
    return std::nullopt;
}

Fault iterm2_colour(const std::string& key, plist_t dict, base::Colour& colour) {
    if (plist_get_node_type(dict) != PLIST_DICT) return whole_file(key + " is not a dict");
    for (std::size_t k = 0; k < 3; ++k) {
        const plist_t component =
            plist_dict_get_item(dict, std::string(k_iterm2_components[k]).c_str());
        // An absent component keeps what `colour` held before, and the remaining ones are still
        // read.
        if (component == nullptr) continue;
        const std::optional<double> value = plist_number(component);
        // Written as a negated range so that NaN is refused too: it fails both comparisons,
        // whereas testing for below 0 or above 1 would let it through.
        if (!value || !(*value >= 0 && *value <= 1))
            return whole_file(key + ", " + std::string(k_iterm2_components[k]) +
                              ": not a real from 0 to 1");
        colour.components[k] = base::real_component(*value);
    }
    return std::nullopt;
}

// The dict's keys and values, in the file's order.
std::vector<std::pair<std::string, plist_t>> dict_items(plist_t dict) {
    // The keys are copied into strings, but the values still belong to the tree: they are valid
    // while it lives and must not be freed by the caller.
    std::vector<std::pair<std::string, plist_t>> items;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dict, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iterator, &key, &value);
        // The iteration signals its end by leaving the key null, which is why it is set to null
        // before each call.
        if (key == nullptr) break;
        items.emplace_back(key, value);
        // libplist allocates each key for the caller, so it is freed once the string has its copy;
        // the iterator is freed the same way after the loop.
        std::free(key);
    }
    std::free(iterator);
    return items;
}

// libplist reads a <real> or <integer> that is no number as 0; pugixml,
// which keeps where each element is, finds the first such one.
Fault xml_number_fault(std::string_view text, const pugi::xml_document& document) {
    // find_node goes through the tree in document order, so the fault is the first in the file.
    // Blanks around a number are allowed.
    const pugi::xml_node wrong = document.find_node([](const pugi::xml_node& node) {
        const std::string_view kind = node.name();
        if (kind != "real" && kind != "integer") return false;
        const std::string_view value = without_spacing(node.child_value());
        double number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        // Both conditions are needed: an empty element gives an error, while "0.5x" is read
        // without one but stops before the end.
        return error != std::errc() || end != value.data() + value.size();
    });
    if (!wrong) return std::nullopt;
    // The offset counts in the buffer the document was loaded from, so `text` must be that same
    // buffer for the line to be right. A negative offset means pugixml has no position, and the
    // line is then 0.
    const std::ptrdiff_t offset = wrong.offset_debug();
    return fault_at_line(offset < 0 ? 0 : line_of_offset(text, static_cast<std::size_t>(offset)),
                         fade::quoted(without_spacing(wrong.child_value())) + " is not a number");
}

}  // namespace

bool claims_iterm2(const Source& source) {
    // The binary form is told by its first bytes alone; XML needs the root's name too, since many
    // other files begin with "<".
    return source.bytes.starts_with(k_binary_plist) ||
           (first_character(source.bytes) == '<' &&
            source.bytes.find("<plist") != std::string_view::npos);
}

Fault read_iterm2(const Source& source, SourcePalette& palette) {
    // Only XML goes through text_of: a binary plist is no text, and the offsets inside it count
    // from its raw first byte.
    const std::string_view text =
        source.bytes.starts_with(k_binary_plist) ? source.bytes : text_of(source.bytes);
    if (!text.starts_with(k_binary_plist)) {
        // This tree serves the check and is dropped after it; the colours themselves come from
        // libplist below, for both forms.
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
        if (!parsed)
            return fault_at_line(line_of_offset(text, static_cast<std::size_t>(parsed.offset)),
                                 parsed.description());
        // Has to run before libplist, in whose tree a broken number can no longer be told from a
        // true 0.
        if (Fault fault = xml_number_fault(text, document)) return fault;
    }
    // Comes ahead of plist_from_memory, so the binary file is looked at before libplist builds
    // anything from it.
    if (text.starts_with(k_binary_plist)) bound_binary_plist(text);
    PlistTree tree;
    plist_from_memory(text.data(), static_cast<std::uint32_t>(text.size()), &tree.root);
    // The root is what tells success here, not the return value: it starts as null and stays so
    // when nothing could be read.
    if (tree.root == nullptr) return whole_file("not a property list libplist reads");
    if (plist_get_node_type(tree.root) != PLIST_DICT) return whole_file("no dict in the plist");
    // One "Ansi N Color" is enough to set it. Without it, any property list with a dict at the top
    // would pass as a theme.
    bool found = false;
    for (const auto& [key, value] : dict_items(tree.root)) {
        const std::optional<std::size_t> entry = iterm2_entry(key);
        if (!entry) {
            // A default colour that breaks the rule is left unset, not refused.
            const auto named = std::ranges::find(k_iterm2_defaults, key, &DefaultKey::key);
            // Read into a local first, because iterm2_colour may have set one component before it
            // meets a bad one; the palette gets the colour whole or not at all.
            base::Colour colour;
            if (named != k_iterm2_defaults.end() && !iterm2_colour(key, value, colour))
                default_colour(palette, named->colour) = colour;
            continue;
        }
        found = true;
        if (Fault fault = iterm2_colour(key, value, palette.colours[*entry])) return fault;
    }
    if (!found) return whole_file("no \"Ansi 0 Color\" to \"Ansi 15 Color\" in the plist");
    return std::nullopt;
}

// pywal's colors.json: "colors" of "color0".."color15" in ANSI order, and
// "special" with the default colours; "wallpaper" and "alpha" are no colours.
namespace {

std::optional<std::size_t> pywal_key(std::string_view key) {
    // "color0" to "color15" give 0 to 15: the prefix has 5 characters, and a number above 15 is
    // refused by the limit.
    if (!key.starts_with("color")) return std::nullopt;
    return plain_number(key.substr(5), k_colours - 1);
}

}  // namespace

bool claims_pywal(const Source& source) {
    // Both keys are asked for because "colors" alone is common in JSON files; they may stand
    // anywhere in the text, so a file on one line is found too.
    return first_character(source.bytes) == '{' &&
           source.bytes.find("\"special\"") != std::string_view::npos &&
           source.bytes.find("\"colors\"") != std::string_view::npos;
}

Fault read_pywal(const Source& source, SourcePalette& palette) {
    Fault fault;
    const std::optional<Json> document = json_of(source, fault);
    if (!document) return fault;
    if (!document->is_object() || !document->contains("colors") ||
        !(*document)["colors"].is_object())
        return whole_file("no \"colors\" object");
    // The keys come sorted as text, "color10" before "color2". Each carries its own index, so that
    // affects nothing but which of several faults is reported.
    for (const auto& [key, value] : (*document)["colors"].items())
        if (const std::optional<std::size_t> entry = pywal_key(key))
            if (Fault wrong = text_colour(0, "colors." + key, json_text(value), *entry, palette))
                return wrong;
    // "special" may be missing or be something other than an object; the palette is then read
    // without default colours.
    if (const auto special = document->find("special");
        special != document->end() && special->is_object())
        json_defaults(*special, palette);
    return std::nullopt;
}

// A file that begins in JSON, XML, YAML or TOML though no format claims it:
// the fault of its parser, if it breaks the language.
namespace {

bool begins_as_json(std::string_view text) {
    const std::size_t at = text.find_first_not_of(" \t\r\n");
    // A blank text is no JSON here, so an empty file does not get a parser's complaint.
    if (at == std::string_view::npos) return false;
    if (text[at] == '{') return true;
    // "[colors]" begins an ini or TOML group, "[{", "[\"" or "[1" a JSON list.
    if (text[at] != '[') return false;
    // The next character after the bracket settles it, even across a line end: "[colors]" gives a
    // c and is no JSON, "[ {" gives a brace and is. A bracket with nothing after it is sent to the
    // JSON parser.
    const std::size_t next = text.find_first_not_of(" \t\r\n", at + 1);
    return next == std::string_view::npos ||
           std::string_view("{[\"]-0123456789").find(text[next]) != std::string_view::npos;
}

// A dotted table ("[colors.normal]") or an array of tables ("[[x]]") as
// the first line that says something: TOML's own, which no ini file has.
bool begins_as_toml(const Source& source) {
    const Line* line = first_content_line(source, "#");
    if (line == nullptr || !line->text.starts_with('[')) return false;
    // The dot is looked for inside the brackets only: "[main] # 1.2" is cut to "[main" and has
    // none, while "[colors.normal]" is cut to "[colors.normal" and has one.
    const std::string_view header = line->text.substr(0, line->text.find(']'));
    return line->text.starts_with("[[") || header.find('.') != std::string_view::npos;
}

}  // namespace

Fault syntax_fault(const Source& source) {
    const std::string_view text = text_of(source.bytes);
    // Stays empty when the text parses or when its language is not recognised, so an empty result
    // does not say that the file is a theme.
    Fault fault;
    if (begins_as_json(text)) {
        // The parsed document is thrown away here and in the YAML and TOML branches; the call is
        // made for the fault it may leave behind.
        json_of(source, fault);
    } else if (first_character(text) == '<') {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
        if (!parsed)
            fault = fault_at_line(line_of_offset(text, static_cast<std::size_t>(parsed.offset)),
                                  parsed.description());
    } else if (!source.lines.empty() && (source.lines.front().text == "---" ||
                                         source.lines.front().text.starts_with("%YAML"))) {
        yaml_of(source, fault);
    } else if (begins_as_toml(source)) {
        toml_of(source, fault);
    }
    return fault;
}

}  // namespace fade
