/*
 * Finds out which format a palette file is in and reads its first 16 colours into one palette in
 * the PC's order. A table pairs each format's test with its reader. read_palette looks for the
 * 48-byte form first and then takes the first row that claims the file, so the order of the rows
 * settles which format wins. Colours start out marked as unread and are filled in the file's own
 * order; those still marked are listed by number and made black before an ANSI palette is
 * rearranged.
 */
#include "formats/palette_formats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include "fade/script_reader.h"
#include "formats/format_reading.h"
#include "formats/parser_guard.h"
#include "formats/theme_formats.h"
#include "services/error_subject.h"
#include "services/terminal_colours.h"

namespace fade {

namespace {

using namespace format_reading;

// Palettes in the binary formats hold at most this many colours.
constexpr std::uint32_t k_most_entries = 256;

// Red, green and blue in decimal as the first three fields.
Fault decimal_colour(const Line& line, std::span<const std::string_view> fields, Rgb8& rgb) {
    // Fields after the third are the caller's affair: a GIMP line may go on with the colour's
    // name, and the JASC reader looks at its alpha itself.
    if (fields.size() < 3) return fault_at(line, "a colour needs red, green and blue");
    for (std::size_t k = 0; k < 3; ++k)
        if (Fault fault = decimal_component(line, fields[k], rgb[k])) return fault;
    return std::nullopt;
}

// The casts keep a byte of 0xFF at 255 where char is signed. The caller makes sure that three
// bytes lie from `at` on.
Rgb8 bytes_at(std::string_view bytes, std::size_t at) {
    return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at + 2])};
}

std::string hex_bytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        append_hex_byte(out, static_cast<std::uint8_t>(c));
    }
    return out;
}

bool first_line_is(const Source& source, std::string_view word) {
    // The text compared is already free of a byte order mark and of a CR, so files from other
    // systems match. The word must be on the very first line, not after an empty one.
    return !source.lines.empty() && source.lines.front().text == word;
}

// GIMP: "GIMP Palette", optional Name: and Columns: lines, then "R G B name".
bool claims_gimp(const Source& source) {
    return first_line_is(source, "GIMP Palette");
}

Fault read_gimp(const Source& source, SourcePalette& palette) {
    std::size_t count = 0;
    for (const Line* line : content_lines(source, 1, "#")) {
        // These header lines are passed over until a colour has been read; after that, "Name:" is
        // taken for a colour line and refused.
        if (count == 0 && (line->text.starts_with("Name:") || line->text.starts_with("Columns:")))
            continue;
        Rgb8 rgb{};
        if (Fault fault = decimal_colour(*line, words(line->text), rgb)) return fault;
        set_colour(palette, count++, rgb);
    }
    return std::nullopt;
}

// JASC-PAL: the version 0100, the count, then "R G B" or "R G B A" per line.
bool claims_jasc(const Source& source) {
    return first_line_is(source, "JASC-PAL");
}

Fault read_jasc(const Source& source, SourcePalette& palette) {
    // Empty lines are left out, so index 0 is the version, 1 the count, and the colours begin at
    // 2.
    const std::vector<const Line*> lines = content_lines(source, 1, "");
    // The front line exists, because the claim has matched it as "JASC-PAL".
    if (lines.empty()) return fault_at(source.lines.front(), "no version 0100 after JASC-PAL");
    if (lines[0]->text != "0100")
        return fault_at(*lines[0], "the version is " + quoted(lines[0]->text) + ", not 0100");
    if (lines.size() < 2) return fault_at(*lines[0], "no colour count after the version");
    const Line& count_line = *lines[1];
    const std::optional<std::uint32_t> count = decimal(count_line.text);
    if (!count) return fault_at(count_line, quoted(count_line.text) + " is not a colour count");
    // decimal stops at 100000, which is still above the limit, so a count too long for 32 bits is
    // refused here instead of wrapping to a small one.
    if (*count > k_most_entries)
        return fault_at(count_line, "a count of " + number_text(*count) + ": at most 256 colours");
    std::uint32_t taken = 0;
    for (const Line* line : std::span(lines).subspan(2)) {
        // Tested before the line is parsed, so with a count of 2 a third line is a fault whatever
        // it holds.
        if (taken == *count)
            return fault_at(*line, "a colour line past the count of " + number_text(*count));
        const std::vector<std::string_view> fields = words(line->text);
        if (fields.size() > 4) return fault_at(*line, "more than red, green, blue and alpha");
        Rgb8 rgb{};
        std::uint32_t alpha = 0;  // checked, but a palette has no transparency
        if (Fault fault = decimal_colour(*line, fields, rgb)) return fault;
        if (fields.size() == 4)
            if (Fault fault = decimal_component(*line, fields[3], alpha)) return fault;
        set_colour(palette, taken++, rgb);
    }
    // Too few colours are reported at the count's line, as there is no later line to point to.
    if (taken < *count)
        return fault_at(count_line, "the count says " + number_text(*count) +
                                        " colours, the file has " + number_text(taken));
    return std::nullopt;
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    // Goes from the last byte, the most significant, down to the first: the bytes 10 01 at width 2
    // give 0x0110, which is 272. The loop tests n before lowering it, so the unsigned counter ends
    // properly at 0.
    std::uint32_t value = 0;
    for (std::size_t n = width; n-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + n]);
    return value;
}

// RIFF: "RIFF", its size, "PAL ", then chunks; the colours are in "data".
bool claims_riff(const Source& source) {
    // The length is tested first, since substr throws when its start lies past the end. The size
    // that the file states in bytes 4 to 7 is not consulted.
    return source.bytes.size() >= 12 && source.bytes.starts_with("RIFF") &&
           source.bytes.substr(8, 4) == "PAL ";
}

// The data chunk: version 00 03, a count, then R, G, B and flags per entry.
Fault read_riff_data(std::string_view chunk, std::size_t at, SourcePalette& palette) {
    const std::string where = "the data chunk at byte " + number_text(at);
    // With four bytes assured, the reads of the version and count below, and the subtraction of 4
    // from the size, stay in range.
    if (chunk.size() < 4) return whole_file(where + " has no version and count");
    if (chunk[0] != 0 || chunk[1] != 3)
        return whole_file(where + " has the version " + hex_bytes(chunk.substr(0, 2)) +
                          ", not 00 03");
    const std::uint32_t count = little_endian(chunk, 2, 2);
    if (count > k_most_entries)
        return whole_file(where + " counts " + number_text(count) + " colours: at most 256");
    // Each entry takes four bytes: a count of 16 needs 64 of them after the version and count, so
    // a chunk of 68 in all.
    if (chunk.size() - 4 < std::size_t{4} * count)
        return whole_file(where + " counts " + number_text(count) + " colours but holds " +
                          number_text((chunk.size() - 4) / 4));
    // The whole count has been checked against the chunk, but just the first 16 entries are read.
    // Entry 2 begins at 4 + 8 = 12; its fourth byte, the flags, is passed over.
    for (std::size_t c = 0; c < std::min<std::size_t>(count, k_colours); ++c)
        set_colour(palette, c, bytes_at(chunk, 4 + 4 * c));
    return std::nullopt;
}

// Tools disagree on where the first entry lies, so the chunks are walked.
Fault read_riff(const Source& source, SourcePalette& palette) {
    const std::string_view bytes = source.bytes;
    // The walk begins after the 12 bytes that the claim has checked. Each round moves on by 8
    // bytes or more, so it ends at a data chunk, a fault or the end of the file.
    for (std::size_t at = 12;;) {
        if (at >= bytes.size()) return whole_file("no data chunk");
        if (bytes.size() - at < 8)
            return whole_file("the chunk header at byte " + number_text(at) + " is cut short");
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = little_endian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // The stated size is compared with the bytes that are left, not added to the position
        // first, so a huge size cannot overflow the sum. The header test above makes sure that
        // `body` is not past the end.
        if (size > bytes.size() - body)
            return whole_file("the " + quoted(id) + " chunk at byte " + number_text(at) + " says " +
                              number_text(size) + " bytes, " + number_text(bytes.size() - body) +
                              " follow");
        if (id == "data") return read_riff_data(bytes.substr(body, size), at, palette);
        // A chunk of odd size is followed by a padding byte: 5 bytes are stepped over as 6. If the
        // file ends without that byte, `at` lands one past the end, which the test at the top of
        // the loop allows for.
        at = body + size + (size & 1);
    }
}

// Adobe colour table: 256 R, G, B; the longer form then a big-endian count
// and the transparent entry.
constexpr std::size_t k_act_bytes = 3 * k_most_entries;

// A VGA display's 256 colours dumped as they are, on the 0-63 scale, are 768
// bytes too: those are the palette file's bytes, not 8-bit ones to scale.
bool claims_act(const Source& source) {
    const std::string_view bytes = source.bytes;
    // One byte above 63 is enough to claim a table of 768 bytes. A table whose bytes all stay
    // within 0-63 is left to the rules for unclaimed files.
    if (bytes.size() == k_act_bytes)
        return std::ranges::any_of(bytes,
                                   [](char c) { return static_cast<unsigned char>(c) > 63; });
    return bytes.size() == k_act_bytes + 4;
}

Fault read_act(const Source& source, SourcePalette& palette) {
    const std::string_view bytes = source.bytes;
    std::uint32_t count = k_most_entries;
    if (bytes.size() > k_act_bytes) {
        // The high byte comes first here, unlike in RIFF: 00 10 is 16 colours. The two bytes after
        // the count, the transparent entry, are not read.
        count = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k_act_bytes]) << 8 |
                                           static_cast<unsigned char>(bytes[k_act_bytes + 1]));
        if (count == 0 || count > k_most_entries)
            return whole_file("the count at byte 768 is " + number_text(count) +
                              ", not 1 to 256 colours");
    }
    // A count below 16 leaves the later colours marked as unread, though the table has bytes for
    // them, and read_palette then lists them as missing.
    for (std::size_t c = 0; c < std::min<std::size_t>(count, k_colours); ++c)
        set_colour(palette, c, bytes_at(bytes, 3 * c));
    return std::nullopt;
}

// Lines of hex digits: RRGGBB (.hex) or AARRGGBB (Paint.NET), ";" comments,
// also after a colour on its line ("FF000000 ; black").
std::string_view colour_before_comment(std::string_view text) {
    // Without a ";" find returns npos and substr takes the whole text. "FF000000 ; black" becomes
    // "FF000000" once the blank before the mark is trimmed.
    return without_spacing(text.substr(0, text.find(';')));
}

bool claims_hex_digits(const Source& source, std::size_t digits) {
    // The first line with content decides alone, and its number of digits tells the two formats
    // apart. A later line of another length is then a fault in the reader, not a reason to try
    // another format.
    const Line* line = first_content_line(source, ";");
    if (line == nullptr) return false;
    const std::string_view colour = colour_before_comment(line->text);
    return colour.size() == digits && all_hex(colour);
}

Fault read_hex_digits(const Source& source, SourcePalette& palette, std::size_t digits,
                      std::string_view shape) {
    std::size_t count = 0;
    for (const Line* line : content_lines(source, 0, ";")) {
        const std::string_view colour = colour_before_comment(line->text);
        if (colour.size() != digits || !all_hex(colour))
            return fault_at(*line, quoted(colour) + " is not " + std::string(shape));
        // With eight digits the alpha byte is dropped by unpacked, which masks it off: FF0000AA is
        // read as 0, 0, 170.
        set_colour(palette, count++, unpacked(hex_value(colour)));
    }
    return std::nullopt;
}

bool claims_hex(const Source& source) {
    return claims_hex_digits(source, 6);
}

Fault read_hex(const Source& source, SourcePalette& palette) {
    return read_hex_digits(source, palette, 6, "RRGGBB, 6 hex digits");
}

bool claims_paint_net(const Source& source) {
    return claims_hex_digits(source, 8);
}

Fault read_paint_net(const Source& source, SourcePalette& palette) {
    return read_hex_digits(source, palette, 8, "AARRGGBB, 8 hex digits");
}

// Xresources: "*.color4: #0000aa", "*color4:", "URxvt.color4:"; "!" comments,
// "#define NAME VALUE" for values named once and used by name.
struct ColourResource {
    std::size_t colour = 0;
    std::string_view value;
};

bool is_resource_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' ||
           c == '-' || c == '*' || c == '.' || c == '?';
}

std::optional<ColourResource> colour_resource(std::string_view text) {
    // Comment lines and preprocessor lines give no resource, so a "#define" line may pass through
    // here harmlessly.
    if (text.empty() || text.front() == '!' || text.front() == '#') return std::nullopt;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = without_spacing(text.substr(0, colon));
    // A blank or a quotation mark before the colon rules the line out, so a JSON key such as
    // "color4" in quotes is not taken for a resource.
    if (!std::ranges::all_of(name, is_resource_name_character)) return std::nullopt;
    // Without a "*" or "." find_last_of gives npos, and adding 1 wraps it to 0, so the whole name
    // is kept. "URxvt.color4" and "color4" both end as "color4".
    const std::string_view last = name.substr(name.find_last_of("*.") + 1);
    if (!last.starts_with("color") && !last.starts_with("Color")) return std::nullopt;
    const std::string_view digits = last.substr(5);
    // "color04" is turned away, so a colour's number has a single spelling.
    if (digits.empty() || digits.size() > 2 || !std::ranges::all_of(digits, is_digit) ||
        (digits.size() == 2 && digits[0] == '0'))
        return std::nullopt;
    const std::uint32_t colour = *decimal(digits);
    // color16 and above are no fault: such a line counts as one that is not a colour and is passed
    // over.
    if (colour >= k_colours) return std::nullopt;
    return ColourResource{colour, without_spacing(text.substr(colon + 1))};
}

bool claims_xresources(const Source& source) {
    return std::ranges::any_of(
        source.lines, [](const Line& line) { return colour_resource(line.text).has_value(); });
}

// "rgb:r/g/b" of 1 to 4 digits each: a component is its value over the
// largest value of its width, so "rgb:f/f/f" is white.
std::optional<base::Colour> x_rgb_colour(std::string_view value) {
    const std::vector<std::string_view> parts = split(value, "/");
    if (parts.size() != 3) return std::nullopt;
    base::Colour colour;
    for (std::size_t k = 0; k < 3; ++k) {
        // all_hex refuses an empty part, so the width is at least 1 and the divisor below at least
        // 15, never 0.
        if (parts[k].size() > 4 || !all_hex(parts[k])) return std::nullopt;
        // The largest value of the part's own width: 15 for one digit, 255 for two, 65535 for
        // four. Each part is measured separately, so "rgb:f/ff/ffff" is white as well.
        const std::uint32_t most = (std::uint32_t{1} << (4 * parts[k].size())) - 1;
        colour.components[k] = base::fraction_component(hex_value(parts[k]), most);
    }
    return colour;
}

// A colour as X spells one: "#rgb" to "#rrrrggggbbbb", or "rgb:r/g/b".
std::optional<base::Colour> x_value(std::string_view value) {
    // The two spellings scale differently: after "#" the digits are the high bits of a component,
    // after "rgb:" a share of the largest value.
    if (value.starts_with('#')) return hash_colour(value.substr(1));
    if (value.starts_with("rgb:")) return x_rgb_colour(value.substr(4));
    return std::nullopt;
}

Fault x_colour(const Line& line, std::string_view value, std::size_t index,
               SourcePalette& palette) {
    // Whatever can be read is settled here; the tests below merely pick the message that suits how
    // the value was spelled.
    if (const std::optional<base::Colour> colour = x_value(value)) {
        set_colour(palette, index, *colour);
        return std::nullopt;
    }
    if (value.starts_with('#'))
        return fault_at(line, quoted(value) + " is not #rgb, #rrggbb, #rrrgggbbb or #rrrrggggbbbb");
    if (value.starts_with("rgb:"))
        return fault_at(line, quoted(value) + " is not rgb:r/g/b of 1 to 4 hex digits each");
    // all_of is true for an empty text, so emptiness is tested first; otherwise a missing value
    // would be called a colour name.
    if (!value.empty() && std::ranges::all_of(value, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == ' ';
        }))
        return fault_at(line, "colour names such as " + quoted(value) +
                                  " are not read: give #rrggbb or rgb:rr/gg/bb");
    return fault_at(line, quoted(value) + " is not a colour");
}

// "#define NAME VALUE": the name and the value, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> definition(std::string_view text) {
    const std::vector<std::string_view> fields = words(text);
    // The value is the third word alone, and words after it are ignored.
    if (fields.size() < 3 || fields[0] != "#define") return std::nullopt;
    return std::pair{fields[1], fields[2]};
}

// "*.foreground:", "*.background:", "*.cursorColor:": the default colours.
struct DefaultResource {
    std::string_view name;
    DefaultColour colour;
};

constexpr std::array k_x_defaults{DefaultResource{"foreground", DefaultColour::foreground},
                                  DefaultResource{"background", DefaultColour::background},
                                  DefaultResource{"cursorColor", DefaultColour::cursor}};

std::optional<std::pair<DefaultColour, std::string_view>> default_resource(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (text.empty() || text.front() == '!' || text.front() == '#' ||
        colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = without_spacing(text.substr(0, colon));
    const std::string_view last = name.substr(name.find_last_of("*.") + 1);
    const auto found = std::ranges::find(k_x_defaults, last, &DefaultResource::name);
    // Equal sizes mean that nothing stood before the last part, so a bare "foreground:" is not
    // taken, while "*foreground:" and "*.foreground:" are.
    if (found == k_x_defaults.end() || last.size() == name.size()) return std::nullopt;
    return std::pair{found->colour, without_spacing(text.substr(colon + 1))};
}

Fault read_xresources(const Source& source, SourcePalette& palette) {
    // Filled while the lines are read, so a name counts from its definition on and not on lines
    // above it. The value found for a name is not looked up a second time.
    std::vector<std::pair<std::string_view, std::string_view>> defined;
    // The latest definition of a name stands, as the preprocessor has it.
    const auto resolved = [&](std::string_view value) {
        const auto found = std::find_if(defined.rbegin(), defined.rend(),
                                        [&](const auto& named) { return named.first == value; });
        return found != defined.rend() ? found->second : value;
    };
    for (const Line& line : source.lines) {
        // There is no need to skip the rest for a definition: both tests below turn away a line
        // that begins with "#".
        if (auto named = definition(line.text)) defined.push_back(*named);
        if (const auto named_default = default_resource(line.text)) {
            // A default colour X would take by name is left unset, not refused.
            if (const std::optional<base::Colour> colour = x_value(resolved(named_default->second)))
                default_colour(palette, named_default->first) = *colour;
            continue;
        }
        const std::optional<ColourResource> resource = colour_resource(line.text);
        // Resources that set neither a default colour nor one of the 16, such as a font, are
        // passed over without a fault.
        if (!resource) continue;
        // Here, unlike for the default colours, a value that cannot be read refuses the whole
        // file.
        if (Fault fault = x_colour(line, resolved(resource->value), resource->colour, palette))
            return fault;
    }
    return std::nullopt;
}

// The Linux console's setvtrgb file: a red, a green and a blue line of 16
// comma-separated decimals, or 16 "#RRGGBB" lines.
bool is_hash_rrggbb(std::string_view text) {
    return text.size() == 7 && text.front() == '#' && all_hex(text.substr(1));
}

bool is_decimal_list(std::string_view text) {
    // The comma is required so that a line holding a single number is not taken for a list.
    return text.find(',') != std::string_view::npos && std::ranges::all_of(text, [](char c) {
               return is_digit(c) || c == ',' || is_spacing(c);
           });
}

// Claimed only where a colour's value is, so a lone "," (a short palette
// file) is none.
bool claims_setvtrgb(const Source& source) {
    // No comment marks are given, because here a line beginning with "#" is a colour.
    const Line* line = first_content_line(source, "");
    return line != nullptr &&
           ((is_decimal_list(line->text) && std::ranges::any_of(line->text, is_digit)) ||
            is_hash_rrggbb(line->text));
}

constexpr std::array<std::string_view, 3> k_component_lines{"red", "green", "blue"};

Fault read_setvtrgb_lists(std::span<const Line* const> lines, SourcePalette& palette) {
    std::size_t colours = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line& line = *lines[k];
        // Comes before anything is written, since k is also the index of the component and a
        // colour has three of them.
        if (k == 3) return fault_at(line, "a fourth line after the red, green and blue lines");
        const std::vector<std::string_view> values = split(line.text, ",");
        // The red line sets how many colours there are, and the green and blue lines must match
        // it. Fewer than 16 is allowed.
        if (k == 0) colours = values.size();
        // The loop below writes to the palette directly, not through set_colour, so this limit is
        // what keeps its index in range.
        if (values.size() > k_colours)
            return fault_at(line,
                            number_text(values.size()) + " values: the console has 16 colours");
        if (values.size() != colours)
            return fault_at(line, number_text(values.size()) + " values where the red line has " +
                                      number_text(colours));
        // A comma at the end of a line gives an empty last value, which decimal_component refuses
        // as not a number.
        for (std::size_t c = 0; c < values.size(); ++c) {
            std::uint32_t value = 0;
            if (Fault fault = decimal_component(line, without_spacing(values[c]), value))
                return fault;
            // The line gives the component and the place on it the colour: the second value of the
            // third line is the blue of colour 1.
            palette.colours[c].components[k] =
                base::eight_bit_component(static_cast<std::uint8_t>(value));
        }
    }
    // One or two lines were read if this holds, so there is a last line to point to, and the count
    // is the index of the missing one: after two lines it is "blue".
    if (lines.size() < 3)
        return fault_at(*lines.back(), "the file ends before the " +
                                           std::string(k_component_lines[lines.size()]) + " line");
    return std::nullopt;
}

Fault read_setvtrgb(const Source& source, SourcePalette& palette) {
    const std::vector<const Line*> lines = content_lines(source, 0, "");
    // The claim has found a line with content, so front() is valid. That line settles which of the
    // two forms the whole file must keep to.
    if (is_decimal_list(lines.front()->text)) return read_setvtrgb_lists(lines, palette);
    for (std::size_t c = 0; c < lines.size(); ++c) {
        if (!is_hash_rrggbb(lines[c]->text))
            return fault_at(*lines[c], quoted(lines[c]->text) + " is not #RRGGBB");
        // The shape is tested before the number, so a 17th line that is no colour is reported for
        // its shape. A file with fewer than 16 colours passes, and read_palette names the rest.
        if (c == k_colours) return fault_at(*lines[c], "a 17th colour: the console has 16");
        set_colour(palette, c, unpacked(hex_value(lines[c]->text.substr(1))));
    }
    return std::nullopt;
}

// The order in which a format numbers its colours. Readers store them as numbered, and
// read_palette rearranges the ansi ones at the end.
enum class ColourOrder : std::uint8_t { pc, ansi };

// What read_palette knows of a format. `read` is called for a file that `claims` has accepted, and
// readers lean on that: some take the first line without testing that there is one.
struct FormatRow {
    PaletteFormat format;
    std::string_view article;  // "a", "an", or none for a plural name
    std::string_view name;
    bool (*claims)(const Source&);
    Fault (*read)(const Source&, SourcePalette&);
    ColourOrder order;
};

// The first row that claims a file reads it: the formats that name
// themselves or their language first, then those told by their keys, then
// the shapes of lines, and the binary table, told by its size alone, last,
// so that a text of 768 bytes is still read as text.
constexpr std::array k_formats{
    FormatRow{PaletteFormat::riff, "a", "RIFF palette", claims_riff, read_riff, ColourOrder::pc},
    FormatRow{PaletteFormat::gimp, "a", "GIMP palette", claims_gimp, read_gimp, ColourOrder::pc},
    FormatRow{PaletteFormat::jasc, "a", "JASC-PAL palette", claims_jasc, read_jasc,
              ColourOrder::pc},
    FormatRow{PaletteFormat::aco, "", "Photoshop colour swatches", claims_aco, read_aco,
              ColourOrder::pc},
    FormatRow{PaletteFormat::iterm2, "an", "iTerm2 colour preset", claims_iterm2, read_iterm2,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::pywal, "a", "pywal colour file", claims_pywal, read_pywal,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::windows_terminal, "a", "Windows Terminal scheme",
              claims_windows_terminal, read_windows_terminal, ColourOrder::ansi},
    FormatRow{PaletteFormat::gogh, "a", "Gogh theme", claims_gogh, read_gogh, ColourOrder::ansi},
    FormatRow{PaletteFormat::xresources, "", "Xresources colours", claims_xresources,
              read_xresources, ColourOrder::ansi},
    FormatRow{PaletteFormat::base16, "a", "base16 scheme", claims_base16, read_base16,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::alacritty_yaml, "an", "Alacritty YAML theme", claims_alacritty_yaml,
              read_alacritty_yaml, ColourOrder::ansi},
    FormatRow{PaletteFormat::foot, "a", "foot theme", claims_foot, read_foot, ColourOrder::ansi},
    FormatRow{PaletteFormat::alacritty_toml, "an", "Alacritty TOML theme", claims_alacritty_toml,
              read_alacritty_toml, ColourOrder::ansi},
    FormatRow{PaletteFormat::wezterm, "a", "WezTerm TOML scheme", claims_wezterm, read_wezterm,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::konsole, "a", "Konsole colour scheme", claims_konsole, read_konsole,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::xfce4_terminal, "an", "xfce4-terminal theme", claims_xfce4_terminal,
              read_xfce4_terminal, ColourOrder::ansi},
    FormatRow{PaletteFormat::gnome_terminal, "a", "GNOME Terminal palette", claims_gnome_terminal,
              read_gnome_terminal, ColourOrder::ansi},
    FormatRow{PaletteFormat::ghostty, "a", "Ghostty theme", claims_ghostty, read_ghostty,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::kitty, "a", "kitty theme", claims_kitty, read_kitty,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::setvtrgb, "", "Linux console colours", claims_setvtrgb, read_setvtrgb,
              ColourOrder::ansi},
    FormatRow{PaletteFormat::hex, "a", "hex colour list", claims_hex, read_hex, ColourOrder::pc},
    FormatRow{PaletteFormat::paint_net, "a", "Paint.NET palette", claims_paint_net, read_paint_net,
              ColourOrder::pc},
    FormatRow{PaletteFormat::act, "an", "Adobe colour table", claims_act, read_act,
              ColourOrder::pc},
};

constexpr std::string_view k_palette_file_name = "48-byte palette file";
constexpr std::string_view k_unclaimed =
    "not a palette file tarnvel reads (tarnvel --help lists the formats)";

}  // namespace

SourcePalette pc_order(const SourcePalette& ansi) {
    // Starting from a copy carries the default colours over. The loop reads from `ansi` and writes
    // to `pc`, so no entry is overwritten before it is used. The two orders differ in places such
    // as red and blue, 4 and 1 on the PC but 1 and 4 in ANSI.
    SourcePalette pc = ansi;
    for (std::size_t c = 0; c < k_colours; ++c)
        pc.colours[c] = ansi.colours[static_cast<std::size_t>(services::k_entry_of_pc_colour[c])];
    return pc;
}

namespace {

// A palette file of 48 bytes on the 0-63 scale is what the dialogue reads,
// whatever its bytes spell ("1,2,3" and a line end are such bytes too).
bool is_palette_file(std::string_view bytes) {
    // The size must be exact: 16 colours of three components make 48 bytes. One byte above 63
    // sends the file on to the table of formats.
    return bytes.size() == Palette{}.components.size() &&
           std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) <= 63; });
}

}  // namespace

namespace {

bool is_small_or_six_bit(std::string_view bytes) {
    // True for any 48 bytes or fewer, whatever their values, and for any length whose bytes all
    // stay within 0-63. An empty file is therefore small too.
    return bytes.size() <= Palette{}.components.size() ||
           std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) <= 63; });
}

// What a refusal of several schemes advises: the dialogue cannot take
// --scheme, so it names the run that writes one scheme's own file.
std::string scheme_advice(const PaletteRequest& request, std::size_t schemes) {
    if (request.unclaimed == UnclaimedFile::palette_file)
        return ": the dialogue reads a file of one scheme (tarnvel --palette " +
               std::string(request.name) + " --scheme NAME --out NEW.pal writes one)";
    // --schemes is mentioned when there are more than ten, since the refusal then does not show
    // all the names.
    return std::string(": --scheme NAME takes one") +
           (schemes > k_most_names_listed ? " (--schemes lists them all)" : "");
}

PaletteReading faulty(PaletteFormat format, const PaletteRequest& request, PaletteFault fault,
                      std::size_t schemes) {
    PaletteReading reading;
    reading.format = format;
    // This kind faults the command line and not the file, so the message begins with the option
    // and carries no line number.
    if (fault.kind == FaultKind::one_palette)
        reading.message = "--scheme: " + std::string(request.name) + " holds one palette";
    else
        reading.message =
            std::string(request.name) + ":" +
            (fault.line > 0 ? std::to_string(fault.line) + ":" : "") + " " + fault.what +
            (fault.kind == FaultKind::several_schemes ? scheme_advice(request, schemes)
                                                      : std::string());
    // Moved last, because the message above is put together from the fault's line, text and kind.
    reading.fault = std::move(fault);
    return reading;
}

// A component no reader set: the palette starts so, and every colour still
// wholly so was not in the file.
constexpr base::Component k_unread{-1, 1, base::Scale::real};

// All three components must be unread, as the console's lists fill a colour one component at a
// time. A colour given in part counts as given.
bool is_unread(const base::Colour& colour) {
    return std::ranges::all_of(colour.components,
                               [](const base::Component& c) { return c == k_unread; });
}

// The colours the file did not give, in its own order, named by the numbers
// its keys use (Gogh's from 1), runs of three or more as "8 to 15".
std::string missing_colours(const SourcePalette& palette, int first_number) {
    std::vector<int> missing;
    for (int c = 0; c < k_colour_count; ++c)
        if (is_unread(palette.colours[static_cast<std::size_t>(c)]))
            missing.push_back(c + first_number);
    if (missing.empty()) return {};
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < missing.size();) {
        // `at` and `run` are positions in the list of missing numbers, not colour numbers. The run
        // grows while the next number is one higher.
        std::size_t run = at;
        while (run + 1 < missing.size() && missing[run + 1] == missing[run] + 1) ++run;
        // A difference of 2 means three numbers. Missing 3 and 8 to 15 gives the parts "3" and "8
        // to 15", joined as "colours 3 and 8 to 15 are".
        if (run - at >= 2) {
            parts.push_back(number_text(missing[at]) + " to " + number_text(missing[run]));
            at = run + 1;
        } else {
            // Just one number is taken, so a pair such as 4 and 5 comes out as two parts over two
            // rounds.
            parts.push_back(number_text(missing[at++]));
        }
    }
    std::string list;
    for (std::size_t n = 0; n < parts.size(); ++n)
        list += (n == 0 ? "" : n + 1 == parts.size() ? " and " : ", ") + parts[n];
    // Counts the colours and not the parts: "8 to 15" is one part but still needs the plural.
    const bool one = missing.size() == 1;
    return (one ? "colour " : "colours ") + list + (one ? " is" : " are") +
           " not in it; read as black";
}

}  // namespace

PaletteReading read_palette(std::string_view bytes, const PaletteRequest& request) {
    PaletteReading reading;
    // The 48-byte file holds one palette and names no scheme.
    const auto palette_file_named = [&]() {
        return faulty(PaletteFormat::none, request, PaletteFault{0, {}, FaultKind::one_palette}, 0);
    };
    // Tested before the table, so 48 bytes within 0-63 are not offered to any format's claim.
    if (is_palette_file(bytes)) {
        if (request.scheme) return palette_file_named();
        reading.source = source_of_bytes(bytes);
        reading.palette = fade_palette(reading.source);
        return reading;
    }
    // The lines and the scheme are views, so the caller's bytes and scheme name must last through
    // this call.
    const Source source{bytes, lines_of(bytes), request.scheme};
    const auto row =
        std::ranges::find_if(k_formats, [&](const FormatRow& row) { return row.claims(source); });
    if (row == k_formats.end()) {
        // The dialogue reads a small or 0-63 file as it always did, whatever
        // its first byte; any other file that begins in a language and
        // breaks it gets the parser's own position.
        const bool design_palette = is_small_or_six_bit(bytes);
        // The parser's view is skipped in one case: the mode that takes unclaimed files as palette
        // files, given a small or 0-63 one.
        if (!(request.unclaimed == UnclaimedFile::palette_file && design_palette))
            if (Fault fault = syntax_fault(source))
                return faulty(PaletteFormat::none, request, std::move(*fault), 0);
        // Set for a file that is longer than 48 bytes and also has a byte above 63, which is read
        // as a palette file all the same if the mode allows it.
        reading.unclaimed = !design_palette;
        if (request.unclaimed == UnclaimedFile::palette_file_if_it_is_one && !design_palette)
            return faulty(PaletteFormat::none, request, PaletteFault{0, std::string(k_unclaimed)},
                          0);
        // A file read by its bytes alone has no schemes, so asking for one is refused, as for the
        // 48-byte file above.
        if (request.scheme) return palette_file_named();
        reading.source = source_of_bytes(bytes);
        reading.palette = fade_palette(reading.source);
        return reading;
    }
    SourcePalette palette;
    // Every component gets the mark before the reader runs, so a colour that the file gives as
    // black can be told from one it leaves out.
    for (base::Colour& colour : palette.colours) colour.components.fill(k_unread);
    Fault fault;
    // The length is tested after the claim, so the refusal can carry the format, but before the
    // reader has to work through the file.
    if (bytes.size() > k_longest_palette_file) {
        fault = whole_file("longer than any palette, more than 1 MiB");
    } else {
        // What a parser's tree throws as a reader walks it is the file's
        // fault as much as what the parser throws.
        try {
            fault = row->read(source, palette);
        } catch (...) {
            fault = parser_fault(bytes);
        }
    }
    // A file of one palette has no scheme to name.
    if (!fault && request.scheme && source.schemes_found.empty())
        fault = PaletteFault{0, {}, FaultKind::one_palette};
    // Copied whether or not the reading failed, so a file refused for its many schemes still gives
    // their names.
    reading.schemes = source.schemes_found;
    if (fault) {
        PaletteReading refused =
            faulty(row->format, request, std::move(*fault), source.schemes_found.size());
        // faulty builds a fresh reading, which has no names until they are handed over here.
        refused.schemes = std::move(reading.schemes);
        return refused;
    }
    reading.format = row->format;
    // Must come before the marks are cleared and the colours rearranged: afterwards an absent
    // colour looks black, and the numbers are no longer those of the file's keys. Gogh's begin at
    // 1, so its first colour is named 1 and not 0.
    reading.missing = missing_colours(palette, row->format == PaletteFormat::gogh ? 1 : 0);
    reading.given = static_cast<int>(std::ranges::count_if(
        palette.colours, [](const base::Colour& colour) { return !is_unread(colour); }));
    // Goes component by component, so a colour given in part keeps what was read and has just the
    // rest set to the default value.
    for (base::Colour& colour : palette.colours)
        for (base::Component& component : colour.components)
            if (component == k_unread) component = {};
    // After this both kinds of format are in the PC's order, and the fade palette is worked out
    // from that.
    reading.source = row->order == ColourOrder::ansi ? pc_order(palette) : palette;
    reading.palette = fade_palette(reading.source);
    return reading;
}

NamedPalette read_named_palette(services::FileRoad& files, std::string_view name,
                                std::optional<std::string_view> scheme) {
    NamedPalette named;
    // One byte more than any format takes, so a longer file is seen to be.
    const NamedBytes read = read_named_bytes(files, name, k_longest_palette_file + 1);
    if (read.outcome.failed()) {
        named.outcome = read.outcome;
        return named;
    }
    named.size = read.bytes.size();
    named.reading = read_palette(
        read.bytes, {services::shown_name(name), UnclaimedFile::palette_file_if_it_is_one, scheme});
    // A scheme asked of a file with one palette is an error of usage; any other fault found in the
    // bytes counts as a malformed file.
    if (named.reading.fault)
        named.outcome = {named.reading.fault->kind == FaultKind::one_palette
                             ? services::ExitStatus::usage
                             : services::ExitStatus::malformed,
                         named.reading.message};
    return named;
}

std::string_view format_name(PaletteFormat format) {
    // The 48-byte form has no row in the table, so a format that is not found gets its name.
    const auto row = std::ranges::find(k_formats, format, &FormatRow::format);
    return row == k_formats.end() ? k_palette_file_name : row->name;
}

std::string named_format(PaletteFormat format) {
    const auto row = std::ranges::find(k_formats, format, &FormatRow::format);
    const std::string_view article = row == k_formats.end() ? "a" : row->article;
    // A plural name has an empty article and must not begin with a blank: "Xresources colours",
    // but "a GIMP palette".
    return (article.empty() ? std::string() : std::string(article) + " ") +
           std::string(format_name(format));
}

std::string palette_file_bytes(const Palette& palette) {
    std::string bytes;
    // Clamped before the cast, since a 16-bit component of 300 would otherwise be written as the
    // byte 44.
    for (std::int16_t component : palette.components)
        bytes += static_cast<char>(std::clamp<int>(component, 0, 255));
    return bytes;
}

}  // namespace fade
