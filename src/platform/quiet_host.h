#pragma once
#include "platform/host.h"

namespace platform {

struct QuietHostSettings {
    // The status a write to a pipe whose reader has gone ends the run with,
    // quietly, as a filter ends.
    int reader_gone_status = 0;
};

// A host for a run that asks nothing: no screen, no keys, and console output
// dropped; the terminal is never switched, not even one that a file opened
// names. Installs the signal handlers, SIGINT ending the run as SIGTERM does,
// so a request to end closes the files first, and installs itself as the host
// and its file calls as the file system.
Host& start_quiet_host(const QuietHostSettings& settings);

}  // namespace platform
