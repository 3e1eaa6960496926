#pragma once
// Palettes in the formats their makers keep them in: drawing programs' palette
// files and terminal themes, told apart by what the file holds, not by its
// name. A file that no format claims is the 48-byte palette file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fade/palette.h"
#include "fade/shown_file.h"
#include "formats/format_reading.h"
#include "services/file_road.h"
#include "services/terminal_colours.h"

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
    pywal,
};

struct PaletteReading {
    PaletteFormat format = PaletteFormat::none;
    // PC order: the colours as the file gives them, and the 0-63 values a
    // fade computes with (the 48-byte reading's as its bytes are); all 0 on
    // a fault.
    SourcePalette source;
    Palette palette;
    std::optional<PaletteFault> fault;
    std::string message;  // on a fault: "NAME:LINE: what", or "NAME: what" for line 0
    // The colours the file gave; those it lacks read as 0, and `missing`
    // names them for standard error ("colours 11 and 14 are not in it; read
    // as black"), or is empty.
    int given = k_colour_count;
    std::string missing;
    // The names of the schemes the file holds, where it holds named ones.
    std::vector<std::string> schemes;
    // No format claims the file and it is not a palette file by the rule
    // (at most 48 bytes, or no byte above 63); the dialogue reads it anyway.
    bool unclaimed = false;
};

// More than any palette in these formats needs. The caller reads up to one
// byte more; a file that a format claims and that is longer is a fault.
inline constexpr std::size_t k_longest_palette_file = std::size_t{1} << 20;

// What becomes of a file that no format claims: the dialogue reads every
// such file as the 48 bytes it always read; the modes behind arguments only
// a file that is a palette file (at most 48 bytes, or no byte above 63).
// The first is the dialogue's reading; a refusal of several schemes advises
// each as it can follow.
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

// A palette named on the command line: read whole by the road and read as
// above, a file no format claims only when it is a palette file. A fault of
// the file or of its format is the outcome, with its status and line (2 for
// a scheme named for a file of one palette); the colours the file lacks are
// the reading's `missing`, for the caller to say.
struct NamedPalette {
    PaletteReading reading;
    Outcome outcome;
    std::size_t size = 0;  // the file's bytes
};
NamedPalette read_named_palette(services::FileRoad& files, std::string_view name,
                                std::optional<std::string_view> scheme);

// A palette named on the command line as its source gives it, or what
// stopped its reading.
struct ArgumentPalette {
    Outcome outcome;
    SourcePalette palette;
};
// A named palette as above, the colours it lacks named on standard error;
// the name "terminal" is the terminal's colours, asked on the streams: none
// gives 66, Ctrl+C 130 and Esc 1.
ArgumentPalette read_argument_palette(services::Streams& streams, services::FileRoad& files,
                                      std::string_view name,
                                      std::optional<std::string_view> scheme);

// A terminal theme's colours, listed in the terminal's (ANSI) order, in the
// PC's order.
SourcePalette pc_order(const SourcePalette& ansi);

// How messages and headers name a format: "GIMP palette", "base16 scheme",
// "48-byte palette file"...
std::string_view format_name(PaletteFormat format);
// The name as a sentence names one: "an Alacritty TOML theme", "a kitty
// theme", "Xresources colours", "a 48-byte palette file".
std::string named_format(PaletteFormat format);

// The 48 bytes of the palette file that holds `palette`, which
// palette_from_bytes reads back as it is; each component clamped to 0-255.
std::string palette_file_bytes(const Palette& palette);

// Palettes from a file the user names or from the terminal
// (palette_sources.cpp).
// The dialogue's palette: the file read whole through file number 1, which
// is closed again; a file no format claims is read as its 48 bytes always
// were. A format's fault ends the run with status 65 and its line.
Palette load_palette_file(std::string_view name);
// The name that stands for the terminal's own colours, in place of a file.
inline constexpr std::string_view k_terminal_palette = "terminal";
// What standard error says when the terminal gave not all of its colours:
// none, or only some (tmux, for one, may answer for the first eight alone).
std::string terminal_refusal(const services::TerminalAnswer& answer);

// The terminal's colours as it reported them, in the PC's order, with the
// default colours it reported; `answer` holds every colour.
SourcePalette palette_of_terminal(const services::TerminalAnswer& answer);
}  // namespace fade
