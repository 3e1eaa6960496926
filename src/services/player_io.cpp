#include "services/player_io.h"

#include <cstdio>
#include <cstdlib>

namespace services {

namespace {
PlayerIo* installed = nullptr;
}

void install_player_io(PlayerIo& io) {
    installed = &io;
}

PlayerIo& player_io() {
    // The player reached before the entry point made its terminal is a fault
    // of the program itself: say so instead of following a null pointer.
    if (installed == nullptr) {
        std::fputs("tarnvel: internal error: the player was started without its terminal\n",
                   stderr);
        std::abort();
    }
    return *installed;
}

}  // namespace services
