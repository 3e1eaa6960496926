// The theme files written in a general language, each read by that
// language's parser, so every valid file reads (comments in JSON, inline
// tables in TOML, any quoting in YAML); a file the parser refuses is a
// fault at the parser's own line.
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fade/parser_guard.h"
#include "fade/script_reader.h"
#include "fade/theme_formats.h"

namespace fade {

namespace {

using namespace format_reading;
using Json = nlohmann::json;

// The first character that is not a blank or a line end, or NUL.
char first_character(std::string_view text) {
    // The position is found in text_of's view and has to be used on that same view. NUL for blank
    // text matches none of the brackets that the claims and mapping_of compare with.
    const std::size_t at = text_of(text).find_first_not_of(" \t\r\n");
    return at == std::string_view::npos ? '\0' : text_of(text)[at];
}

// Only the start of a line is compared, so a table header followed by a comment still counts,
// while "[ colors ]" with inner blanks does not.
bool has_line_starting(const Source& source, std::string_view start) {
    return std::ranges::any_of(source.lines,
                               [&](const Line& line) { return line.text.starts_with(start); });
}

// A line "KEY = ..." (or "KEY=...") for one of the keys.
bool has_assignment(const Source& source, std::initializer_list<std::string_view> keys) {
    return std::ranges::any_of(source.lines, [&](const Line& line) {
        return std::ranges::any_of(keys, [&](std::string_view key) {
            // What follows the key must be "=" once spacing is gone, so "normal = {" counts for
            // the key normal but "normal_x = 1" does not: its rest begins with "_".
            return line.text.starts_with(key) &&
                   without_spacing(line.text.substr(key.size())).starts_with('=');
        });
    });
}

// A colour from a value the parser gave as text, or the fault at `line`.
Fault text_colour(std::int64_t line, std::string_view where, const std::optional<std::string>& text,
                  std::size_t index, Palette& palette) {
    // No text and a text that is no colour both end as an empty rgb; the message below tells them
    // apart. The palette is touched only after this test, so a faulty value leaves its colour as
    // it was.
    const std::optional<Rgb8> rgb = text ? theme_colour(*text) : std::nullopt;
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
        return toml::parse(toml_text_for_parser(text_of(source.bytes)));
    } catch (...) {
        // parser_fault is handed only the file's bytes, so what the parser objected to can reach
        // it only as the exception being handled: the call has to stay inside the handler.
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

std::int64_t line_of(const toml::node& node) {
    return static_cast<std::int64_t>(node.source().begin.line);
}

std::optional<std::string> toml_text(const toml::node& node) {
    // Gives nothing when the node is not a string, so black = 0 is reported as not a text instead
    // of being converted.
    return node.value<std::string>();
}

Fault alacritty_group(const toml::node* group, std::string_view name, std::size_t first,
                      Palette& palette) {
    // A missing table is no fault: the caller has checked that at least one of the two exists, and
    // the colours of the other keep the values they had.
    if (group == nullptr) return std::nullopt;
    const toml::table* table = group->as_table();
    if (table == nullptr)
        return fault_at_line(line_of(*group), std::string(name) + " is not a table");
    for (std::size_t c = 0; c < k_colour_names.size(); ++c) {
        const toml::node* value = table->get(k_colour_names[c]);
        // Themes may name only some of the colours; an absent one is left as it was.
        if (value == nullptr) continue;
        const std::string where = std::string(name) + "." + std::string(k_colour_names[c]);
        // The group's first index is added to the name's place: name 3 of colors.bright goes to 8
        // + 3 = 11.
        if (Fault fault =
                text_colour(line_of(*value), where, toml_text(*value), first + c, palette))
            return fault;
    }
    return std::nullopt;
}

}  // namespace

// The claim looks at lines and parses nothing, so a file with a syntax error is still claimed and
// then gets its fault from the parser. The last case is for inline tables, normal = {...} under
// [colors].
bool claims_alacritty_toml(const Source& source) {
    return has_line_starting(source, "[colors.normal]") ||
           has_line_starting(source, "[colors.bright]") ||
           has_assignment(source, {"colors.normal", "colors.bright"}) ||
           (has_line_starting(source, "[colors]") && has_assignment(source, {"normal", "bright"}));
}

Fault read_alacritty_toml(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<toml::table> document = toml_of(source, fault);
    if (!document) return fault;
    // Looking up a missing key gives an empty view, and a lookup in that gives another, so a file
    // without colors reaches the test below without an exception.
    const toml::node_view colours = (*document)["colors"];
    if (!colours["normal"] && !colours["bright"])
        return whole_file("no colors.normal or colors.bright table");
    // Normal fills 0-7 and bright 8-15. A fault in bright comes after normal has been stored, so
    // the palette may be partly filled when a fault is returned.
    if (Fault normal = alacritty_group(colours["normal"].node(), "colors.normal", 0, palette))
        return normal;
    return alacritty_group(colours["bright"].node(), "colors.bright", 8, palette);
}

namespace {

Fault wezterm_list(const toml::node* list, std::string_view name, std::size_t first,
                   Palette& palette) {
    if (list == nullptr) return std::nullopt;
    const toml::array* entries = list->as_array();
    if (entries == nullptr)
        return fault_at_line(line_of(*list), std::string(name) + " is not a list");
    // The limit keeps ansi out of the places of brights, and brights, which starts at 8, within
    // the 16 colours. A shorter list is accepted and leaves the rest as they were.
    if (entries->size() > 8)
        return fault_at_line(line_of(*list), std::string(name) + " has " +
                                                 number_text(entries->size()) + " colours, not 8");
    for (std::size_t c = 0; c < entries->size(); ++c) {
        const toml::node& value = *entries->get(c);
        // The message counts from 0 within the list: colors.brights[2] is the entry stored at
        // index 10.
        const std::string where = std::string(name) + "[" + number_text(c) + "]";
        if (Fault fault = text_colour(line_of(value), where, toml_text(value), first + c, palette))
            return fault;
    }
    return std::nullopt;
}

}  // namespace

// WezTerm and Alacritty share the [colors] header, so the header alone claims nothing; the keys
// ansi or brights have to appear as well.
bool claims_wezterm(const Source& source) {
    return (has_line_starting(source, "[colors]") && has_assignment(source, {"ansi", "brights"})) ||
           has_assignment(source, {"colors.ansi", "colors.brights"});
}

Fault read_wezterm(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<toml::table> document = toml_of(source, fault);
    if (!document) return fault;
    const toml::node_view colours = (*document)["colors"];
    if (!colours["ansi"] && !colours["brights"])
        return whole_file("no colors.ansi or colors.brights list");
    // node() is null for a list the file lacks, which wezterm_list takes as nothing to read; the
    // test above has made sure that not both are missing.
    if (Fault ansi = wezterm_list(colours["ansi"].node(), "colors.ansi", 0, palette)) return ansi;
    return wezterm_list(colours["brights"].node(), "colors.brights", 8, palette);
}

// YAML (and JSON where a file is one): the parser's document, or the fault
// at its line.
namespace {

std::optional<YAML::Node> yaml_of(const Source& source, Fault& fault) {
    try {
        // Load reads the first document of the file. An empty file raises no error but gives a
        // null node, which the callers refuse since it is not a map.
        return YAML::Load(std::string(text_of(source.bytes)));
    } catch (...) {
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

std::int64_t line_of(const YAML::Node& node) {
    // yaml-cpp counts lines from 0 and messages from 1. A node without a mark gives 0, the line
    // that stands for the whole file.
    return node.Mark().is_null() ? 0 : node.Mark().line + 1;
}

std::optional<std::string> yaml_text(const YAML::Node& node) {
    // The scalar's own characters are taken, without conversion to a number, so an unquoted 000000
    // keeps its six digits. An empty value is a null node, not a scalar, and gives nothing.
    if (!node.IsScalar()) return std::nullopt;
    return node.Scalar();
}

std::optional<Json> json_of(const Source& source, Fault& fault) {
    try {
        return json_document(text_of(source.bytes));
    } catch (...) {
        fault = parser_fault(source.bytes);
        return std::nullopt;
    }
}

std::optional<std::string> json_text(const Json& value) {
    // get would throw on another type, so a number or null is turned into "no text" here and
    // becomes a fault where the colour is needed.
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// A mapping of keys to colours in YAML or JSON: its keys, each with its
// value as text (none when it is not one) and its line (0 in JSON, whose
// parser gives none for a value).
struct Entry {
    std::string key;
    // Kept apart from an empty text, so that a reader can report a missing value in other words
    // than a malformed one.
    std::optional<std::string> text;
    std::int64_t line = 0;
};

// The top-level mapping of a YAML or JSON document, or the one under
// `nested` where the document keeps its colours there.
std::optional<std::vector<Entry>> mapping_of(const Source& source, std::string_view nested,
                                             Fault& fault) {
    std::vector<Entry> entries;
    // A leading brace sends the file to the JSON parser, even where YAML would take it as a
    // mapping in braces.
    if (first_character(source.bytes) == '{') {
        std::optional<Json> document = json_of(source, fault);
        if (!document) return std::nullopt;
        if (!document->is_object()) {
            fault = whole_file("the document is not an object of keys");
            return std::nullopt;
        }
        // Points into document, which outlives the loop; the entries copy their keys and texts, so
        // they stay valid after the return.
        const Json* mapping = &*document;
        // If the nested key is missing or holds something other than an object, the top level is
        // used, so both layouts of a scheme are read.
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
    // yaml-cpp nodes are handles on shared data, and assigning to mapping can change what document
    // sees too; document is therefore not used after this.
    if (!nested.empty() && (*document)[std::string(nested)].IsMap())
        mapping = (*document)[std::string(nested)];
    for (const auto& pair : mapping) {
        // YAML allows lists and maps as keys; those cannot name a colour, and they are skipped.
        if (!pair.first.IsScalar()) continue;
        // The key's line: an empty value's mark lies where the next token is.
        entries.push_back({pair.first.Scalar(), yaml_text(pair.second), line_of(pair.first)});
    }
    return entries;
}

// A line that sets a key: "KEY:" or "\"KEY\":", or "'KEY':".
bool sets_key(std::string_view text, std::string_view key) {
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
        const char quote = text.front();
        text.remove_prefix(1);
        // The closing quote must follow the key directly and be the same character as the opening
        // one.
        if (!text.starts_with(key) || !text.substr(key.size()).starts_with(quote)) return false;
        // The second character removed makes up for the closing quote. From "color_01": the first
        // removal leaves color_01": and this one olor_01":, so skipping the key's 8 characters
        // below lands on the colon.
        text.remove_prefix(1);
    } else if (!text.starts_with(key)) {
        return false;
    }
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

// Indexed by terminal colour, the value being the digit of the key: colour 4 takes base0D. Colours
// 9 to 14 repeat the keys of 1 to 6, and base01, 02, 04, 06, 09 and 0F are read and checked but
// reach no colour.
constexpr std::array<std::size_t, k_colours> k_base16_terminal{
    0x0, 0x8, 0xB, 0xA, 0xD, 0xE, 0xC, 0x5, 0x3, 0x8, 0xB, 0xA, 0xD, 0xE, 0xC, 0x7};

std::optional<std::size_t> base16_key(std::string_view key) {
    // Exactly "base0" and one hex digit: base0D gives 13, while base10 is not a key here. The
    // length test comes first, so key[5] exists when it is read.
    if (key.size() != 6 || !key.starts_with("base0") || hex_digit(key[5]) < 0) return std::nullopt;
    return static_cast<std::size_t>(hex_digit(key[5]));
}

// "base0D: ...", the key quoted or not.
bool sets_base16_key(std::string_view text) {
    const std::size_t colon = text.find(':');
    // A commented-out line does not count, so a file that only mentions base00 after a # is not
    // claimed by this test.
    if (text.empty() || text.front() == '#' || colon == std::string_view::npos) return false;
    std::string_view key = without_spacing(text.substr(0, colon));
    // The size test keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
        key = key.substr(1, key.size() - 2);
    return base16_key(key).has_value();
}

}  // namespace

bool claims_base16(const Source& source) {
    // Keys are first sought at the start of a line. JSON may stand on a single line, where that
    // finds nothing, so for a file with a leading brace the quoted key is sought anywhere.
    return std::ranges::any_of(source.lines,
                               [](const Line& line) { return sets_base16_key(line.text); }) ||
           (first_character(source.bytes) == '{' &&
            source.bytes.find("\"base0") != std::string_view::npos);
}

Fault read_base16(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<std::vector<Entry>> entries = mapping_of(source, "palette", fault);
    if (!entries) return fault;
    // Starts as zeros, so a key the file lacks gives black and no fault.
    std::array<Rgb8, k_colours> keys{};
    for (const Entry& entry : *entries) {
        const std::optional<std::size_t> key = base16_key(entry.key);
        // Entries such as the scheme's name or author are passed over.
        if (!key) continue;
        std::string_view colour = entry.text ? std::string_view(*entry.text) : std::string_view();
        if (colour.starts_with('#')) colour.remove_prefix(1);
        // In YAML an unquoted #7cafc2 is a comment and leaves the value empty. This test comes
        // before the digit test so that the message can say so, and because that test's message
        // reads entry.text.
        if (!entry.text)
            return fault_at_line(entry.line, entry.key +
                                                 " has no colour (in YAML a # begins a comment: "
                                                 "quote the colour)");
        if (colour.size() != 6 || !all_hex(colour))
            return fault_at_line(entry.line, entry.key + ": " + fade::quoted(*entry.text) +
                                                 " is not a colour of 6 hex digits");
        keys[*key] = unpacked(hex_value(colour));
    }
    // Colours are set only after the whole mapping is read, since one key may serve two of them:
    // base08 goes to 1 and 9. The palette is thus untouched on a fault.
    for (std::size_t c = 0; c < k_colours; ++c) set_colour(palette, c, keys[k_base16_terminal[c]]);
    return std::nullopt;
}

// Gogh: color_01..color_16, ANSI order from 1, in YAML or JSON.
namespace {

std::optional<std::size_t> gogh_key(std::string_view key) {
    if (key.size() != 8 || !key.starts_with("color_") || !is_digit(key[6]) || !is_digit(key[7]))
        return std::nullopt;
    // color_01 gives 0 and color_16 gives 15. The lower bound below also stops color_00, whose
    // number - 1 would wrap round to a huge index.
    const std::size_t number = static_cast<std::size_t>((key[6] - '0') * 10 + (key[7] - '0'));
    if (number < 1 || number > k_colours) return std::nullopt;
    return number - 1;
}

}  // namespace

bool claims_gogh(const Source& source) {
    // The first colour's key is what claims the file; the JSON branch finds it when it does not
    // begin a line.
    return any_line_sets(source, "color_01") ||
           (first_character(source.bytes) == '{' &&
            source.bytes.find("\"color_01\"") != std::string_view::npos);
}

Fault read_gogh(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<std::vector<Entry>> entries = mapping_of(source, {}, fault);
    if (!entries) return fault;
    // Other keys, and color_17 and above, are passed over without a fault; a numbered key with a
    // wrong value stops the reading.
    for (const Entry& entry : *entries)
        if (const std::optional<std::size_t> index = gogh_key(entry.key))
            if (Fault wrong = text_colour(entry.line, entry.key, entry.text, *index, palette))
                return wrong;
    return std::nullopt;
}

// Alacritty's older YAML: colors: normal: black: '0x...'.
namespace {

Fault alacritty_yaml_group(const YAML::Node& colours, std::string_view name, std::size_t first,
                           Palette& palette) {
    const YAML::Node group = colours[std::string(name)];
    // This test has to precede IsMap, which throws on the node yaml-cpp returns for a missing key.
    // A key with nothing after it does exist, as null, and gets the fault below.
    if (!group) return std::nullopt;
    const std::string where = "colors." + std::string(name);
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
    // Both levels are asked for, because "colors:" alone is too common a key to tell the format
    // by. The lines are matched one by one, without looking at how they nest.
    return colours && (any_line_sets(source, "normal") || any_line_sets(source, "bright"));
}

Fault read_alacritty_yaml(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<YAML::Node> document = yaml_of(source, fault);
    if (!document) return fault;
    // The order matters: a lookup in a document that is a plain scalar throws, and so does IsMap
    // on a missing node, so each test guards the next.
    if (!document->IsMap() || !(*document)["colors"] || !(*document)["colors"].IsMap())
        return whole_file("no colors: mapping");
    const YAML::Node colours = (*document)["colors"];
    if (!colours["normal"] && !colours["bright"])
        return whole_file("no colors.normal or colors.bright");
    if (Fault normal = alacritty_yaml_group(colours, "normal", 0, palette)) return normal;
    return alacritty_yaml_group(colours, "bright", 8, palette);
}

// Windows Terminal: a scheme of black..brightWhite ("purple" for magenta),
// a list of them, or settings.json with its comments and a "schemes" list.
namespace {

bool is_scheme(const Json& value) {
    return value.is_object() &&
           std::ranges::any_of(k_windows_terminal_keys,
                               [&](std::string_view key) { return value.contains(key); });
}

std::string scheme_name(const Json& scheme) {
    // find on a value that is not an object gives end(), and a name that is missing or not a
    // string becomes the empty string.
    const auto name = scheme.find("name");
    return name != scheme.end() && name->is_string() ? name->get<std::string>() : std::string();
}

std::vector<const Json*> schemes_of(const Json& document) {
    // The pointers lead into document, so the caller has to keep it alive while it uses them.
    std::vector<const Json*> schemes;
    const Json* list = &document;
    // contains comes first because [] on a const document must not be used with a missing key.
    if (document.is_object() && document.contains("schemes")) list = &document["schemes"];
    // Covers a file that is itself one scheme. Otherwise a list is expected, and its entries
    // without a colour key are skipped.
    if (is_scheme(*list)) return {list};
    if (!list->is_array()) return schemes;
    for (const Json& entry : *list)
        if (is_scheme(entry)) schemes.push_back(&entry);
    return schemes;
}

std::string names_of(const std::vector<const Json*>& schemes) {
    std::string names;
    for (const Json* scheme : schemes)
        names += (names.empty() ? "" : ", ") + fade::quoted(scheme_name(*scheme));
    return names;
}

}  // namespace

bool claims_windows_terminal(const Source& source) {
    const char first = first_character(source.bytes);
    // The slash lets in a file that opens with a comment, and the bracket a bare list of schemes.
    if (first != '{' && first != '[' && first != '/') return false;
    return std::ranges::any_of(
        std::array<std::string_view, 3>{"\"brightWhite\"", "\"purple\"", "\"schemes\""},
        [&](std::string_view key) { return source.bytes.find(key) != std::string_view::npos; });
}

Fault read_windows_terminal(const Source& source, Palette& palette) {
    Fault fault;
    const std::optional<Json> document = json_of(source, fault);
    if (!document) return fault;
    const std::vector<const Json*> schemes = schemes_of(*document);
    if (schemes.empty()) return whole_file("no colour scheme in the file");
    const Json* chosen = schemes.front();
    // A requested name has to match exactly, even when the file holds a single scheme; of two with
    // the same name the first is taken.
    if (source.scheme) {
        const auto named = std::ranges::find_if(
            schemes, [&](const Json* scheme) { return scheme_name(*scheme) == *source.scheme; });
        if (named == schemes.end())
            return whole_file("no scheme named " + fade::quoted(*source.scheme) +
                              "; the file has " + names_of(schemes));
        // Without a request, several schemes are a fault that lists their names, not a silent
        // choice of the first.
        chosen = *named;
    } else if (schemes.size() > 1) {
        return whole_file(number_text(schemes.size()) + " colour schemes, " + names_of(schemes) +
                          ": --scheme NAME takes one");
    }
    const std::string name = scheme_name(*chosen);
    for (std::size_t c = 0; c < k_colours; ++c) {
        const auto value = chosen->find(k_windows_terminal_keys[c]);
        if (value == chosen->end()) continue;
        const std::string where =
            (name.empty() ? std::string() : "scheme " + fade::quoted(name) + ", ") +
            std::string(k_windows_terminal_keys[c]);
        // The JSON parser gives no line for a value, so the line is 0 and the message names the
        // scheme and key instead.
        if (Fault wrong = text_colour(0, where, json_text(*value), c, palette)) return wrong;
    }
    return std::nullopt;
}

// iTerm2: an XML property list whose dict holds "Ansi 0 Color".."Ansi 15
// Color", each a dict of "Red Component", "Green Component" and "Blue
// Component", reals from 0 to 1 (beside them "Alpha Component" and "Color
// Space", which a palette has no use for).
namespace {

std::int64_t line_of(const Source& source, const pugi::xml_node& node) {
    // pugixml gives a negative offset when it has no position for the node; the fault then counts
    // for the whole file.
    const std::ptrdiff_t offset = node.offset_debug();
    return offset < 0 ? 0 : line_of_offset(text_of(source.bytes), static_cast<std::size_t>(offset));
}

// The entry of "Ansi N Color", N of 0 to 15.
std::optional<std::size_t> iterm2_entry(std::string_view key) {
    if (!key.starts_with("Ansi ") || !key.ends_with(" Color")) return std::nullopt;
    // "Ansi " and " Color" take 11 characters, so "Ansi 10 Color" leaves 2. In "Ansi Color" they
    // share the blank and the count wraps, but substr then yields "Color", which the length test
    // refuses.
    const std::string_view digits = key.substr(5, key.size() - 11);
    // A leading zero is refused, so "Ansi 01 Color" does not stand for entry 1. With one or two
    // digits assured, decimal can be dereferenced below.
    if (digits.empty() || digits.size() > 2 || !std::ranges::all_of(digits, is_digit) ||
        (digits.size() == 2 && digits.front() == '0'))
        return std::nullopt;
    const std::size_t entry = *decimal(digits);
    if (entry >= k_colours) return std::nullopt;
    return entry;
}

Fault iterm2_colour(const Source& source, const pugi::xml_node& key, std::size_t entry,
                    Palette& palette) {
    // The value is the element right after its key. If there is none, the null node has an empty
    // name and falls to the fault below.
    const pugi::xml_node dict = key.next_sibling();
    const std::string where = key.child_value();
    if (std::string_view(dict.name()) != "dict")
        return fault_at_line(line_of(source, key), where + " is not followed by a dict");
    for (std::size_t k = 0; k < 3; ++k) {
        pugi::xml_node component;
        // The search does not stop at the first match, so the last of two equal keys counts.
        for (pugi::xml_node inner = dict.child("key"); inner; inner = inner.next_sibling("key"))
            if (inner.child_value() == k_iterm2_components[k]) component = inner.next_sibling();
        // A component that is not there leaves its part of the colour as it was.
        if (!component) continue;
        const std::string_view text = without_spacing(component.child_value());
        double value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const std::string_view kind = component.name();
        // The whole text has to be a number, so 0.5x is refused. The range is tested in the
        // positive and then negated, because from_chars also reads nan, which fails both
        // comparisons.
        if ((kind != "real" && kind != "integer") || error != std::errc() ||
            end != text.data() + text.size() || !(value >= 0 && value <= 1))
            return fault_at_line(line_of(source, component),
                                 where + ", " + std::string(k_iterm2_components[k]) + ": " +
                                     fade::quoted(text) + " is not a real from 0 to 1");
        // Scaled to 0-63 and rounded to the nearest: 1 gives 63, and 0.5 gives 31.5, which lround
        // takes up to 32.
        palette.colour(static_cast<int>(entry))[k] =
            static_cast<std::int16_t>(std::lround(value * 63));
    }
    return std::nullopt;
}

}  // namespace

bool claims_iterm2(const Source& source) {
    // XML alone is not enough, as other themes may be written in it; the plist tag has to be there
    // too.
    return first_character(source.bytes) == '<' &&
           source.bytes.find("<plist") != std::string_view::npos;
}

Fault read_iterm2(const Source& source, Palette& palette) {
    const std::string_view text = text_of(source.bytes);
    pugi::xml_document document;
    // load_buffer parses a copy, so the source bytes stay as they are for turning offsets into
    // lines.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        return fault_at_line(line_of_offset(text, static_cast<std::size_t>(parsed.offset)),
                             parsed.description());
    // child on a missing node gives another empty node, so one test covers a missing plist and a
    // missing dict.
    const pugi::xml_node top = document.child("plist").child("dict");
    if (!top) return whole_file("no dict in the plist");
    bool found = false;
    // Only keys directly in the top dict are visited; the component keys inside a colour's dict
    // are left to iterm2_colour.
    for (pugi::xml_node key = top.child("key"); key; key = key.next_sibling("key")) {
        const std::optional<std::size_t> entry = iterm2_entry(key.child_value());
        if (!entry) continue;
        // One colour entry is enough for the file to count; a property list without any is a
        // fault, not a black palette.
        found = true;
        if (Fault fault = iterm2_colour(source, key, *entry, palette)) return fault;
    }
    if (!found) return whole_file("no \"Ansi 0 Color\" to \"Ansi 15 Color\" in the plist");
    return std::nullopt;
}

}  // namespace fade
