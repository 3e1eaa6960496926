// Any bytes through the one reading every mode gives a palette file, as the
// dialogue reads a file no format claims and as the modes behind arguments
// do: it never crashes; a file no format claims is its 48 bytes, or (behind
// arguments) the one refusal when it is not a palette file; a fault names a
// line of the file (none for the binary formats) and gives no colours; a
// format's palette is all 0-63; a line-shaped text reads the same with CR LF
// line ends (unless they make it a 48-byte palette file); and a palette read
// and written again by every writer reads back as itself, in the writer's
// format.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fade/palette_formats.h"
#include "fade/palette_writers.h"

namespace {

using fade::PaletteFormat;
using fade::UnclaimedFile;

constexpr std::string_view k_name = "pal";

// One name for each writer, and one that has none.
constexpr std::array<std::string_view, 9> k_written_names{
    "a.pal",   "a.gpl",         "a.hex", "theme.Xresources", "kitty.conf", "alacritty.toml",
    "wt.json", "a.itermcolors", "a.bin"};

bool same(const fade::PaletteReading& a, const fade::PaletteReading& b) {
    return a.format == b.format && a.palette.components == b.palette.components &&
           a.fault.has_value() == b.fault.has_value() && a.message == b.message;
}

// The formats whose faults are told by a byte, or by a parser that may give
// no line for a value, and those whose text is not cut into lines by the
// reader, so a CR may sit inside a value.
bool is_binary(PaletteFormat format) {
    return format == PaletteFormat::riff || format == PaletteFormat::act ||
           format == PaletteFormat::aco;
}

bool is_parsed(PaletteFormat format) {
    constexpr std::array parsed{
        PaletteFormat::base16,  PaletteFormat::alacritty_toml,   PaletteFormat::alacritty_yaml,
        PaletteFormat::wezterm, PaletteFormat::windows_terminal, PaletteFormat::iterm2,
        PaletteFormat::gogh};
    return std::ranges::find(parsed, format) != parsed.end();
}

void reads_back(const fade::Palette& palette) {
    for (std::string_view name : k_written_names) {
        const fade::WrittenPalette written = fade::written_palette(name, palette);
        if (!written.refusal.empty()) std::abort();
        const fade::PaletteReading again = fade::read_palette(written.bytes, {.name = k_name});
        if (again.format != written.format || again.fault ||
            again.palette.components != palette.components)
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

    if (reading.format == PaletteFormat::none) {
        // The dialogue's reading of every file no format claims.
        if (reading.fault || !reading.message.empty() ||
            reading.palette.components != fade::palette_from_bytes(bytes).components)
            std::abort();
        if (!same(reading, strict) &&
            (strict.format != PaletteFormat::none || !strict.fault || strict.fault->line != 0 ||
             strict.message != std::string(k_name) +
                                   ": not a palette file tarnvel reads (tarnvel --help lists "
                                   "the formats)" ||
             strict.palette.components != fade::Palette{}.components || size <= 48))
            std::abort();
        if (std::ranges::all_of(reading.palette.components, fade::in_range))
            reads_back(reading.palette);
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

    // A 48-byte file of 0-63 values is the palette file, whatever it spells,
    // and a binary format is told by its bytes and its size: the line ends
    // that make a text one of those change what it is.
    const std::string crlf = with_cr_lf(bytes);
    if (!is_binary(reading.format) && !is_parsed(reading.format) && !bytes.starts_with("RIFF") &&
        !palette_file_sized(crlf)) {
        const fade::PaletteReading again = fade::read_palette(crlf, {.name = k_name});
        if (!is_binary(again.format) && !same(reading, again)) std::abort();
    }
    reads_back(reading.palette);
    return 0;
}
