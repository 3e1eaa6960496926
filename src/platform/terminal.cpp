#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// What a fatal signal's handler needs to give the terminals back, kept where
// it can reach it without allocating. Slots fill in the order the modes were
// set and are restored from the last.
struct ModeSlot {
    int fd = -1;
    termios previous{};
    volatile std::sig_atomic_t active = 0;
    // Two buffers, so that one stays whole while the other is rewritten.
    std::array<std::array<char, 256>, 2> farewell{};
    std::array<std::size_t, 2> farewell_length{};
    volatile std::sig_atomic_t farewell_current = 0;
};

constexpr std::size_t max_modes = 2;  // the screen's terminal and the keyboard's
std::array<ModeSlot, max_modes> slots;

struct OutputFarewell {
    int fd = -1;
    std::array<char, 64> bytes{};
    std::size_t length = 0;
    volatile std::sig_atomic_t set = 0;
};
OutputFarewell output_farewell;

}  // namespace

int open_screen_terminal(bool input_is_terminal, bool output_is_terminal) {
    if (output_is_terminal) return STDOUT_FILENO;
    if (!input_is_terminal) return -1;
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

std::optional<TerminalSize> terminal_size(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return std::nullopt;
    return TerminalSize{size.ws_row, size.ws_col};
}

TerminalSize screen_size(TerminalSize terminal) {
    int rows = terminal.rows == 43 || terminal.rows == 50 ? terminal.rows : 25;
    int columns = terminal.columns < 80 ? 40 : 80;
    return {rows, columns};
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else made the descriptor non-blocking: wait until it takes more.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
        } else {
            return false;
        }
    }
    return true;
}

RawMode::RawMode(int fd) {
    std::size_t free = 0;
    for (std::size_t i = 0; i < max_modes; ++i)
        if (slots[i].active) free = i + 1;
    termios mode{};
    if (free == max_modes || ::tcgetattr(fd, &mode) != 0) return;
    ModeSlot& slot = slots[free];
    slot.fd = fd;
    slot.previous = mode;
    slot.farewell_length = {};
    mode.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // The screen's bytes go out exactly as built: every cursor move is explicit.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    // A read takes what has come and never waits; waiting is poll's job.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    // Marked first, so that a fault from here on finds the mode to put back.
    slot.active = 1;
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
        slot.active = 0;
        return;
    }
    slot_ = static_cast<int>(free);
}

RawMode::~RawMode() {
    if (slot_ < 0) return;
    ModeSlot& slot = slots[static_cast<std::size_t>(slot_)];
    ::tcsetattr(slot.fd, TCSANOW, &slot.previous);
    slot.active = 0;
}

void RawMode::set_farewell(std::string_view bytes) {
    if (slot_ < 0) return;
    ModeSlot& slot = slots[static_cast<std::size_t>(slot_)];
    auto next = static_cast<std::size_t>(1 - slot.farewell_current);
    // Better none than one cut inside an escape sequence.
    std::size_t length = bytes.size() <= slot.farewell[next].size() ? bytes.size() : 0;
    std::memcpy(slot.farewell[next].data(), bytes.data(), length);
    slot.farewell_length[next] = length;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.farewell_current = static_cast<std::sig_atomic_t>(next);
}

void set_output_farewell(int fd, std::string_view bytes) {
    output_farewell.set = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Better none than one cut inside an escape sequence.
    output_farewell.length = bytes.size() <= output_farewell.bytes.size() ? bytes.size() : 0;
    if (output_farewell.length > 0)
        std::memcpy(output_farewell.bytes.data(), bytes.data(), output_farewell.length);
    output_farewell.fd = fd;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    output_farewell.set = output_farewell.length > 0 ? 1 : 0;
}

void RawMode::restore_after_fault() {
    if (output_farewell.set)
        write_all(output_farewell.fd, {output_farewell.bytes.data(), output_farewell.length});
    for (ModeSlot& slot : slots) {
        if (!slot.active) continue;
        auto current = static_cast<std::size_t>(slot.farewell_current);
        write_all(slot.fd, {slot.farewell[current].data(), slot.farewell_length[current]});
    }
    for (std::size_t i = max_modes; i-- > 0;) {
        if (!slots[i].active) continue;
        ::tcsetattr(slots[i].fd, TCSANOW, &slots[i].previous);
        slots[i].active = 0;
    }
}

}  // namespace platform
