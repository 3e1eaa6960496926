#include "platform/host.h"

namespace platform {

namespace {
Host* installed = nullptr;
}

Host& host() { return *installed; }
void install_host(Host& h) { installed = &h; }

}  // namespace platform
