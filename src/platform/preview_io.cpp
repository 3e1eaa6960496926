#include "platform/preview_io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::array k_guarded_signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};
std::array<struct sigaction, k_guarded_signals.size()> previous_actions{};
std::array<bool, k_guarded_signals.size()> guarded{};

// A row may be cut off in the middle of a colour; the reset that follows
// ends any sequence the cut left open, so the shell's prompt comes back in
// the terminal's own colours.
void reset_colours_and_end(int signal_number) {
    static constexpr char reset[] = "\x1b[0m";
    ssize_t written = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
    static_cast<void>(written);
    // The handler was reset to the default action; the signal arrives once this returns.
    ::raise(signal_number);
}

void guard_colours() {
    struct sigaction action {};
    action.sa_handler = reset_colours_and_end;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (int number : k_guarded_signals) sigaddset(&action.sa_mask, number);
    for (std::size_t i = 0; i < k_guarded_signals.size(); ++i) {
        ::sigaction(k_guarded_signals[i], nullptr, &previous_actions[i]);
        // A signal the shell told us to ignore stays ignored.
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        ::sigaction(k_guarded_signals[i], &action, nullptr);
        guarded[i] = true;
    }
}

void unguard_colours() {
    for (std::size_t i = 0; i < k_guarded_signals.size(); ++i) {
        if (guarded[i]) ::sigaction(k_guarded_signals[i], &previous_actions[i], nullptr);
        guarded[i] = false;
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

RealPreviewIo::~RealPreviewIo() {
    if (guarding_) unguard_colours();
    if (fd_ >= 0) ::close(fd_);
    if (spool_ != nullptr) std::fclose(spool_);
}

void RealPreviewIo::fail(int error_number) {
    error_ = std::strerror(error_number);
}

bool RealPreviewIo::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    if (::lseek(fd_, 0, SEEK_CUR) < 0) {
        spool_ = std::tmpfile();
        if (spool_ == nullptr) {
            fail(errno);
            return false;
        }
        spooling_ = true;
    }
    return true;
}

bool RealPreviewIo::fill() {
    begin_ = end_ = 0;
    for (;;) {
        ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail(errno);
            return false;
        }
        end_ = static_cast<std::size_t>(got);
        at_end_ = got == 0;
        if (spooling_ && !write_all(fileno(spool_), {buffer_.data(), end_})) {
            fail(errno);
            return false;
        }
        return true;
    }
}

LineRead RealPreviewIo::next_line(std::string& line, std::size_t keep) {
    line.clear();
    bool started = false;
    for (;;) {
        if (begin_ == end_) {
            if (at_end_) return started ? LineRead::line : LineRead::end;
            if (!fill()) return LineRead::failed;
            continue;
        }
        const char* from = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const void* found = std::memchr(from, '\n', available);
        std::size_t length = found != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(found) - from)
                                 : available;
        std::size_t room = keep - line.size();
        if (length > room) {
            line.append(from, room);
            begin_ += room;
            return LineRead::line;
        }
        line.append(from, length);
        started = true;
        begin_ += length;
        if (found != nullptr) {
            ++begin_;
            return LineRead::line;
        }
    }
}

bool RealPreviewIo::rewind() {
    if (spooling_) {
        // Whatever the first pass left unread belongs in the copy too.
        while (!at_end_) {
            if (!fill()) return false;
        }
        spooling_ = false;
        ::close(fd_);
        fd_ = ::dup(fileno(spool_));
        if (fd_ < 0) {
            fail(errno);
            return false;
        }
    }
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    begin_ = end_ = 0;
    at_end_ = false;
    return true;
}

OutputFacts RealPreviewIo::output_facts() {
    OutputFacts facts;
    facts.terminal = ::isatty(STDOUT_FILENO) == 1;
    struct winsize size {};
    if (facts.terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) facts.columns = size.ws_col;
        if (size.ws_row > 0) facts.rows = size.ws_row;
    }
    const char* colour_term = std::getenv("COLORTERM");
    facts.direct_colour = colour_term != nullptr && (std::strcmp(colour_term, "truecolor") == 0 ||
                                                     std::strcmp(colour_term, "24bit") == 0);
    return facts;
}

bool RealPreviewIo::write_output(std::string_view bytes) {
    if (!guarding_ && ::isatty(STDOUT_FILENO) == 1) {
        guard_colours();
        guarding_ = true;
    }
    if (write_all(STDOUT_FILENO, bytes)) return true;
    fail(errno);
    return false;
}

void RealPreviewIo::write_error(std::string_view text) {
    static_cast<void>(write_all(STDERR_FILENO, text));
}

}  // namespace platform
