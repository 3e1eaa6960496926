#pragma once
// The palette mode: the 16 colours of a palette file, read as the dialogue
// reads one. On a terminal a row of swatches with the colour numbers above
// and the values below; piped, a tab-separated table.
#include <string>
#include <vector>

#include "fade/command_line.h"
#include "services/preview_io.h"

namespace fade {

// The mode's entry: --palette FILE, "-" for standard input. The exit status:
// success; 66 for a file that cannot be read; 74 when standard output
// refuses the table, 141 when its reader has gone.
services::ExitStatus run_palette_mode(const ModeArguments& arguments, services::PreviewIo& io);

// The command line that follows "--palette", read by the table: 2 and its
// line for wrong arguments.
int run_palette(const std::vector<std::string>& args, services::PreviewIo& io);

}  // namespace fade
