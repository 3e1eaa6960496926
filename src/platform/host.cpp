#include "platform/host.h"

namespace platform {

namespace {
Host* installed = nullptr;
}

Host& host() {
    return *installed;
}
void install_host(Host& h) {
    installed = &h;
}

void exit_process(int status) {
    installed->exit_process(status);
    __builtin_unreachable();
}

}  // namespace platform
