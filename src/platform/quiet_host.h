#pragma once
#include "platform/host.h"

namespace platform {

// A host for a run that asks nothing: no screen, no keys, and console output
// dropped; the terminal is never switched. Installs the signal handlers, so a
// request to end closes the files first, and installs itself as the host.
Host& start_quiet_host();

}  // namespace platform
