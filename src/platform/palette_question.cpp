#include "platform/palette_question.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// Answers still on their way when the time ran out: at most this long more.
constexpr std::chrono::milliseconds k_late_answer_wait{1000};

bool readable(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// The terminal asked on, and the one its answers are read from (the same
// terminal opened again when standard output is open for writing alone).
struct Asked {
    int fd = -1;
    int in = -1;
    bool fd_owned = false;
    bool in_owned = false;

    Asked() = default;
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;
    ~Asked() {
        if (in_owned) ::close(in);
        if (fd_owned) ::close(fd);
    }
};

bool find_terminal(Asked& asked) {
    if (::isatty(STDOUT_FILENO) == 1) {
        asked.fd = STDOUT_FILENO;
    } else {
        asked.fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (asked.fd < 0) return false;
        asked.fd_owned = true;
    }
    asked.in = asked.fd;
    if (readable(asked.fd)) return true;
    const char* name = ::ttyname(asked.fd);
    asked.in = name != nullptr ? ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -1;
    asked.in_owned = asked.in >= 0;
    return asked.in_owned;
}

// A terminal that answered some questions but not all in time answers the
// rest late: one more fence, and once its answer has come every answer
// before it has too.
void await_late_answers(const Asked& asked, int fences_left) {
    if (!write_all(asked.fd, k_device_attributes_request)) return;
    using Clock = std::chrono::steady_clock;
    const auto stop = Clock::now() + k_late_answer_wait;
    PaletteAnswerReader late;
    std::array<char, 1024> bytes;
    while (late.fences() <= fences_left && termination_signal_number() == 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(stop - Clock::now());
        if (left.count() <= 0) return;
        pollfd ready{asked.in, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0 || (ready.revents & POLLIN) == 0)
            return;
        ssize_t got = ::read(asked.in, bytes.data(), bytes.size());
        if (got <= 0) return;
        late.feed({bytes.data(), static_cast<std::size_t>(got)});
        late.take_other();
    }
}

}  // namespace

std::optional<ReportedPalette> ask_terminal_colours(std::chrono::milliseconds timeout) {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "linux") == 0) return std::nullopt;
    Asked asked;
    if (!find_terminal(asked)) return std::nullopt;
    PaletteReport report;
    {
        RawMode mode(asked.fd);
        report = query_palette(asked.fd, timeout, asked.in);
        const bool heard =
            report.fences > 0 || std::any_of(report.colours.begin(), report.colours.end(),
                                             [](const auto& c) { return c.has_value(); });
        if (!report.fenced && heard && termination_signal_number() == 0)
            await_late_answers(asked, k_palette_entries - report.fences);
        ::tcflush(asked.in, TCIFLUSH);
    }
    return report.colours;
}

}  // namespace platform
