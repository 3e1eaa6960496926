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

struct PaletteFault {
    std::int64_t line = 0;  // from 1; 0 for the file as a whole (a binary one says where)
    std::string what;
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
inline constexpr std::array<std::string_view, 3> k_iterm2_components{
    "Red Component", "Green Component", "Blue Component"};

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
};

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
std::vector<std::string_view> split(std::string_view text, std::string_view separators);
// Fields apart by blanks or tabs, however many.
std::vector<std::string_view> words(std::string_view text);

Fault fault_at(const Line& line, std::string what);
Fault fault_at_line(std::int64_t line, std::string what);
Fault whole_file(std::string what);

// A component of 0-255 in decimal.
Fault decimal_component(const Line& line, std::string_view field, std::uint32_t& value);

// Colours past the 16th are read and checked, but not kept.
void set_colour(Palette& palette, std::size_t index, const Rgb8& rgb);
Rgb8 unpacked(std::uint32_t rrggbb);

// Whether a line says something, in a format whose comment lines begin with
// one of `comment_marks`; the lines from the `first` on that do; the first.
bool is_content(const Line& line, std::string_view comment_marks);
std::vector<const Line*> content_lines(const Source& source, std::size_t first,
                                       std::string_view comment_marks);
const Line* first_content_line(const Source& source, std::string_view comment_marks);

// "#rgb" to "#rrrrggggbbbb" without the "#": the digits are the high bits of
// each component, of which a screen shows the top 8.
std::optional<Rgb8> hash_colour(std::string_view digits);
// The colour of a theme file's value: "#rrggbb" (or "#rgb" to
// "#rrrrggggbbbb"), "0xrrggbb", or "rrggbb" where the format spells it so.
enum class BareHex : std::uint8_t { refused, taken };
std::optional<Rgb8> theme_colour(std::string_view value, BareHex bare = BareHex::refused);
// What a value that is not such a colour is called in a fault, cut to the
// first 32 characters: no colour is longer.
std::string not_a_colour(std::string_view value);

// A file's text for a message, cut after `most` bytes (back to the start of
// a character) with "..." where it was longer.
std::string shortened(std::string_view text, std::size_t most);

// The line of a byte offset, from 1.
std::int64_t line_of_offset(std::string_view bytes, std::size_t offset);

}  // namespace format_reading

}  // namespace fade
