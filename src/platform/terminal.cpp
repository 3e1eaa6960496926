#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/signals.h"

namespace platform {

namespace {

// Bytes the ends write to a descriptor, kept where a signal's handler reads
// them without allocating. Two buffers, so that one stays whole while the
// other is rewritten, and a handler never writes half of them.
template <std::size_t Size>
struct Farewell {
    int fd = -1;
    std::array<std::array<char, Size>, 2> bytes{};
    std::array<std::size_t, 2> length{};
    volatile std::sig_atomic_t current = 0;

    void keep(int to, std::string_view text) {
        const auto next = static_cast<std::size_t>(1 - current);
        // Better none than one cut inside an escape sequence.
        length[next] = text.size() <= Size ? text.size() : 0;
        if (length[next] > 0) {
            std::memcpy(bytes[next].data(), text.data(), length[next]);
            fd = to;
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
        current = static_cast<std::sig_atomic_t>(next);
    }
    std::string_view text() const {
        const auto now = static_cast<std::size_t>(current);
        return {bytes[now].data(), length[now]};
    }
    // Written as far as `fd` takes it at once; true when there was some.
    bool write() const {
        const std::string_view now = text();
        if (now.empty()) return false;
        write_without_waiting(fd, now);
        return true;
    }
};

// What a fatal signal's handler needs to give the terminals back, kept where
// it can reach it without allocating. Modes are restored from the one set
// last.
struct ModeSlot {
    int fd = -1;
    termios previous{};
    termios changed{};
    unsigned order = 0;  // when the mode was set: later ones go back first
    bool raw_transfer = false;
    volatile std::sig_atomic_t active = 0;
    Farewell<256> farewell;
};

// The screen's terminal, the keyboard's, and terminals named as files.
constexpr std::size_t max_modes = 18;
std::array<ModeSlot, max_modes> slots;
unsigned modes_set = 0;

// Takes a free slot and sets `mode` on `fd`; the slot, or nullptr.
ModeSlot* set_mode(int fd, const termios& previous, const termios& mode) {
    ModeSlot* slot = nullptr;
    for (ModeSlot& candidate : slots)
        if (!candidate.active) {
            slot = &candidate;
            break;
        }
    if (slot == nullptr) return nullptr;
    slot->fd = fd;
    slot->previous = previous;
    slot->changed = mode;
    slot->order = ++modes_set;
    slot->raw_transfer = false;
    slot->farewell.keep(fd, {});
    // Marked first, so that a fault from here on finds the mode to put back.
    slot->active = 1;
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
        slot->active = 0;
        return nullptr;
    }
    return slot;
}

// The active slot set before `before` and after every other one not yet
// visited: walking from the last set to the first.
ModeSlot* previous_set(unsigned before) {
    ModeSlot* found = nullptr;
    for (ModeSlot& slot : slots)
        if (slot.active && slot.order < before && (found == nullptr || slot.order > found->order))
            found = &slot;
    return found;
}

// The active slot set first after `after`: walking from the first set to the last.
ModeSlot* next_set(unsigned after) {
    ModeSlot* found = nullptr;
    for (ModeSlot& slot : slots)
        if (slot.active && slot.order > after && (found == nullptr || slot.order < found->order))
            found = &slot;
    return found;
}

Farewell<64> output_farewell;
// 16 colours sent back exactly, each as long as an entry's sequence can be.
Farewell<1024> palette_farewell;
// What only the run's end writes after them: the colour stack's pop.
Farewell<16> palette_ending;
// The note of the same colours: its directory, and its name ended by NUL,
// empty for none.
volatile std::sig_atomic_t palette_note_directory = -1;
std::array<char, 256> palette_note{};

void write_farewells(bool ending) {
    output_farewell.write();
    const bool palette = palette_farewell.write();
    if (ending) palette_ending.write();
    if (palette) ::tcflush(palette_farewell.fd, TCIFLUSH);
    for (ModeSlot& slot : slots)
        if (slot.active) slot.farewell.write();
}

// A terminal that reads takes a farewell's few bytes at once; one that does
// not is given this long in all before the rest is dropped.
constexpr int farewell_waits = 5;
constexpr int farewell_wait_milliseconds = 10;

// Every mode still set goes back, the last set first, so that two on the
// same device end in the mode the device had first.
void put_back_previous_modes() {
    for (ModeSlot* slot = previous_set(~0u); slot != nullptr; slot = previous_set(slot->order))
        ::tcsetattr(slot->fd, TCSANOW, &slot->previous);
}

int break_keyboard = -1;
termios keyboard_before_wait{};

}  // namespace

void set_break_keyboard(int fd) {
    break_keyboard = fd;
}

// Typed-ahead keys stay in the terminal (NOFLSH), and the screen's output
// is never flushed: the break end takes the keys and draws the screen.
BreakableWait::BreakableWait() {
    int fd = break_keyboard;
    termios mode{};
    if (fd < 0 || ::tcgetattr(fd, &mode) != 0 || (mode.c_lflag & ISIG) != 0) return;
    termios breaking = mode;
    breaking.c_lflag |= ISIG | NOFLSH;
    breaking.c_cc[VINTR] = 3;
    breaking.c_cc[VQUIT] = _POSIX_VDISABLE;
    breaking.c_cc[VSUSP] = _POSIX_VDISABLE;
    keyboard_before_wait = mode;
    changed_ = ::tcsetattr(fd, TCSANOW, &breaking) == 0;
}

BreakableWait::~BreakableWait() {
    if (changed_) ::tcsetattr(break_keyboard, TCSANOW, &keyboard_before_wait);
}

int open_screen_terminal(bool input_is_terminal, bool output_is_terminal) {
    if (output_is_terminal) return STDOUT_FILENO;
    if (!input_is_terminal) return -1;
    return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

UserTerminal::~UserTerminal() {
    if (in_owned_) ::close(in_);
    if (fd_owned_) ::close(fd_);
}

bool UserTerminal::open() {
    if (::isatty(STDOUT_FILENO) == 1) {
        fd_ = STDOUT_FILENO;
    } else {
        fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return false;
        fd_owned_ = true;
    }
    in_ = fd_;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_WRONLY) return true;
    const char* name = ::ttyname(fd_);
    in_ = name != nullptr ? ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -1;
    in_owned_ = in_ >= 0;
    return in_owned_;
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
            if (!may_retry_interrupted_call()) return false;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else made the descriptor non-blocking: wait until it takes more.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
            if (!may_retry_interrupted_call()) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool write_without_waiting(int fd, std::string_view bytes) {
    int saved = errno;
    // The descriptor is shared with the shell: it gets its own flags back, and
    // no signal ends the process while they are changed.
    sigset_t everything;
    sigset_t previous;
    sigfillset(&everything);
    ::sigprocmask(SIG_SETMASK, &everything, &previous);
    int flags = ::fcntl(fd, F_GETFL);
    bool made_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (flags < 0 || (made_non_blocking && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        errno = saved;
        return false;
    }
    int waits = 0;
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        bool full = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (!full || waits++ == farewell_waits) break;
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, farewell_wait_milliseconds);
    }
    if (made_non_blocking) ::fcntl(fd, F_SETFL, flags);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return bytes.empty();
}

int begin_raw_transfer(int fd) {
    termios mode{};
    // Whatever the host answers (ENOTTY, or EINVAL from a device such as
    // /dev/urandom), a descriptor without a terminal mode has none to switch.
    if (::tcgetattr(fd, &mode) != 0) return 0;
    termios raw = mode;
    ::cfmakeraw(&raw);
    ModeSlot* slot = set_mode(fd, mode, raw);
    if (slot == nullptr) return errno != 0 ? errno : EMFILE;
    slot->raw_transfer = true;
    return 0;
}

void end_raw_transfer(int fd) {
    for (ModeSlot& slot : slots) {
        if (!slot.active || !slot.raw_transfer || slot.fd != fd) continue;
        int drained = -1;
        while ((drained = ::tcsetattr(fd, TCSADRAIN, &slot.previous)) != 0 && errno == EINTR &&
               may_retry_interrupted_call()) {
        }
        if (drained != 0) ::tcsetattr(fd, TCSANOW, &slot.previous);
        slot.active = 0;
        return;
    }
}

RawMode::RawMode(int fd) {
    termios previous{};
    if (::tcgetattr(fd, &previous) != 0) return;
    termios mode = previous;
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
    ModeSlot* slot = set_mode(fd, previous, mode);
    if (slot == nullptr) return;
    slot_ = static_cast<int>(slot - slots.data());
    // Counted once the mode is set, so a line typed only in part counts too.
    int waiting = 0;
    bool enter_as_line_feed = (previous.c_iflag & (ICRNL | IGNCR)) == ICRNL;
    if (enter_as_line_feed && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        typed_ahead_.left = static_cast<std::size_t>(waiting);
}

void read_as_typed(TypedAhead& ahead, std::span<char> bytes) {
    std::span<char> typed = bytes.first(std::min(ahead.left, bytes.size()));
    std::replace(typed.begin(), typed.end(), '\n', '\r');
    ahead.left -= typed.size();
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
    slot.farewell.keep(slot.fd, bytes);
}

void set_output_farewell(int fd, std::string_view bytes) {
    output_farewell.keep(fd, bytes);
}

void set_palette_farewell(int fd, std::string_view bytes, std::string_view ending,
                          int note_directory, std::string_view note) {
    palette_note[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    palette_farewell.keep(fd, bytes);
    palette_ending.keep(fd, bytes.empty() ? std::string_view() : ending);
    palette_note_directory = note_directory;
    if (note.empty() || note.size() >= palette_note.size()) return;
    // The first byte last, so a handler sees the whole path or none.
    std::memcpy(palette_note.data() + 1, note.data() + 1, note.size() - 1);
    palette_note[note.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    palette_note[0] = note[0];
}

void RawMode::restore_after_fault() {
    write_farewells(true);
    if (!palette_farewell.text().empty() && palette_note[0] != '\0')
        ::unlinkat(palette_note_directory, palette_note.data(), 0);
    put_back_previous_modes();
    for (ModeSlot& slot : slots) slot.active = 0;
}

void RawMode::give_back_for_stop() {
    write_farewells(false);
    put_back_previous_modes();
}

// Set again in the order they were first set, so that each device ends in
// the mode the program gave it last.
void RawMode::take_back_after_stop() {
    for (ModeSlot* slot = next_set(0); slot != nullptr; slot = next_set(slot->order))
        ::tcsetattr(slot->fd, TCSANOW, &slot->changed);
}

}  // namespace platform
