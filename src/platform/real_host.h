#pragma once
#include "platform/host.h"

namespace platform {

// Decides which streams are terminals, installs the signal handlers, opens
// the screen's terminal and switches it to raw mode; then installs itself as
// the host. The terminal is given back at every end: exit_process (which
// ends the process with _exit), a return from main or std::exit, and a
// fatal signal.
Host& start_real_host();

// Every standard descriptor that is closed is opened on /dev/null, so that
// no descriptor the program opens later (the signal wake-up, a file) takes
// its place and is read or written as a standard stream. First thing at start.
void open_missing_standard_streams();

}  // namespace platform
