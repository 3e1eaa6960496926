#pragma once
// The modes that show a file, run as the command line that follows their
// option: the tests, the preview's test program and its benchmark give the
// file name and flags in either order, as a user types them after it.
#include <string>
#include <vector>

#include "services/preview_io.h"

namespace testing_support {

// The exit status of `tarnvel --preview ARGS` on `io`.
int run_preview(const std::vector<std::string>& args, services::PreviewIo& io);
// The exit status of `tarnvel --palette ARGS` on `io`.
int run_palette(const std::vector<std::string>& args, services::PreviewIo& io);

}  // namespace testing_support
