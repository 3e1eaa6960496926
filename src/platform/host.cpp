#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Host* installed = nullptr;
}

Host& host() {
    // A service reached before the entry point installed its host is a fault
    // of the program itself: say so instead of following a null pointer.
    if (installed == nullptr) {
        std::fputs("tarnvel: internal error: a service was used before the host was installed\n",
                   stderr);
        std::abort();
    }
    return *installed;
}
void install_host(Host& h) {
    installed = &h;
}

void Host::end_at_signal(int, int status) {
    exit_process(status);
    __builtin_unreachable();
}

void exit_process(int status) {
    host().exit_process(status);
    __builtin_unreachable();
}

void end_at_signal(int signal_number, int status) {
    host().end_at_signal(signal_number, status);
    __builtin_unreachable();
}

}  // namespace platform
