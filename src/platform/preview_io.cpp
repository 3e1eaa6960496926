/*
 * Reports what standard output is, guards and writes it, and reads a file or standard input in two
 * passes. A LineFile must be opened before it is read; its reads hand out the buffered bytes
 * between begin_ and end_ and refill the buffer when the two meet. Input that cannot seek is also
 * written to a temporary file as it is read, and rewind() then moves the reading over to that
 * copy. Failures leave their errno in error_ until the next open or a later failure.
 */
#include "platform/preview_io.h"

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
    // A size counts only for a terminal, so output to a file or pipe keeps the 80 by 24 defaults.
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
    set_output_farewell(STDOUT_FILENO, k_colour_reset);
    // The farewell is set before the handlers go in, so a signal they catch finds it in place.
    install_ending_handlers();
    return true;
}

void clear_colour_guard() {
    // Only the farewell is withdrawn; the handlers stay installed.
    set_output_farewell(-1, {});
}

WriteRefusal write_standard_output(std::string_view bytes) {
    if (write_all(STDOUT_FILENO, bytes)) return {};
    return {std::strerror(errno), errno == EPIPE};
}

void take_refused_writes_as_errors() {
    // The disposition holds for the whole process, not just for standard output, and an ignored
    // signal stays ignored across exec.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

// An open takes the lowest free number, so a file opened earlier could sit on descriptor 1 and
// make it look open.
bool standard_output_closed() {
    return ::fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
}

void refuse_writes_on_standard_output() {
    // Open for reading only, so a write to it fails as one to a closed
    // descriptor does.
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // When descriptor 1 was the lowest one free, the open has already landed there, and closing it
    // would free the number again.
    if (fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
}

void write_standard_error(std::string_view text) {
    static_cast<void>(write_all(STDERR_FILENO, text));
}

LineFile::~LineFile() {
    let_go();
}

void LineFile::let_go() {
    // Standard input is only borrowed: owned_ is false for it, so it stays open.
    if (owned_) ::close(fd_);
    if (spool_ != nullptr) std::fclose(spool_);
    fd_ = -1;
    owned_ = false;
    origin_ = 0;
    spool_ = nullptr;
    spooling_ = false;
    begin_ = end_ = 0;
    at_end_ = false;
    error_ = 0;
}

void LineFile::fail(int error_number) {
    error_ = error_number;
}

bool LineFile::open(const std::string& path) {
    let_go();
    // A FIFO's open waits for its writer; a stop and continue on the way
    // is no reason to give up.
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR && take_up_interrupted_call());
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    owned_ = true;
    return start();
}

bool LineFile::open_standard_input() {
    let_go();
    fd_ = STDIN_FILENO;
    return start();
}

bool LineFile::start() {
    buffer_.resize(65536);
    // A seek by nothing moves nothing: it gives the starting offset, or fails where the input
    // cannot seek.
    origin_ = ::lseek(fd_, 0, SEEK_CUR);
    if (origin_ < 0) {
        // The copy begins with the first byte read, so a second pass over it starts at 0.
        origin_ = 0;
        spool_ = std::tmpfile();
        if (spool_ == nullptr) {
            fail(errno);
            return false;
        }
        spooling_ = true;
    }
    return true;
}

// Drops whatever the buffer held, so callers use it once that is consumed or no longer wanted. An
// end of file counts as success, with an empty buffer and at_end_ set.
bool LineFile::fill() {
    begin_ = end_ = 0;
    for (;;) {
        ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR && may_retry_interrupted_call()) continue;
        if (got < 0) {
            fail(errno);
            return false;
        }
        end_ = static_cast<std::size_t>(got);
        at_end_ = got == 0;
        // Written through the descriptor, past the stdio buffer, so nothing waits to be flushed
        // when rewind() reads the copy.
        if (spooling_ && !write_all(fileno(spool_), {buffer_.data(), end_})) {
            fail(errno);
            return false;
        }
        return true;
    }
}

// `keep` must be at least 1: with 0, a line with text would come back empty and the reading would
// not move on.
LineRead LineFile::next_line(std::string& line, std::size_t keep) {
    line.clear();
    bool started = false;
    for (;;) {
        if (begin_ == end_) {
            // Text after the last LF is still a line; the call after it reports the end. A file
            // that ends in LF gives no extra empty line.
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
        // With keep 4, "abcdef" gives "abcd" and then "ef". "abcd" and its LF are not cut: length
        // 4 equals the room, so the LF is consumed too and no empty line follows.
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

LineRead LineFile::next_line_view(std::string_view& line, std::string& space, std::size_t keep) {
    const char* from = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* found =
        available == 0 ? nullptr : std::memchr(from, '\n', std::min(available, keep + 1));
    // The search covers keep + 1 bytes, so a line of exactly `keep` bytes is found with its LF. If
    // just those bytes are buffered without an LF, the next fill may bring it, so next_line()
    // decides.
    if (found != nullptr || available > keep) {
        const std::size_t length =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from)
                             : keep;
        line = {from, length};
        begin_ += length + (found != nullptr ? 1 : 0);
        return LineRead::line;
    }
    const LineRead got = next_line(space, keep);
    line = space;
    return got;
}

// Shares the buffer's position with the line reads, so the two can be mixed. On failure `bytes`
// holds what was gathered before it.
bool LineFile::read_bytes(std::string& bytes, std::size_t most) {
    bytes.clear();
    while (bytes.size() < most) {
        if (begin_ == end_) {
            if (at_end_) return true;
            // A few bytes are wanted: no more is read than they need, and
            // never more than the buffer holds.
            ssize_t got =
                ::read(fd_, buffer_.data(), std::min(buffer_.size(), most - bytes.size()));
            // Once an end has been asked for, a read it broke off stays broken.
            if (got < 0 && errno == EINTR && may_retry_interrupted_call()) continue;
            if (got < 0) {
                fail(errno);
                return false;
            }
            // Here the buffer is only scratch space: begin_ and end_ stay equal, as these bytes go
            // straight to the caller.
            at_end_ = got == 0;
            bytes.append(buffer_.data(), static_cast<std::size_t>(got));
            // A second pass reads the copy: what came here belongs in it.
            if (spooling_ &&
                !write_all(fileno(spool_), {buffer_.data(), static_cast<std::size_t>(got)})) {
                fail(errno);
                return false;
            }
            continue;
        }
        // What a line read left over goes first: with 3 bytes buffered and `most` 10, those 3 are
        // taken and the next read asks for 7.
        std::size_t taken = std::min(end_ - begin_, most - bytes.size());
        bytes.append(buffer_.data() + begin_, taken);
        begin_ += taken;
    }
    return true;
}

bool LineFile::rewind() {
    if (spooling_) {
        // Whatever the first pass left unread belongs in the copy too.
        while (!at_end_) {
            if (!fill()) return false;
        }
        // Cleared before the copy is read, or the second pass would append to the copy what it
        // reads from it.
        spooling_ = false;
        if (owned_) ::close(fd_);
        // A duplicate, so let_go() can close fd_ and spool_ separately. Both share one file
        // offset, which stands at the copy's end until the seek below.
        fd_ = ::dup(fileno(spool_));
        if (fd_ < 0) {
            fail(errno);
            return false;
        }
        owned_ = true;
    }
    if (::lseek(fd_, origin_, SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    begin_ = end_ = 0;
    // The end seen by the first pass would otherwise stop the second at once.
    at_end_ = false;
    return true;
}

}  // namespace platform
