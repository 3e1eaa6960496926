#pragma once
// The palette mode: the 16 colours of a palette file, read as the dialogue
// reads one. On a terminal a row of swatches with the colour numbers above
// and the values below; piped, a tab-separated table.
#include <string>
#include <vector>

#include "services/preview_io.h"

namespace fade {

// args: what follows "--palette": the file name, "-" for standard input.
// The exit status: 0; 2 for wrong arguments; 66 for a file that cannot be
// read; 74 when standard output refuses the table.
int run_palette(const std::vector<std::string>& args, services::PreviewIo& io);

}  // namespace fade
