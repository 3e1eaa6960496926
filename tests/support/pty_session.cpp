/*
 * Opens a pseudo-terminal, starts a program on its slave side and plays the user from the master
 * side. The constructor prepares everything and forks; the child wires its streams to the slave
 * and calls execve, while the test keeps only the master. Output passes through read_output, which
 * appends it to the raw log, feeds the emulated screen and sends back the terminal's answers. The
 * waiting methods are loops around that one read, so the screen changes only while a test waits or
 * reads. A hang-up and a reaped child are each remembered, and later calls depend on both.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace testing_support {

namespace {

constexpr uid_t nobody = 65534;
// Longest single pause in wait_exit and type_while_reading, so both look at their deadline about
// every 10 ms.
constexpr std::chrono::milliseconds exit_poll{10};

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        bool replaced = false;
        // Names are compared with their equals sign: an added TERM=vt100 replaces TERM=xterm but
        // leaves TERMINFO=/x alone.
        for (const std::string& added : extra)
            if (added.substr(0, added.find('=') + 1) == text.substr(0, text.find('=') + 1))
                replaced = true;
        if (!replaced) env.emplace_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers borrow the strings' own buffers, so the strings must outlive the list and stay
// unchanged. The null at the end is what execve stops at.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Writes to descriptor 2, which is the test's own standard error until start_child has put the
// terminal there. It leaves by _exit so that the forked copy of the test runs no exit handlers and
// flushes no buffers inherited from the parent.
[[noreturn]] void child_fails(const char* what) {
    std::string message =
        std::string("pty_session: ") + what + ": " + std::strerror(errno) + "\r\n";
    (void)!::write(2, message.data(), message.size());
    ::_exit(127);
}

void redirect(const std::string& file, int flags, int target) {
    if (file.empty()) return;
    int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0) child_fails(file.c_str());
    ::close(fd);
}

// Runs in the child: the terminal becomes its controlling terminal and its
// standard streams, then the options apply.
[[noreturn]] void start_child(int master, int slave, const PtyOptions& options, char** argv,
                              char** envp) {
    ::close(master);
    // The order matters: only a session leader without a controlling terminal can take one, and
    // setsid makes the child just that.
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) child_fails("controlling terminal");
    for (int fd = 0; fd <= 2; ++fd)
        if (::dup2(slave, fd) < 0) child_fails("standard streams");
    // Comes before the redirections and execve, so relative file names and a relative program path
    // are resolved from the new directory.
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) < 0)
        child_fails(options.working_directory.c_str());
    redirect(options.stdin_file, O_RDONLY, 0);
    redirect(options.stdout_file, O_WRONLY | O_CREAT | O_TRUNC, 1);
    redirect(options.stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 2);
    // Changing the owner, the groups and the gid needs root, so setuid comes last; after it the
    // other calls would be refused.
    if (options.unprivileged && ::geteuid() == 0) {
        // The terminal belongs to its user, as a login would leave it.
        if (::fchown(slave, nobody, nobody) < 0 || ::setgroups(0, nullptr) < 0 ||
            ::setgid(nobody) < 0 || ::setuid(nobody) < 0)
            child_fails("unprivileged user");
    }
    // A slave numbered 0 to 2 is itself a standard stream, and closing it would take that stream
    // from the program.
    if (slave > 2) ::close(slave);
    ::execve(argv[0], argv, envp);
    child_fails(argv[0]);
}

}  // namespace

PtySession::PtySession(const std::string& path, const std::vector<std::string>& args,
                       const PtyOptions& options)
    : screen_(options.rows, options.cols), answer_(options.answer) {
    std::vector<std::string> argv_strings = {path};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = environment_with(options.env);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    int slave = -1;
    // On failure pid_ stays -1, so wait_exit returns the default status at once and the destructor
    // has no child to kill.
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) < 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Done while this process still holds the slave open, so the terminal is alive to echo the
    // bytes and no child can read them first.
    type_ahead(options.typed_ahead);
    // The parent closes its slave after the fork; kept open, it would stop read_output from ever
    // seeing the hang-up.
    pid_ = ::fork();
    if (pid_ == 0) start_child(master_, slave, options, argv.data(), envp.data());
    ::close(slave);
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
}

PtySession::~PtySession() {
    // A reaped pid may already belong to another process, so it is not signalled. Waiting after
    // the kill leaves no zombie.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

// A write may take only part of the bytes, so the rest is offered again. No output is read here.
void PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

testing::AssertionResult PtySession::type_while_reading(std::string_view bytes,
                                                        std::chrono::milliseconds timeout) {
    // With the master non-blocking, a write takes what fits and returns, so the loop can go on to
    // read. The old flags are put back at the end.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::size_t total = bytes.size();
    testing::AssertionResult result = testing::AssertionSuccess();
    while (!bytes.empty()) {
        if (std::chrono::steady_clock::now() >= deadline || hung_up_) {
            result = testing::AssertionFailure()
                     << (hung_up_ ? "the program closed the terminal" : "still typing") << " after "
                     << total - bytes.size() << " of " << total << " bytes";
            break;
        }
        pollfd ready{master_, POLLIN | POLLOUT, 0};
        if (::poll(&ready, 1, static_cast<int>(exit_poll.count())) <= 0) continue;
        if ((ready.revents & (POLLIN | POLLHUP)) != 0) read_output(std::chrono::milliseconds(0));
        if ((ready.revents & POLLOUT) == 0) continue;
        ssize_t written = ::write(master_, bytes.data(), bytes.size());
        // A write that takes nothing is simply tried again in the next round, until the deadline.
        if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::fcntl(master_, F_SETFL, flags);
    return result;
}

PtySession::Read PtySession::read_output(std::chrono::milliseconds timeout) {
    auto wait_ms = static_cast<int>(timeout.count());
    // Sleeps out the timeout even with nothing left to read, so a caller that polls in a loop,
    // such as wait_exit, does not spin.
    if (hung_up_ || master_ < 0) {
        ::poll(nullptr, 0, wait_ms);
        return Read::hung_up;
    }
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return Read::nothing;
    char buffer[4096];
    ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Read::nothing;
    if (count <= 0) {  // EIO: every descriptor of the terminal's other side is closed
        hung_up_ = true;
        return Read::hung_up;
    }
    std::string_view bytes(buffer, static_cast<std::size_t>(count));
    output_ += bytes;
    screen_.feed(bytes);
    // The emulator's replies are taken even when answer_ is set, and then overwritten, so they
    // neither reach the program nor pile up.
    std::string replies = screen_.take_replies();
    if (answer_) replies = answer_(bytes);
    if (!replies.empty()) send(replies);
    return Read::data;
}

testing::AssertionResult PtySession::wait_for(const std::function<bool(const VtermScreen&)>& done,
                                              std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before any read, so one that already holds returns without touching
    // the terminal.
    while (!done(screen_)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so 0.6 ms left counts as 0 and ends the
        // wait.
        if (left.count() <= 0)
            return testing::AssertionFailure()
                   << "still waiting after " << timeout.count() << " ms; the screen:\n"
                   << screen_.text();
        if (read_output(left) == Read::hung_up && !done(screen_))
            return testing::AssertionFailure() << "the program closed the terminal; the screen:\n"
                                               << screen_.text();
    }
    return testing::AssertionSuccess();
}

// The terminal echoes every byte it takes as one or more: once as many have
// come back, the line discipline has read them in its usual mode.
void PtySession::type_ahead(std::string_view bytes) {
    send(bytes);
    // Counting from zero works because the constructor calls this before any other output exists.
    // Typing "ab" waits for 2 echoed bytes; an empty string waits for none.
    while (output_.size() < bytes.size() && read_output(default_wait) == Read::data) {
    }
}

void PtySession::read_pending() {
    while (read_output(std::chrono::milliseconds(0)) == Read::data) {
    }
}

testing::AssertionResult PtySession::wait_for_text(std::string_view text,
                                                   std::chrono::milliseconds timeout) {
    auto result = wait_for([text](const VtermScreen& s) { return s.contains(text); }, timeout);
    if (!result) result << "(waiting for \"" << text << "\")";
    return result;
}

ExitStatus PtySession::wait_exit(std::chrono::milliseconds timeout) {
    // A second call returns the stored status, since a child can be reaped only once.
    if (reaped_ || pid_ <= 0) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int wait_status = 0;
    rusage used{};
    while (::wait4(pid_, &wait_status, WNOHANG, &used) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the program still runs after " << timeout.count()
                          << " ms; the screen:\n"
                          << screen_.text();
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &wait_status, 0, &used);
            status_.timed_out = true;
            break;
        }
        // Reading here does more than pace the loop: a program blocked on a full terminal could
        // never reach its exit.
        read_output(exit_poll);
    }
    reaped_ = true;
    // Output written just before the end can still wait in the terminal, so it is drained after
    // the reaping.
    while (read_output(std::chrono::milliseconds(0)) == Read::data) {
    }
    status_.peak_kib = used.ru_maxrss;
    // An exit with 3 gives code 3 and signal 0; a program killed at the deadline normally gives
    // code -1 and signal 9, with timed_out set.
    if (WIFEXITED(wait_status)) status_.code = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) status_.signal = WTERMSIG(wait_status);
    return status_;
}

void PtySession::kill(int signal) {
    // The guard also matters for a failed start: kill with pid -1 would signal every process the
    // test may reach.
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

void PtySession::resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
    // The emulator must keep the same grid as the terminal. Output still unread at this point is
    // laid out at the new size, even if it was written before.
    screen_.resize(rows, cols);
}

termios PtySession::terminal_modes() const {
    termios modes{};
    // On Linux the master reports the modes of the slave side, so what the program has set can be
    // seen without opening its device.
    if (::tcgetattr(master_, &modes) < 0) ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
    return modes;
}

std::string PtySession::terminal_name() const {
    // ptsname returns a static buffer that a later call may overwrite, hence the copy; a failure
    // gives an empty name.
    const char* name = ::ptsname(master_);
    return name != nullptr ? name : "";
}

}  // namespace testing_support

namespace testing_support {

std::string PtySession::device_name() const {
    const char* name = ::ptsname(master_);
    return name != nullptr ? name : "";
}

void PtySession::set_terminal_modes(const termios& modes) {
    // TCSANOW applies the modes at once, without waiting for output to drain or discarding unread
    // input.
    if (::tcsetattr(master_, TCSANOW, &modes) < 0)
        ADD_FAILURE() << "tcsetattr: " << std::strerror(errno);
}

}  // namespace testing_support
