#pragma once
// Palettes in the formats their makers keep them in: drawing programs' palette
// files and terminal themes, told apart by what the file holds, not by its
// name. A file that no format claims is the 48-byte palette file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fade/format_reading.h"
#include "fade/palette.h"
#include "fade/shown_file.h"

namespace fade {

enum class PaletteFormat : std::uint8_t {
    none,  // no format claims the file: it is the 48-byte palette file
    gimp,
    jasc,
    riff,
    act,
    aco,
    hex,
    paint_net,
    xresources,
    base16,
    setvtrgb,
    kitty,
    alacritty_toml,
    alacritty_yaml,
    wezterm,
    windows_terminal,
    iterm2,
    ghostty,
    foot,
    konsole,
    xfce4_terminal,
    gogh,
    gnome_terminal,
};

struct PaletteReading {
    PaletteFormat format = PaletteFormat::none;
    // PC order; the 48-byte reading's components as its bytes are, a
    // format's on the 0-63 scale; all 0 on a fault.
    Palette palette;
    std::optional<PaletteFault> fault;
    std::string message;  // on a fault: "NAME:LINE: what", or "NAME: what" for line 0
};

// More than any palette in these formats needs. The caller reads up to one
// byte more; a file that a format claims and that is longer is a fault.
inline constexpr std::size_t k_longest_palette_file = std::size_t{1} << 20;

// What becomes of a file that no format claims: the dialogue reads every
// such file as the 48 bytes it always read; the modes behind arguments only
// a file that is a palette file (at most 48 bytes, or no byte above 63).
enum class UnclaimedFile : std::uint8_t { palette_file, palette_file_if_it_is_one };

struct PaletteRequest {
    std::string_view name = {};  // as messages show it
    UnclaimedFile unclaimed = UnclaimedFile::palette_file_if_it_is_one;
    // The scheme to take from a file that holds several.
    std::optional<std::string_view> scheme = {};
};

// The one reading of a palette's bytes, for every mode: the format that
// claims the bytes reads them, else the 48-byte palette file is read as the
// request has it. Drawing programs' palettes give their first 16 colours in
// their order, terminal themes are reordered from ANSI to PC order; colours
// a file lacks are 0.
PaletteReading read_palette(std::string_view bytes, const PaletteRequest& request);

// A terminal theme's colours, listed in the terminal's (ANSI) order, in the
// PC's order.
Palette pc_order(const Palette& ansi);

// How messages and headers name a format: "GIMP palette", "base16 scheme",
// "48-byte palette file"...
std::string_view format_name(PaletteFormat format);

// The 48 bytes of the palette file that holds `palette`, which
// palette_from_bytes reads back as it is; each component clamped to 0-255.
std::string palette_file_bytes(const Palette& palette);

// A palette named on the command line, or what stopped its reading.
struct NamedPalette {
    Outcome outcome;
    Palette palette;
    PaletteFormat format = PaletteFormat::none;  // none for the terminal's colours
    std::size_t length = 0;                      // the file's bytes
};
// A named file read whole by the road, read as load_palette_file reads it,
// but a file no format claims is read only when it is a palette file (at
// most 48 bytes, or no byte above 63); any other is a fault of what it
// holds, 65. A file's fault gives its error number and its line, a format's
// fault status 65 and its line. `scheme` picks one of a file's several
// schemes. The name "terminal" is the terminal's colours, asked on the
// streams: none gives 66, Ctrl+C 130 and Esc 1.
NamedPalette read_named_palette(services::Streams& streams, services::FileRoad& files,
                                std::string_view name, std::optional<std::string_view> scheme);

// Writes the palette by the road in the form the name's extension names
// (the 48-byte palette file for .pal and any name without a writer of its
// own). A palette that form cannot hold is refused with 65, before any file
// is made.
Outcome write_palette_file(services::FileRoad& files, std::string_view name,
                           const Palette& palette);
}  // namespace fade
