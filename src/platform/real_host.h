#pragma once
#include "platform/host.h"

namespace platform {

// Decides which streams are terminals, installs the signal handlers, opens
// the screen's terminal and switches it to raw mode; then installs itself as
// the host. The terminal is given back at every end: exit_process (which
// ends the process with _exit), a return from main or std::exit, and a
// fatal signal.
Host& start_real_host();

}  // namespace platform
