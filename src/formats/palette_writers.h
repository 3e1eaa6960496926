#pragma once
// A palette written in every form tarnvel reads, each in that form's own
// words (terminal themes in ANSI order), chosen by the file name's extension
// or by --as. Each colour is rounded once, from its source's precision to
// the form's own: an 8-bit theme written as another 8-bit form keeps its
// values, and each written file reads back as the same palette, its default
// colours included where the form holds them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fade/palette.h"
#include "formats/palette_formats.h"

namespace fade {

// The forms a palette is written in; Alacritty and Gogh each have two
// syntaxes, told by the extension.
enum class WrittenForm : std::uint8_t {
    palette_file,
    jasc,
    riff,
    gimp,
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
    gogh_yaml,
    gogh_json,
    pywal,
};

// What --as takes, one name a form (Alacritty's and Gogh's syntax told by
// the extension).
inline constexpr std::array<std::string_view, 22> k_palette_forms{
    "pal",      "jasc",    "riff",      "gimp",       "act",
    "aco",      "hex",     "paint.net", "xresources", "base16",
    "setvtrgb", "kitty",   "alacritty", "wezterm",    "windows-terminal",
    "iterm2",   "ghostty", "foot",      "konsole",    "xfce4-terminal",
    "gogh",     "pywal"};

struct WriterChoice {
    std::optional<WrittenForm> form;
    std::string refusal;  // when the form cannot be told: why, for the usage line
};

// The form of `out` ("-" is standard output): --as where given, else the
// extension, matched without regard to case; "-" alone is the 48-byte file.
WriterChoice written_form(std::string_view out, std::optional<std::string_view> as);

struct WrittenPalette {
    PaletteFormat format = PaletteFormat::none;  // what reads it back
    std::string bytes;
    // Why the form cannot hold the palette: "colour 3 holds 200, above 63,
    // which a kitty theme cannot hold".
    std::string refusal;
};

// `name` is the file to write, as given: a theme that names itself takes
// its last component without the extension.
WrittenPalette written_palette(WrittenForm form, std::string_view name,
                               const SourcePalette& palette);

// Writes the palette in that form by the road, the name found or made as a
// script's name is. A palette the form cannot hold is refused with 65 and
// nothing is written.
Outcome write_palette_file(services::FileRoad& files, std::string_view name, WrittenForm form,
                           const SourcePalette& palette);

}  // namespace fade
