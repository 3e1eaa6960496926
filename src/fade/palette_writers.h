#pragma once
// A palette written in the form a file name's extension names: the 48-byte
// palette file for .pal and for every extension without a writer of its
// own; a drawing program's palette or a terminal theme for the others. Each
// written file reads back as the same palette.
#include <string>
#include <string_view>

#include "fade/palette.h"
#include "fade/palette_formats.h"

namespace fade {

struct WrittenPalette {
    PaletteFormat format = PaletteFormat::none;  // what reads it back
    std::string bytes;
    // Why it cannot be written, when a component lies outside 0-63, which
    // the 48-byte palette file alone can hold: "colour 3 holds ...".
    std::string refusal;
};

// `name` is the file to write, as given; its extension is matched without
// regard to case.
WrittenPalette written_palette(std::string_view name, const SourcePalette& palette);

}  // namespace fade
