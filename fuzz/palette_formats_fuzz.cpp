// Any bytes through the one reading every mode gives a palette file, as the
// dialogue reads a file no format claims and as the modes behind arguments
// do: it never crashes; a file no format claims is its 48 bytes, or (behind
// arguments) the one refusal when it is not a palette file; a fault names a
// line of the file (none for the binary formats) and gives no colours; a
// format's palette is all 0-63; a line-shaped text reads the same with CR LF
// line ends (unless they make it a 48-byte palette file); and a palette read
// and written again by every writer reads back as itself, in the writer's
// format, its colours and default colours shown as they were. The colours a format's file lacks are
// named, and counted out of the 16; a scheme asked of a file of one palette is the wrong command
// line's refusal; a file no format claims that begins as JSON, XML or YAML and breaks it is refused
// alike by the dialogue (unless it is a palette file by size or values) and the modes behind
// arguments.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/palette_formats.h"
#include "formats/palette_writers.h"

namespace {

using fade::PaletteFormat;
using fade::UnclaimedFile;

constexpr std::string_view k_name = "pal";

// Every form a palette is written in, pywal the last.
constexpr auto k_form_count = static_cast<std::size_t>(fade::WrittenForm::pywal) + 1;

// The dialogue's refusal of several schemes advises otherwise than the
// modes behind arguments; every other word is the same.
bool same(const fade::PaletteReading& a, const fade::PaletteReading& b) {
    const bool advice_differs = a.fault && a.fault->kind == fade::FaultKind::several_schemes;
    return a.format == b.format && a.palette.components == b.palette.components &&
           a.fault.has_value() == b.fault.has_value() && (advice_differs || a.message == b.message);
}

bool is_palette_file_by_rule(std::string_view bytes) {
    return bytes.size() <= 48 ||
           std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) <= 63; });
}

// The formats whose faults are told by a byte, or by a parser that may give
// no line for a value, and those whose text is not cut into lines by the
// reader, so a CR may sit inside a value.
bool is_binary(PaletteFormat format) {
    return format == PaletteFormat::riff || format == PaletteFormat::act ||
           format == PaletteFormat::aco;
}

bool is_parsed(PaletteFormat format) {
    constexpr std::array parsed{PaletteFormat::base16,
                                PaletteFormat::alacritty_toml,
                                PaletteFormat::alacritty_yaml,
                                PaletteFormat::wezterm,
                                PaletteFormat::windows_terminal,
                                PaletteFormat::iterm2,
                                PaletteFormat::gogh,
                                PaletteFormat::pywal};
    return std::ranges::find(parsed, format) != parsed.end();
}

bool same_eight_bits(const std::optional<base::Colour>& again,
                     const std::optional<base::Colour>& given) {
    // A written file gives no default colour its palette lacked.
    return !again || (given && again->eight_bit() == given->eight_bit());
}

// Held at 8 bits or on the 0-63 scale, where every form keeps the fade's
// values too.
bool eight_or_six_bits(const fade::SourcePalette& palette) {
    return std::ranges::all_of(palette.colours, [](const base::Colour& colour) {
        return std::ranges::all_of(colour.components, [](const base::Component& c) {
            return c.scale == base::Scale::six_bit ||
                   (c.scale == base::Scale::fraction && c.most == 255);
        });
    });
}

// base16 gives a bright colour its normal one's key: it refuses the others.
bool brights_repeat(const fade::SourcePalette& pc) {
    const fade::SourcePalette ansi = fade::pc_order(pc);
    for (std::size_t c = 9; c < 15; ++c)
        if (ansi.colours[c].eight_bit() != ansi.colours[c - 8].eight_bit()) return false;
    return true;
}

// Written in every form and read again: the form that claims it is the
// writer's, and each colour and default colour shows as it did (the 48-byte
// file: the fade's values as they were).
void reads_back(const fade::PaletteReading& reading) {
    const fade::SourcePalette& palette = reading.source;
    for (std::size_t n = 0; n < k_form_count; ++n) {
        const auto form = static_cast<fade::WrittenForm>(n);
        const fade::WrittenPalette written = fade::written_palette(form, "a", palette);
        if (!written.refusal.empty()) {
            if (form != fade::WrittenForm::base16 || brights_repeat(palette)) std::abort();
            continue;
        }
        const fade::PaletteReading again = fade::read_palette(written.bytes, {.name = k_name});
        if (again.format != written.format || again.fault) std::abort();
        if (form == fade::WrittenForm::palette_file) {
            if (again.palette.components != reading.palette.components) std::abort();
            continue;
        }
        for (std::size_t c = 0; c < palette.colours.size(); ++c)
            if (again.source.colours[c].eight_bit() != palette.colours[c].eight_bit()) std::abort();
        if (!same_eight_bits(again.source.foreground, palette.foreground) ||
            !same_eight_bits(again.source.background, palette.background) ||
            !same_eight_bits(again.source.cursor, palette.cursor))
            std::abort();
        if (eight_or_six_bits(palette) && again.palette.components != reading.palette.components)
            std::abort();
    }
}

std::string with_cr_lf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool palette_file_sized(std::string_view bytes) {
    return bytes.size() == 48 &&
           std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) <= 63; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fade::PaletteReading reading =
        fade::read_palette(bytes, {.name = k_name, .unclaimed = UnclaimedFile::palette_file});
    const fade::PaletteReading strict = fade::read_palette(
        bytes, {.name = k_name, .unclaimed = UnclaimedFile::palette_file_if_it_is_one});

    if (reading.format == PaletteFormat::none && reading.fault) {
        // A language broken: refused alike behind arguments, never a palette
        // file by the rule, and at a line of the file.
        const auto lines =
            static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        if (!same(reading, strict) || is_palette_file_by_rule(bytes) || reading.fault->line < 0 ||
            reading.fault->line > lines || !reading.message.starts_with(k_name))
            std::abort();
        return 0;
    }
    if (reading.format == PaletteFormat::none) {
        // The dialogue's reading of every file no format claims, and its
        // word when the file is not a palette file by the rule.
        if (reading.unclaimed == is_palette_file_by_rule(bytes)) std::abort();
        if (reading.fault || !reading.message.empty() ||
            reading.palette.components != fade::palette_from_bytes(bytes).components)
            std::abort();
        // Behind arguments: the refusal of a file that is not a palette
        // file, or the fault of a language a small palette file breaks.
        const bool refused_as_no_palette =
            strict.fault && strict.fault->line == 0 && !is_palette_file_by_rule(bytes) &&
            strict.message == std::string(k_name) +
                                  ": not a palette file tarnvel reads (tarnvel --help lists "
                                  "the formats)";
        const bool language_broken = strict.fault && is_palette_file_by_rule(bytes) &&
                                     strict.message.starts_with(std::string(k_name) + ":");
        if (!same(reading, strict) &&
            (strict.format != PaletteFormat::none || !(refused_as_no_palette || language_broken) ||
             strict.palette.components != fade::Palette{}.components))
            std::abort();
        if (std::ranges::all_of(reading.palette.components, fade::in_range)) reads_back(reading);
        return 0;
    }
    if (!same(reading, strict)) std::abort();
    if (reading.fault) {
        const auto lines =
            static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        if (reading.fault->what.empty() || !reading.message.starts_with(k_name) ||
            reading.palette.components != fade::Palette{}.components)
            std::abort();
        const bool no_line = is_binary(reading.format) || size > fade::k_longest_palette_file;
        if (no_line ? reading.fault->line != 0
                    : reading.fault->line < (is_parsed(reading.format) ? 0 : 1) ||
                          reading.fault->line > lines)
            std::abort();
        return 0;
    }
    if (!reading.message.empty()) std::abort();
    if (!std::ranges::all_of(reading.palette.components, fade::in_range)) std::abort();
    if ((reading.given == fade::k_colour_count) != reading.missing.empty() || reading.given < 0)
        std::abort();
    // A scheme named for a file of one palette without names.
    const fade::PaletteReading named =
        fade::read_palette(bytes, {.name = k_name, .scheme = std::string_view("light")});
    if (reading.schemes.empty() &&
        (!named.fault || named.fault->kind != fade::FaultKind::one_palette))
        std::abort();

    // A 48-byte file of 0-63 values is the palette file, whatever it spells,
    // and a binary format is told by its bytes and its size: the line ends
    // that make a text one of those change what it is.
    const std::string crlf = with_cr_lf(bytes);
    if (!is_binary(reading.format) && !is_parsed(reading.format) && !bytes.starts_with("RIFF") &&
        !palette_file_sized(crlf)) {
        const fade::PaletteReading again = fade::read_palette(crlf, {.name = k_name});
        if (!is_binary(again.format) && !same(reading, again)) std::abort();
    }
    reads_back(reading);
    return 0;
}
