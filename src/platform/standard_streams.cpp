#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/colour_sequences.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

OutputFacts standard_output_facts() {
    OutputFacts facts;
    facts.terminal = ::isatty(STDOUT_FILENO) == 1;
    if (auto size = terminal_size(STDOUT_FILENO); facts.terminal && size) {
        facts.columns = size->columns;
        facts.rows = size->rows;
    }
    const char* colour_term = std::getenv("COLORTERM");
    facts.direct_colour = colour_term != nullptr && (std::strcmp(colour_term, "truecolor") == 0 ||
                                                     std::strcmp(colour_term, "24bit") == 0);
    return facts;
}

bool guard_standard_output_colours() {
    if (::isatty(STDOUT_FILENO) != 1) return false;
    // A row may be cut off in the middle of a colour; the reset ends any
    // sequence the cut left open, so the shell's prompt comes back in the
    // terminal's own colours.
    set_output_restore_sequence(STDOUT_FILENO, k_colour_reset);
    install_ending_handlers();
    return true;
}

void clear_colour_guard() {
    set_output_restore_sequence(-1, {});
}

WriteRefusal write_standard_output(std::string_view bytes) {
    if (write_all(STDOUT_FILENO, bytes)) return {};
    return {std::strerror(errno), errno == EPIPE};
}

void take_refused_writes_as_errors() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void take_oversized_writes_as_errors() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

bool standard_output_closed() {
    return ::fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
}

void refuse_writes_on_standard_output() {
    // Open for reading only, so a write to it fails as one to a closed
    // descriptor does.
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

void write_standard_error(std::string_view text) {
    static_cast<void>(write_all(STDERR_FILENO, text));
}

}  // namespace platform
