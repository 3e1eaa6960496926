#pragma once
// The palette mode: the 16 colours of a palette (a palette file, any format
// palettes are kept in, told by what the file holds, or the terminal's own).
// On a terminal a row of swatches with the colour numbers above and the
// values below; piped, a tab-separated table; with --out, the palette written
// in the form the name's extension names (the 48-byte palette file for -).
#include <string>
#include <vector>

#include "modes/command_line.h"
#include "services/streams.h"

namespace fade {

// The mode's entry: --palette FILE, "-" for standard input, "terminal" for
// the terminal's colours. The exit status: success; 65 for a palette that
// breaks its format; the error number of a file that cannot be read; 66 for
// a terminal that does not report its colours; 74 when standard output
// refuses the table, 141 when its reader has gone. With --out NAME it
// writes the palette by the road, as a scripted run writes its script.
Outcome run_palette_mode(const ModeArguments& arguments, ModeContext& context);

}  // namespace fade
