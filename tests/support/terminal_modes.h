#pragma once
// The modes a shell leaves on a new terminal, to compare a session's
// terminal with after the program has ended.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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

// Every flag, control character and speed as it was; what differs, when not.
inline testing::AssertionResult same_modes(const termios& now, const termios& before) {
    if (now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
        now.c_cflag == before.c_cflag && now.c_lflag == before.c_lflag &&
        std::equal(now.c_cc, now.c_cc + NCCS, before.c_cc) &&
        ::cfgetispeed(&now) == ::cfgetispeed(&before) &&
        ::cfgetospeed(&now) == ::cfgetospeed(&before))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << std::hex << "lflag " << now.c_lflag << " (was " << before.c_lflag << "), iflag "
           << now.c_iflag << " (was " << before.c_iflag << "), oflag " << now.c_oflag << " (was "
           << before.c_oflag << ")";
}

// Bytes waiting in a terminal's input, for the shell to read.
inline int waiting_input(int device) {
    int waiting = -1;
    ::ioctl(device, FIONREAD, &waiting);
    return waiting;
}
inline int waiting_input(const std::string& device_name) {
    const int device = ::open(device_name.c_str(), O_RDWR | O_NOCTTY);
    const int waiting = waiting_input(device);
    ::close(device);
    return waiting;
}

}  // namespace testing_support
