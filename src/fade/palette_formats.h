#pragma once
// Palettes in the formats their makers keep them in: drawing programs' palette
// files and terminal themes, told apart by what the file holds, not by its
// name. A file that no format claims is the 48-byte palette file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fade/palette.h"

namespace fade {

enum class PaletteFormat : std::uint8_t {
    none,  // no format claims the file: it is the 48-byte palette file
    gimp,
    jasc,
    riff,
    act,
    hex,
    paint_net,
    xresources,
    base16,
    setvtrgb,
};

struct PaletteFault {
    std::int64_t line = 0;  // from 1; 0 for the file as a whole (a binary one says where)
    std::string what;
};

struct PaletteReading {
    PaletteFormat format = PaletteFormat::none;
    Palette palette;  // PC order, 0-63; all 0 when no format claims it or on a fault
    std::optional<PaletteFault> fault;
    std::string message;  // on a fault: "NAME:LINE: what", or "NAME: what" for line 0
};

// More than any palette in these formats needs. The caller reads up to one
// byte more; a file that a format claims and that is longer is a fault.
inline constexpr std::size_t k_longest_palette_file = std::size_t{1} << 20;

// The whole of a file's bytes; `name` as messages show it. Drawing programs'
// palettes give their first 16 colours in their order, terminal themes are
// reordered from ANSI to PC order; colours a file lacks are 0.
PaletteReading read_palette_formats(std::string_view bytes, std::string_view name);

// A terminal theme's colours, listed in the terminal's (ANSI) order, in the
// PC's order.
Palette pc_order(const Palette& ansi);

// How messages and headers name a format: "GIMP palette", "base16 scheme"...
std::string_view format_name(PaletteFormat format);

// The 48 bytes of the palette file that holds `palette`, which
// palette_from_bytes reads back as it is; each component clamped to 0-255.
std::string palette_file_bytes(const Palette& palette);

}  // namespace fade
