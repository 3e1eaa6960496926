#include "platform/player_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"

namespace platform {

namespace {

constexpr std::string_view k_hide_cursor = "\x1b[?25l";
// The status line stays; the shell's prompt comes on the next line.
constexpr std::string_view k_leave_line = "\x1b[0m\x1b[?25h\r\n";

// At the end, input is taken until it has been quiet this long (a late
// answer on its way), but no longer than the whole drain.
constexpr std::chrono::milliseconds k_quiet_input{30};
constexpr std::chrono::milliseconds k_longest_drain{200};
timespec until_now(PlayerTerminal::Clock::time_point until, PlayerTerminal::Clock::time_point now) {
    auto left = std::max(until - now, PlayerTerminal::Clock::duration::zero());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

PlayerTerminal::~PlayerTerminal() {
    give_back();
}

bool PlayerTerminal::open() {
    if (!terminal_.open()) return false;
    fd_ = terminal_.fd();
    key_fd_ = terminal_.in();
    const char* term = std::getenv("TERM");
    console_ = term != nullptr && std::strcmp(term, "linux") == 0;
    return true;
}

int PlayerTerminal::columns() const {
    auto size = terminal_size(fd_);
    return size ? size->columns : 80;
}

void PlayerTerminal::take(std::chrono::milliseconds timeout) {
    // Handlers first: from the moment a mode is set, a fault gives it back.
    install_signal_handlers();
    mode_.emplace(fd_);
    mode_->set_farewell(k_leave_line);
    taken_ = true;
    write(k_hide_cursor);
    if (!console_) {
        PaletteReport report = query_palette(fd_, timeout, key_fd_);
        reported_ = report.colours;
        query_fences_ = report.fences;
        heard_ = report.fences > 0 || std::any_of(reported_.begin(), reported_.end(),
                                                  [](const auto& c) { return c.has_value(); });
        hand_on(report.other, Clock::now());
    }
    restore_ = palette_restore(reported_, console_);
    set_palette_farewell(fd_, restore_);
}

void PlayerTerminal::write(std::string_view bytes) {
    if (termination_signal_number() != 0)
        write_without_waiting(fd_, bytes);
    else
        write_all(fd_, bytes);
}

void PlayerTerminal::hand_on(std::string_view bytes, Clock::time_point when) {
    if (!bytes.empty()) decoder_.feed(bytes, when);
}

// Answers that come late are cut out before the keys are decoded, so a
// colour answer never reads as keys.
void PlayerTerminal::take_input(Clock::time_point now) {
    std::array<char, 4096> bytes;
    for (;;) {
        ssize_t got = ::read(key_fd_, bytes.data(), bytes.size());
        if (got > 0) {
            last_input_ = now;
            answers_.feed({bytes.data(), static_cast<std::size_t>(got)});
            hand_on(answers_.take_other(), now);
            if (static_cast<std::size_t>(got) == bytes.size()) continue;
        } else if (got < 0 && errno == EINTR && may_retry_interrupted_call()) {
            continue;
        } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            hung_up_ = true;
        }
        break;
    }
    if (answers_.waiting() && now >= last_input_ + KeyDecoder::sequence_wait) {
        answers_.settle();
        hand_on(answers_.take_other(), last_input_);
    }
    decoder_.expire(now);
}

PlayerWait PlayerTerminal::wait(Clock::time_point until) {
    PlayerWait result;
    for (;;) {
        drain_signal_wakeups();
        if (int signal_number = termination_signal_number()) {
            result.input = PlayerInput::ended;
            result.signal = signal_number;
            return result;
        }
        if (take_break_signal()) {
            result.input = PlayerInput::interrupted;
            return result;
        }
        if (take_resize_signal()) {
            // A stop showed the cursor; the caller draws the rest.
            write(k_hide_cursor);
            result.input = PlayerInput::redraw;
            return result;
        }
        Clock::time_point now = Clock::now();
        take_input(now);
        while (auto key = decoder_.take_key()) result.keys.push_back(std::move(*key));
        if (!result.keys.empty()) {
            result.input = PlayerInput::keys;
            return result;
        }
        if (hung_up_) {
            result.input = PlayerInput::ended;
            result.signal = SIGHUP;
            return result;
        }
        if (now >= until) return result;
        Clock::time_point wake = until;
        if (auto deadline = decoder_.deadline()) wake = std::min(wake, *deadline);
        if (answers_.waiting()) wake = std::min(wake, last_input_ + KeyDecoder::sequence_wait);
        timespec left = until_now(wake, now);
        std::array<pollfd, 2> ready{{{key_fd_, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
        if (::ppoll(ready.data(), ready.size(), &left, nullptr) > 0 &&
            (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hung_up_ = true;
    }
}

void PlayerTerminal::suspend() {
    ::kill(0, SIGTSTP);
}

void PlayerTerminal::give_back() {
    if (!taken_) return;
    taken_ = false;
    const bool ending = hung_up_ || termination_signal_number() != 0;
    // A terminal that answered some questions but not all in time is asked
    // once more; it answers in order, so once that answer has come, every
    // answer before it has too.
    const bool ask_again = !ending && !console_ && (heard_ || fences_answered() > 0) &&
                           fences_answered() < k_palette_entries;
    if (ask_again) write(k_device_attributes_request);
    write(restore_);
    write(k_leave_line);
    set_palette_farewell(-1, {});
    if (ask_again) await_fences(key_fd_, answers_, k_palette_entries + 1 - query_fences_);
    if (!ending) drain_input();
    ::tcflush(key_fd_, TCIFLUSH);
    mode_.reset();
}

// What is still on its way (the rest of a key) is read and dropped; what is
// left then goes with the flush.
void PlayerTerminal::drain_input() {
    const auto stop = Clock::now() + k_longest_drain;
    auto last = Clock::now();
    std::array<char, 4096> bytes;
    for (auto now = Clock::now(); now < stop && now < last + k_quiet_input; now = Clock::now()) {
        timespec left = until_now(std::min(stop, last + k_quiet_input), now);
        pollfd ready{key_fd_, POLLIN, 0};
        if (::ppoll(&ready, 1, &left, nullptr) <= 0 || (ready.revents & POLLIN) == 0) break;
        if (::read(key_fd_, bytes.data(), bytes.size()) <= 0) break;
        last = Clock::now();
    }
}

}  // namespace platform
