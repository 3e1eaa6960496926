#pragma once
// The modes a shell leaves on a new terminal, to compare a session's
// terminal with after the program has ended.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace testing_support {

// The modes of a new terminal, which the session's terminal had before the
// program started (reading the session's own then would race the start).
inline termios new_terminal_modes() {
    int master = -1;
    int slave = -1;
    termios modes{};
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        ::tcgetattr(slave, &modes);
        ::close(master);
        ::close(slave);
    }
    return modes;
}

inline bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace testing_support
