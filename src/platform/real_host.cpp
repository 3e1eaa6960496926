#include "platform/real_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <deque>
#include <optional>
#include <span>

#include "platform/keys.h"
#include "platform/renderer.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

using Clock = KeyDecoder::Clock;

// A terminal that reports no size is taken to be the PC's own screen.
constexpr TerminalSize assumed_terminal{25, 80};

// Keys decoded and waiting to be handled. More typed at once waits in the
// terminal, so a flood of keys takes no more memory than this.
constexpr std::size_t max_waiting_keys = 4096;

bool same_device(int fd, int other) {
    struct stat first {};
    struct stat second {};
    return other >= 0 && ::fstat(fd, &first) == 0 && ::fstat(other, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

class RealHost final : public Host {
  public:
    RealHost();
    ~RealHost() override { leave_terminal(); }
    RealHost(const RealHost&) = delete;
    RealHost& operator=(const RealHost&) = delete;

    bool input_is_terminal() override { return input_terminal_; }
    bool output_is_terminal() override { return output_terminal_; }
    Grid* screen() override { return screen_fd_ >= 0 ? &grid_ : nullptr; }
    void show_screen() override;
    void bell() override;
    Key read_key() override;
    bool key_waiting() override;
    void wait_for_input() override;
    void discard_keys() override;
    void pause(std::chrono::milliseconds delay) override;
    bool write_output(std::string_view bytes) override { return write_all(STDOUT_FILENO, bytes); }
    void write_error_line(std::string_view line) override {
        error_lines_ += line;
        error_lines_ += '\n';
    }
    int termination_signal() override;
    [[noreturn]] void exit_process(int status) override;

  private:
    void take_terminal_input();
    void queue_decoded_keys();
    Key read_redirected_byte();
    void leave_terminal();

    bool input_terminal_;
    bool output_terminal_;
    int screen_fd_ = -1;
    // Declared in the order they are set; destroyed the other way round.
    std::optional<RawMode> screen_mode_;
    std::optional<RawMode> keyboard_mode_;
    Grid grid_;
    RenderState render_state_;
    std::string frame_;     // reused, so a frame costs no allocation once grown
    std::string farewell_;  // what leaves the terminal as a shell expects it, after the last frame
    std::string error_lines_;  // for standard error, once the terminal is given back
    TypedAhead typed_ahead_;
    KeyDecoder decoder_;
    std::deque<Key> keys_;
    bool hung_up_ = false;
    bool left_ = false;
};

RealHost::RealHost()
    : input_terminal_(::isatty(STDIN_FILENO) == 1), output_terminal_(::isatty(STDOUT_FILENO) == 1) {
    // Handlers first: from the moment a mode is set, a fault gives it back.
    install_signal_handlers();
    screen_fd_ = open_screen_terminal(input_terminal_, output_terminal_);
    if (screen_fd_ >= 0) screen_mode_.emplace(screen_fd_);
    // Keys typed on a terminal need its raw mode even where it is not the
    // screen, or is the screen reached through /dev/tty.
    if (input_terminal_ && !same_device(STDIN_FILENO, screen_fd_))
        keyboard_mode_.emplace(STDIN_FILENO);
    if (keyboard_mode_)
        typed_ahead_ = keyboard_mode_->typed_ahead();
    else if (input_terminal_ && screen_mode_)
        typed_ahead_ = screen_mode_->typed_ahead();
    if (input_terminal_) set_break_input(STDIN_FILENO);
    // Where the user types Ctrl+C: the keyboard, or the screen when the keys
    // come from a file.
    set_break_keyboard(input_terminal_ ? STDIN_FILENO : screen_fd_);
    if (screen_fd_ < 0) return;
    TerminalSize terminal = terminal_size(screen_fd_).value_or(assumed_terminal);
    TerminalSize screen = screen_size(terminal);
    reset_grid(grid_, screen.columns, screen.rows);
    render_state_.terminal_rows = terminal.rows;
    render_state_.terminal_cols = terminal.columns;
}

void RealHost::show_screen() {
    if (screen_fd_ < 0) return;
    if (take_resize_signal()) {
        TerminalSize terminal = terminal_size(screen_fd_).value_or(assumed_terminal);
        request_repaint(render_state_, terminal.rows, terminal.columns);
    }
    frame_.clear();
    render(render_state_, grid_, frame_);
    if (!frame_.empty()) write_all(screen_fd_, frame_);
    farewell_.clear();
    render_restore(render_state_, grid_, farewell_);
    // The shell's prompt starts a line of its own.
    if (grid_.cursor_col != 0) farewell_ += "\r\n";
    screen_mode_->set_farewell(farewell_);
}

void RealHost::bell() {
    if (screen_fd_ >= 0) write_all(screen_fd_, "\a");
}

// What the terminal has for us now, decoded, as far as the queue has room; a
// Ctrl+Break from a SIGINT joins the queue behind the keys that had come when
// the signal did, and ahead of those typed after it.
void RealHost::take_terminal_input() {
    // Refilled once half has been handled, so a flood costs a read for every
    // few thousand keys, not a few calls for each key. A SIGINT meanwhile
    // still has its place: the bytes that had come when it did.
    if (keys_.size() >= max_waiting_keys / 2) return;
    BreakHold hold;
    std::string before_break;
    if (take_break_signal(before_break)) {
        read_as_typed(typed_ahead_, before_break);
        decoder_.feed(before_break, Clock::now());
        queue_decoded_keys();
        keys_.push_back({KeyEvent::ctrl_break, {}});
    }
    std::array<char, 4096> bytes;
    while (keys_.size() < max_waiting_keys) {
        auto room = std::min(bytes.size(), max_waiting_keys - keys_.size());
        ssize_t got = ::read(STDIN_FILENO, bytes.data(), room);
        if (got > 0) {
            std::span<char> read{bytes.data(), static_cast<std::size_t>(got)};
            read_as_typed(typed_ahead_, read);
            decoder_.feed({read.data(), read.size()}, Clock::now());
            queue_decoded_keys();
            if (static_cast<std::size_t>(got) == room) continue;
        } else if (got < 0 && errno == EINTR) {
            if (may_retry_interrupted_call()) continue;
        } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            hung_up_ = true;  // EIO: the terminal has gone
        }
        break;
    }
    decoder_.expire(Clock::now());
    queue_decoded_keys();
}

void RealHost::queue_decoded_keys() {
    while (auto key = decoder_.take_key()) keys_.push_back({KeyEvent::key, std::move(*key)});
}

Key RealHost::read_key() {
    if (!input_terminal_) return read_redirected_byte();
    take_terminal_input();
    if (keys_.empty()) return {};
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

// One byte one keystroke, waited for; a signal that comes meanwhile ends the
// wait with no key, so the caller can look at it.
Key RealHost::read_redirected_byte() {
    drain_signal_wakeups();
    if (take_break_signal()) return {KeyEvent::ctrl_break, {}};
    if (termination_signal() != 0) return {};
    std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
    if (::poll(ready.data(), ready.size(), -1) <= 0 || ready[0].revents == 0) return {};
    unsigned char byte = 0;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return {KeyEvent::key, std::string(1, static_cast<char>(byte))};
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    return {KeyEvent::end_of_input, {}};
}

bool RealHost::key_waiting() {
    if (!input_terminal_) return false;
    take_terminal_input();
    return !keys_.empty();
}

void RealHost::wait_for_input() {
    // Emptied before anything is looked at: a signal from here on wakes the poll.
    drain_signal_wakeups();
    show_screen();
    // Redirected input is waited for by the read itself.
    if (!input_terminal_) return;
    take_terminal_input();
    if (!keys_.empty() || termination_signal() != 0) return;
    int timeout = -1;
    if (auto deadline = decoder_.deadline()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
    if (::poll(ready.data(), ready.size(), timeout) > 0 &&
        (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        hung_up_ = true;
}

void RealHost::discard_keys() {
    // A Ctrl+Break waiting to be read is a waiting key like any other.
    BreakHold hold;
    take_break_signal();
    if (!input_terminal_) return;
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    typed_ahead_ = {};
    decoder_.clear();
    keys_.clear();
}

// A wait of the program's own: SIGTERM or SIGHUP ends it early, as they end
// every other wait. A sleep, not a poll, so that whoever watches the program
// can tell this wait from the wait for a key; the signal interrupts it, and
// one that comes just before it sleeps is followed by the end's ticks.
void RealHost::pause(std::chrono::milliseconds delay) {
    show_screen();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
    timespec left{static_cast<time_t>(seconds.count()),
                  static_cast<long>(std::chrono::nanoseconds(delay - seconds).count())};
    while (termination_signal() == 0 && ::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// A terminal that hangs up without the signal ends the run as SIGHUP would.
int RealHost::termination_signal() {
    int signal_number = termination_signal_number();
    return signal_number == 0 && hung_up_ ? SIGHUP : signal_number;
}

void RealHost::exit_process(int status) {
    leave_terminal();
    if (!error_lines_.empty()) write_all(STDERR_FILENO, error_lines_);
    // Nothing is buffered in the process: every byte went out with write(2).
    ::_exit(status);
}

void RealHost::leave_terminal() {
    if (left_) return;
    left_ = true;
    if (screen_fd_ >= 0) {
        show_screen();
        // At a quiet end the terminal may have stopped reading.
        if (termination_signal() != 0)
            write_without_waiting(screen_fd_, farewell_);
        else
            write_all(screen_fd_, farewell_);
    }
    keyboard_mode_.reset();
    screen_mode_.reset();
}

}  // namespace

void open_missing_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as those below it are open.
        int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

Host& start_real_host() {
    static RealHost real;
    install_host(real);
    return real;
}

}  // namespace platform
