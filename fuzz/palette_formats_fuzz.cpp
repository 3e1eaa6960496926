// Any bytes through the one entry that reads every palette format: it never
// crashes; no format means no fault and no colours; a fault names a line of
// the file (none for the binary formats) and gives no colours; a palette is
// all 0-63; a text format reads the same with CR LF line ends (unless they
// make it a 48-byte palette file); and a palette read, written again as a
// palette file, a GIMP palette, Xresources or a console file, reads back as
// itself.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fade/palette_formats.h"

namespace {

using fade::PaletteFormat;

constexpr std::string_view k_name = "pal";
constexpr std::array<int, 16> k_ansi_to_pc{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool same(const fade::PaletteReading& a, const fade::PaletteReading& b) {
    return a.format == b.format && a.palette.components == b.palette.components &&
           a.fault.has_value() == b.fault.has_value() && a.message == b.message;
}

std::string hex_byte(int value) {
    constexpr char digits[] = "0123456789abcdef";
    return {digits[value >> 4], digits[value & 15]};
}

std::string as_gimp(const fade::Palette& palette) {
    std::string text = "GIMP Palette\r\n";
    for (int c = 0; c < 16; ++c) {
        for (std::int16_t component : palette.colour(c))
            text += std::to_string(fade::eight_bit(component)) + '\t';
        text += "colour\r\n";
    }
    return text;
}

std::string as_xresources(const fade::Palette& palette) {
    std::string text = "! in ANSI order\n";
    for (int ansi = 0; ansi < 16; ++ansi) {
        text += "*.color" + std::to_string(ansi) + ": #";
        for (std::int16_t component : palette.colour(k_ansi_to_pc[static_cast<std::size_t>(ansi)]))
            text += hex_byte(fade::eight_bit(component));
        text += '\n';
    }
    return text;
}

std::string as_console(const fade::Palette& palette) {
    std::string text;
    for (std::size_t k = 0; k < 3; ++k) {
        for (int ansi = 0; ansi < 16; ++ansi)
            text += (ansi > 0 ? "," : "") + std::to_string(fade::eight_bit(palette.colour(
                                                k_ansi_to_pc[static_cast<std::size_t>(ansi)])[k]));
        text += '\n';
    }
    return text;
}

void reads_back(const std::string& bytes, PaletteFormat format, const fade::Palette& palette) {
    const fade::PaletteReading again = fade::read_palette_formats(bytes, k_name);
    if (again.format != format || again.fault || again.palette.components != palette.components)
        std::abort();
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
    const fade::PaletteReading reading = fade::read_palette_formats(bytes, k_name);
    const bool binary =
        reading.format == PaletteFormat::riff || reading.format == PaletteFormat::act;

    if (reading.fault || reading.format == PaletteFormat::none) {
        if (reading.palette.components != fade::Palette{}.components) std::abort();
    }
    if (reading.format == PaletteFormat::none && (reading.fault || !reading.message.empty()))
        std::abort();
    if (reading.fault) {
        const auto lines =
            static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        if (reading.fault->what.empty() || !reading.message.starts_with(k_name)) std::abort();
        if (binary || size > fade::k_longest_palette_file
                ? reading.fault->line != 0
                : reading.fault->line < 1 || reading.fault->line > lines)
            std::abort();
    } else if (!reading.message.empty()) {
        std::abort();
    }
    if (!std::ranges::all_of(reading.palette.components, fade::in_range)) std::abort();

    // A 48-byte file of 0-63 values is the palette file, whatever it spells:
    // the line ends that make a text that long or longer change what it is.
    const std::string crlf = with_cr_lf(bytes);
    if (reading.format != PaletteFormat::none && !binary && !bytes.starts_with("RIFF") &&
        !palette_file_sized(crlf) && !same(reading, fade::read_palette_formats(crlf, k_name)))
        std::abort();

    if (reading.format != PaletteFormat::none && !reading.fault) {
        if (fade::palette_from_bytes(fade::palette_file_bytes(reading.palette)).components !=
            reading.palette.components)
            std::abort();
        reads_back(as_gimp(reading.palette), PaletteFormat::gimp, reading.palette);
        reads_back(as_xresources(reading.palette), PaletteFormat::xresources, reading.palette);
        reads_back(as_console(reading.palette), PaletteFormat::setvtrgb, reading.palette);
    }
    return 0;
}
