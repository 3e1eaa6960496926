#pragma once
// The preview mode: shows a fade script before it is played, one row per
// step with a swatch for each colour, or as a plain table when standard
// output is not a terminal. The file is checked whole before anything is
// drawn, and read a second time for the rows, so memory does not grow with
// the length of the script.
#include <cstdint>
#include <string>
#include <vector>

#include "fade/script_reader.h"
#include "modes/command_line.h"
#include "services/streams.h"

namespace fade {

// The mode's entry: --preview FILE and --all. The exit status: success; 65
// for a malformed script, or one longer than any tarnvel writes; the error
// number of a file that cannot be read; 74 when standard output refuses the
// preview, 141 when its reader has gone. FILE "-" is standard input.
Outcome run_preview_mode(const ModeArguments& arguments, ModeContext& context);

// Step i (from 0) of `rows` steps spread evenly over 1 to step_count, with
// the first and the last step among them.
std::int64_t shown_step(std::int64_t i, std::int64_t rows, std::int64_t step_count);

}  // namespace fade
