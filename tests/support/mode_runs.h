#pragma once
// The modes that show a file, run as the command line that follows their
// option: the tests, the preview's test program and its benchmark give the
// file name and flags in either order, as a user types them after it.
#include <string>
#include <vector>

#include "modes/command_line.h"

namespace testing_support {

// The exit status of `tarnvel --preview ARGS` in `context`.
int run_preview(const std::vector<std::string>& args, fade::ModeContext context);
// The exit status of `tarnvel --palette ARGS` in `context`.
int run_palette(const std::vector<std::string>& args, fade::ModeContext context);

}  // namespace testing_support
