#pragma once
// The terminal themes and the swatch files beyond the drawing programs'
// palettes, each told by what it holds: `claims_X` says whether a file is
// one, `read_X` reads its colours (the terminal's ANSI order for the themes)
// or gives the fault that stops it. The table of formats
// (fade/palette_formats.cpp) calls them in its order.
//
// Line-shaped files (theme_formats.cpp): kitty, Ghostty, foot, Konsole,
// xfce4-terminal, GNOME Terminal's palette line, and Photoshop's .aco.
// Files in a general language, read by its parser (parsed_themes.cpp):
// Alacritty (TOML and YAML), WezTerm (TOML), Windows Terminal (JSON with
// comments), iTerm2 (a property list, XML or binary), Gogh (YAML or JSON,
// or a JSON list of themes), base16 (YAML or JSON) and pywal (JSON).
#include "formats/format_reading.h"

namespace fade {

using format_reading::Fault;
using format_reading::Source;

bool claims_kitty(const Source& source);
Fault read_kitty(const Source& source, SourcePalette& palette);
bool claims_ghostty(const Source& source);
Fault read_ghostty(const Source& source, SourcePalette& palette);
bool claims_foot(const Source& source);
Fault read_foot(const Source& source, SourcePalette& palette);
bool claims_konsole(const Source& source);
Fault read_konsole(const Source& source, SourcePalette& palette);
bool claims_xfce4_terminal(const Source& source);
Fault read_xfce4_terminal(const Source& source, SourcePalette& palette);
bool claims_gnome_terminal(const Source& source);
Fault read_gnome_terminal(const Source& source, SourcePalette& palette);
bool claims_aco(const Source& source);
Fault read_aco(const Source& source, SourcePalette& palette);

bool claims_alacritty_toml(const Source& source);
Fault read_alacritty_toml(const Source& source, SourcePalette& palette);
bool claims_wezterm(const Source& source);
Fault read_wezterm(const Source& source, SourcePalette& palette);
bool claims_alacritty_yaml(const Source& source);
Fault read_alacritty_yaml(const Source& source, SourcePalette& palette);
bool claims_windows_terminal(const Source& source);
Fault read_windows_terminal(const Source& source, SourcePalette& palette);
bool claims_iterm2(const Source& source);
Fault read_iterm2(const Source& source, SourcePalette& palette);
bool claims_gogh(const Source& source);
Fault read_gogh(const Source& source, SourcePalette& palette);
bool claims_base16(const Source& source);
Fault read_base16(const Source& source, SourcePalette& palette);
bool claims_pywal(const Source& source);
Fault read_pywal(const Source& source, SourcePalette& palette);
// The fault of a file that no format claims but that begins in JSON, XML,
// YAML or TOML and breaks it: the parser's own position.
Fault syntax_fault(const Source& source);

}  // namespace fade
