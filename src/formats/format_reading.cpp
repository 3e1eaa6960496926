/*
 * Cuts a palette file's bytes into numbered, trimmed lines and turns the numbers and colours
 * spelled on them into palette entries or faults. A reader works on a Source whose lines are views
 * into the file's bytes, so those bytes must outlive it. Checks and conversions are separate
 * steps: all_hex comes before hex_value, which trusts its digits. A Fault with no value means
 * success, so a reader can return the first one it gets.
 */
#include "formats/format_reading.h"

#include <algorithm>
#include <utility>

#include "fade/script_reader.h"

namespace fade::format_reading {

std::string_view text_of(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

std::vector<Line> lines_of(std::string_view bytes) {
    bytes = text_of(bytes);
    std::vector<Line> lines;
    // Empty lines are kept so that the numbers match the file, but a final line end adds no line:
    // "a\nb\n" gives two. Without a last line end, find returns npos and the minimum takes the
    // rest of the text.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t stop = std::min(bytes.find('\n', at), bytes.size());
        lines.push_back({static_cast<std::int64_t>(lines.size() + 1),
                         without_spacing(bytes.substr(at, stop - at))});
        at = stop + 1;
    }
    return lines;
}

bool is_spacing(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view without_spacing(std::string_view text) {
    while (!text.empty() && is_spacing(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_spacing(text.back())) text.remove_suffix(1);
    return text;
}

int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool all_hex(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return hex_digit(c) >= 0; });
}

std::uint32_t hex_value(std::string_view digits) {
    std::uint32_t value = 0;
    // The digits must have passed all_hex: the -1 of any other character would turn into a huge
    // unsigned value here.
    for (char c : digits) value = value * 16 + static_cast<std::uint32_t>(hex_digit(c));
    return value;
}

std::optional<std::uint32_t> decimal(std::string_view text) {
    if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
    std::uint32_t value = 0;
    // The cap is applied after each digit, so the product stays near a million at most:
    // "4294967297" gives 100000 instead of wrapping round to 1.
    for (char c : text)
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 100000);
    return value;
}

void append_hex_byte(std::string& out, std::uint8_t byte) {
    constexpr std::string_view digits = "0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> fields;
    // Running while `at` equals the size gives the empty field after a last separator: "1,2,"
    // split at commas is "1", "2" and "". An empty text gives one empty field.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t stop = std::min(text.find_first_of(separators, at), text.size());
        fields.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return fields;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> fields = split(text, " \t");
    std::erase_if(fields, [](std::string_view field) { return field.empty(); });
    return fields;
}

Fault fault_at(const Line& line, std::string what) {
    return PaletteFault{line.number, std::move(what)};
}

Fault fault_at_line(std::int64_t line, std::string what) {
    return PaletteFault{line, std::move(what)};
}

Fault whole_file(std::string what) {
    return PaletteFault{0, std::move(what)};
}

Fault decimal_component(const Line& line, std::string_view field, std::uint32_t& value) {
    const std::optional<std::uint32_t> read = decimal(field);
    if (!read) return fault_at(line, quoted(field) + " is not a number");
    if (*read > 255) return fault_at(line, quoted(field) + " is above 255");
    value = *read;
    return std::nullopt;
}

base::Colour colour_of(const Rgb8& rgb) {
    const auto byte = [](std::uint32_t value) {
        // The cut to 255 comes before the cast, which would otherwise turn 256 into 0.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
    };
    return base::eight_bit_colour({byte(rgb[0]), byte(rgb[1]), byte(rgb[2])});
}

void set_colour(SourcePalette& palette, std::size_t index, const Rgb8& rgb) {
    set_colour(palette, index, colour_of(rgb));
}

void set_colour(SourcePalette& palette, std::size_t index, const base::Colour& colour) {
    // Readers may count on past the 16th colour, since this test keeps the write inside the array.
    if (index < k_colours) palette.colours[index] = colour;
}

Rgb8 unpacked(std::uint32_t rrggbb) {
    // The shifts bind tighter than the masks: 0x123456 gives 0x12, 0x34 and 0x56. A byte above the
    // red one is masked off.
    return {rrggbb >> 16 & 255, rrggbb >> 8 & 255, rrggbb & 255};
}

bool is_content(const Line& line, std::string_view comment_marks) {
    // With no comment marks the search finds nothing, so each line that is not empty counts as
    // content, one that begins with "#" too.
    return !line.text.empty() && comment_marks.find(line.text.front()) == std::string_view::npos;
}

std::vector<const Line*> content_lines(const Source& source, std::size_t first,
                                       std::string_view comment_marks) {
    std::vector<const Line*> lines;
    // `first` is an index, not a line number: 1 passes over the file's first line. The pointers
    // lead into source.lines, which must stay as it is while they are in use.
    for (std::size_t n = first; n < source.lines.size(); ++n)
        if (is_content(source.lines[n], comment_marks)) lines.push_back(&source.lines[n]);
    return lines;
}

const Line* first_content_line(const Source& source, std::string_view comment_marks) {
    const auto line = std::ranges::find_if(
        source.lines, [&](const Line& line) { return is_content(line, comment_marks); });
    return line == source.lines.end() ? nullptr : &*line;
}

std::optional<base::Colour> hash_colour(std::string_view digits) {
    // The digits must divide evenly among three components of at most four each: "fff" has width 1
    // and "ffff" is refused.
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12 || !all_hex(digits))
        return std::nullopt;
    const std::size_t width = digits.size() / 3;
    base::Colour colour;
    for (std::size_t k = 0; k < 3; ++k)
        colour.components[k] = base::top_bits_component(hex_value(digits.substr(k * width, width)),
                                                        static_cast<int>(width));
    return colour;
}

std::optional<base::Colour> theme_colour(std::string_view value, BareHex bare) {
    if (value.starts_with('#')) return hash_colour(value.substr(1));
    if (value.starts_with("0x") || value.starts_with("0X"))
        value.remove_prefix(2);
    else if (bare == BareHex::refused)
        return std::nullopt;
    // A value after "0x" and a bare one meet here and need exactly six digits; the shorter and
    // longer forms are taken after "#" alone.
    if (value.size() != 6 || !all_hex(value)) return std::nullopt;
    return colour_of(unpacked(hex_value(value)));
}

std::optional<base::Colour>& default_colour(SourcePalette& palette, DefaultColour which) {
    switch (which) {
        case DefaultColour::foreground:
            return palette.foreground;
        case DefaultColour::background:
            return palette.background;
        case DefaultColour::cursor:
            break;
    }
    return palette.cursor;
}

void take_default(SourcePalette& palette, DefaultColour which, std::string_view value,
                  BareHex bare) {
    if (const std::optional<base::Colour> colour = theme_colour(without_spacing(value), bare))
        default_colour(palette, which) = *colour;
}

void take_named_default(std::span<const DefaultKey> keys, std::string_view key,
                        std::string_view value, SourcePalette& palette, BareHex bare) {
    const auto named = std::ranges::find(keys, key, &DefaultKey::key);
    if (named != keys.end()) take_default(palette, named->colour, value, bare);
}

std::string not_a_colour(std::string_view value, std::string_view shape) {
    return quoted(shortened(value, 32)) + " is not a colour: give " + std::string(shape);
}

std::string shortened(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    while (most > 0 && (static_cast<unsigned char>(text[most]) & 0xC0u) == 0x80u) --most;
    return std::string(text.substr(0, most)) + "...";
}

std::int64_t line_of_offset(std::string_view bytes, std::size_t offset) {
    const std::string_view before = bytes.substr(0, std::min(offset, bytes.size()));
    return static_cast<std::int64_t>(std::ranges::count(before, '\n')) + 1;
}

std::optional<std::size_t> plain_number(std::string_view digits, std::size_t most) {
    // A leading zero is refused unless it is the whole number, and three digits are the limit
    // whatever `most` is.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    const std::optional<std::uint32_t> value = decimal(digits);
    if (!value || *value > most) return std::nullopt;
    return *value;
}

std::string listed_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t n = 0; n < std::min(names.size(), k_most_names_listed); ++n)
        out += (n == 0 ? "" : ", ") + quoted(names[n]);
    if (names.size() > k_most_names_listed)
        out += " and " + number_text(names.size() - k_most_names_listed) + " more";
    return out;
}

Fault choose_scheme(const Source& source, std::vector<std::string> names, std::size_t& chosen,
                    std::optional<std::size_t> fallback) {
    // The names are stored before any refusal, so they can be listed even when no scheme is
    // chosen.
    source.schemes_found = names;
    if (source.scheme) {
        if (names.size() == 1 && names.front().empty())
            return PaletteFault{0, "holds one palette", FaultKind::one_palette};
        // Where two schemes share a name, the first in the file is taken.
        const auto named = std::ranges::find(names, *source.scheme);
        if (named == names.end())
            return whole_file("no scheme named " + quoted(*source.scheme) + "; the file has " +
                              listed_names(names));
        chosen = static_cast<std::size_t>(named - names.begin());
        return std::nullopt;
    }
    if (names.size() > 1 && !fallback)
        return PaletteFault{0,
                            number_text(names.size()) + " colour schemes, " + listed_names(names),
                            FaultKind::several_schemes};
    // With several names the fallback is known to be set, as the test above has returned
    // otherwise. One name, or none, gives index 0.
    chosen = names.size() > 1 ? *fallback : 0;
    return std::nullopt;
}

}  // namespace fade::format_reading
