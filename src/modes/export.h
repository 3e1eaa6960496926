#pragma once
// The export mode: a fade script made into something to show or to play
// where tarnvel is not installed, in the form the output's extension (or
// --as) names: an animated GIF, a PNG of the whole fade, or a POSIX shell
// script. The script is read whole before anything is written; a named
// file is found as a scripted run finds its script's, and written whole
// under a temporary name beside it before it takes the name.
#include <array>
#include <cstdint>
#include <string_view>

#include "modes/command_line.h"
#include "services/exit_status.h"

namespace fade {

// After "tarnvel ", as usage lines show it.
inline constexpr std::string_view k_export_usage =
    "--export SCRIPT --out NAME [--as gif|png|sh] [--wait-unit U] [--hold MS]";

// The forms, as --as names them and as the output's extension tells them.
inline constexpr std::array<std::string_view, 3> k_export_forms{"gif", "png", "sh"};

// The mode's entry; it writes the named file whole by the road. A form it cannot tell and an --out that is the script are status 2;
// a malformed script (or, for the GIF and the script, a wait that is no
// whole number of units) 65; a script that cannot be read the error number
// of the road, and one that cannot be written its error number too.
Outcome run_export_mode(const ModeArguments& arguments, ModeContext& context);

// The pictures are drawn on a grid of text cells, as a terminal shows the
// preview, each cell this many pixels.
inline constexpr int k_cell_width = 12;
inline constexpr int k_cell_height = 18;
// The most step rows the PNG has; a longer fade shows evenly spaced steps,
// as --preview picks them, the first and the last among them.
inline constexpr std::int64_t k_picture_rows = 64;
// GIF frames shorter than this (in 1/100 s) are shown slower by browsers:
// such a step is not shown, and its time goes to the next frame.
inline constexpr std::int64_t k_shortest_gif_delay = 2;

struct PixelPoint {
    int x = 0;
    int y = 0;
};
// The middle of colour c's swatch in every frame of the GIF.
PixelPoint gif_swatch_middle(int colour);
// The middle of colour c's cell in row `row` of the PNG of a fade of
// `steps` steps: the step rows from 0, the final block's row after them.
PixelPoint png_cell_middle(std::int64_t row, int colour, std::int64_t steps);

}  // namespace fade
