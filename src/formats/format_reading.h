#pragma once
// What the palette readers share: a file's bytes and lines, the fault a
// reader gives, and the colour values the formats spell.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fade/palette.h"
#include "fade/view_text.h"

namespace fade {

// What kind of refusal a fault is: the file breaks its format, or it holds
// several schemes and none was named (the advice differs by mode), or a
// scheme was named for a file of one palette (a wrong command line).
enum class FaultKind : std::uint8_t { content, several_schemes, one_palette };

struct PaletteFault {
    std::int64_t line = 0;  // from 1; 0 for the file as a whole (a binary one says where)
    std::string what;
    FaultKind kind = FaultKind::content;
};

namespace format_reading {

inline constexpr auto k_colours = static_cast<std::size_t>(k_colour_count);

// The names themes give their colours, which their readers and writers share:
// the eight of Alacritty and others, Windows Terminal's sixteen (with
// "purple" for magenta), in ANSI order; iTerm2's components.
inline constexpr std::array<std::string_view, 8> k_colour_names{
    "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
inline constexpr std::array<std::string_view, k_colours> k_windows_terminal_keys{
    "black",      "red",          "green",       "yellow",     "blue",        "purple",
    "cyan",       "white",        "brightBlack", "brightRed",  "brightGreen", "brightYellow",
    "brightBlue", "brightPurple", "brightCyan",  "brightWhite"};
// The base16 key (base00..base0F) each terminal colour takes, in ANSI order,
// as base16 shells map them.
inline constexpr std::array<std::size_t, k_colours> k_base16_terminal{
    0x0, 0x8, 0xB, 0xA, 0xD, 0xE, 0xC, 0x5, 0x3, 0x8, 0xB, 0xA, 0xD, 0xE, 0xC, 0x7};
inline constexpr std::array<std::string_view, 3> k_iterm2_components{
    "Red Component", "Green Component", "Blue Component"};

// A colour of 8-bit components, as most formats spell one.
using Rgb8 = std::array<std::uint32_t, 3>;
using Fault = std::optional<PaletteFault>;

struct Line {
    std::int64_t number = 0;  // from 1
    std::string_view text;    // without its line end; blanks and tabs trimmed
};

struct Source {
    std::string_view bytes;
    std::vector<Line> lines;
    // The scheme asked for, for a file that holds several.
    std::optional<std::string_view> scheme;
    // The names of the schemes a file holds, as its reader finds them, so
    // --schemes can list them and a refusal name them.
    mutable std::vector<std::string> schemes_found = {};
};

// The most scheme names a refusal lists; --schemes lists them all.
inline constexpr std::size_t k_most_names_listed = 10;

// The scheme of `names` (in the file's order, "" for a scheme without a
// name) the source asks for, or, when it asks for none, the only one or
// `fallback`. A name not in the file, several schemes and none named, or a
// name asked of a file of one unnamed palette is the fault.
Fault choose_scheme(const Source& source, std::vector<std::string> names, std::size_t& chosen,
                    std::optional<std::size_t> fallback = std::nullopt);
// "\"A\", \"B\"", at most ten names and how many more.
std::string listed_names(const std::vector<std::string>& names);

// Lines end at LF, a CR before it included; a text file may begin with the
// UTF-8 byte order mark.
std::vector<Line> lines_of(std::string_view bytes);
// The bytes without a UTF-8 byte order mark.
std::string_view text_of(std::string_view bytes);

// A blank, a tab or a CR: what may pad a palette file's fields and lines,
// whatever system wrote them.
bool is_spacing(char c);
bool is_digit(char c);
std::string_view without_spacing(std::string_view text);
int hex_digit(char c);  // -1 for any other character
bool all_hex(std::string_view text);
std::uint32_t hex_value(std::string_view digits);  // up to 8 hex digits
// Two lower-case hex digits, as the palette files write a byte.
void append_hex_byte(std::string& out, std::uint8_t byte);
// Digits only; a long one stops growing well past 255, so it cannot overflow.
std::optional<std::uint32_t> decimal(std::string_view text);
// A number of 0 to `most` in plain decimal: "0", "7", "15", never "07".
std::optional<std::size_t> plain_number(std::string_view digits, std::size_t most);
std::vector<std::string_view> split(std::string_view text, std::string_view separators);
// Fields apart by blanks or tabs, however many.
std::vector<std::string_view> words(std::string_view text);

Fault fault_at(const Line& line, std::string what);
Fault fault_at_line(std::int64_t line, std::string what);
Fault whole_file(std::string what);

// A component of 0-255 in decimal.
Fault decimal_component(const Line& line, std::string_view field, std::uint32_t& value);

// Colours past the 16th are read and checked, but not kept.
void set_colour(SourcePalette& palette, std::size_t index, const Rgb8& rgb);
void set_colour(SourcePalette& palette, std::size_t index, const base::Colour& colour);
Rgb8 unpacked(std::uint32_t rrggbb);
// An Rgb8 whose components are 0-255 as the colour it spells.
base::Colour colour_of(const Rgb8& rgb);

// Whether a line says something, in a format whose comment lines begin with
// one of `comment_marks`; the lines from the `first` on that do; the first.
bool is_content(const Line& line, std::string_view comment_marks);
std::vector<const Line*> content_lines(const Source& source, std::size_t first,
                                       std::string_view comment_marks);
const Line* first_content_line(const Source& source, std::string_view comment_marks);

// "#rgb" to "#rrrrggggbbbb" without the "#": the digits are the high bits of
// each component, of which a screen shows the top 8.
std::optional<base::Colour> hash_colour(std::string_view digits);
// The colour of a theme file's value: "#rrggbb" (or "#rgb" to
// "#rrrrggggbbbb"), "0xrrggbb", or "rrggbb" where the format spells it so.
enum class BareHex : std::uint8_t { refused, taken };
std::optional<base::Colour> theme_colour(std::string_view value, BareHex bare = BareHex::refused);
// The default colours a theme may give beside its 16.
enum class DefaultColour : std::uint8_t { foreground, background, cursor };
std::optional<base::Colour>& default_colour(SourcePalette& palette, DefaultColour which);
// A default colour where the value is one. A theme's other spellings (a
// colour name, kitty's "none", Alacritty's "CellForeground") leave it unset,
// as they always left the file readable.
void take_default(SourcePalette& palette, DefaultColour which, std::string_view value,
                  BareHex bare = BareHex::refused);

// A theme's name for one of its default colours, as its keys spell it.
struct DefaultKey {
    std::string_view key;
    DefaultColour colour;
};
// Takes the default colour that `key` names, if it names one.
void take_named_default(std::span<const DefaultKey> keys, std::string_view key,
                        std::string_view value, SourcePalette& palette,
                        BareHex bare = BareHex::refused);

// What a value that is not such a colour is called in a fault, cut to the
// first 32 characters (no colour is longer); the hint spells a colour as
// the format writes one.
std::string not_a_colour(std::string_view value, std::string_view shape = "#rrggbb");

// A file's text for a message, cut after `most` bytes (back to the start of
// a character) with "..." where it was longer.
std::string shortened(std::string_view text, std::size_t most);

// The line of a byte offset, from 1.
std::int64_t line_of_offset(std::string_view bytes, std::size_t offset);

}  // namespace format_reading

}  // namespace fade
