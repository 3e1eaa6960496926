#pragma once
#include "platform/host.h"

namespace platform {

// Decides which streams are terminals, opens the screen's terminal, switches
// it to raw mode and installs the signal handlers; then installs itself as
// the host. The terminal is restored at every end.
Host& start_real_host();

}  // namespace platform
