#pragma once
// Runs a program on a new pseudo-terminal and shows what it draws on a
// VtermScreen, so a test sees the screen a user would see. Every wait has a
// deadline: a test that waits in vain fails, it never hangs.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "process_checks.h"
#include "vterm_screen.h"

namespace testing_support {

struct PtyOptions {
    int rows = 25;
    int cols = 80;
    std::vector<std::string> env;   // "NAME=value", over the test's own environment
    std::string working_directory;  // empty: the test's own
    // Non-empty: standard output goes to this file (created or truncated)
    // while standard input and /dev/tty stay the terminal.
    std::string stdout_file;
    // Non-empty: standard input comes from this file; output stays the terminal.
    std::string stdin_file;
    // Non-empty: standard error goes to this file; the rest stays the terminal.
    std::string stderr_file;
    // Run as nobody (uid and gid 65534) when the test runs as root. The
    // working directory and the redirections are opened before that.
    bool unprivileged = false;
    // Typed on the terminal before the program starts, so they wait in its
    // input in the terminal's usual mode (which echoes them and turns a
    // carriage return into a line feed).
    std::string typed_ahead;
    // Set: the terminal's answers to what the program writes come from this
    // (given each piece as it is read) instead of from the emulator, so a
    // test plays a terminal that answers its own way, or not at all.
    std::function<std::string(std::string_view)> answer;
};

struct ExitStatus {
    int code = -1;           // the exit status, when the program exited
    int signal = 0;          // the signal that ended it, else 0
    bool timed_out = false;  // still running at the deadline (then killed)
    long peak_kib = 0;       // its peak resident memory, as wait4 reports it
};

class PtySession {
  public:
    // Starts `path` with `args` (after the program's name). A program that
    // cannot start exits with 127 after saying why on the terminal.
    explicit PtySession(const std::string& path, const std::vector<std::string>& args = {},
                        const PtyOptions& options = {});
    ~PtySession();  // a program still running is killed
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(std::string_view bytes);  // as typed on the terminal
    // Types `bytes` while reading what the program draws, so that a program
    // that answers every key never fills the terminal and stops taking them.
    [[nodiscard]] testing::AssertionResult type_while_reading(
        std::string_view bytes, std::chrono::milliseconds timeout = default_wait);
    // Reads the program's output into the screen until `done` holds.
    [[nodiscard]] testing::AssertionResult wait_for(
        const std::function<bool(const VtermScreen&)>& done,
        std::chrono::milliseconds timeout = default_wait);
    // Reads what the program has written so far into the screen, waiting
    // for nothing more.
    void read_pending();
    [[nodiscard]] testing::AssertionResult wait_for_text(
        std::string_view text, std::chrono::milliseconds timeout = default_wait);
    // Reads the output to the end and reaps the program; a program still
    // running at the deadline fails the test and is killed.
    ExitStatus wait_exit(std::chrono::milliseconds timeout = default_wait);
    void kill(int signal);
    // A new window size: the program gets SIGWINCH, the screen takes the size.
    void resize(int rows, int cols);

    termios terminal_modes() const;                 // of the terminal now
    void set_terminal_modes(const termios& modes);  // as a shell does
    std::string terminal_name() const;              // the program's side, /dev/pts/N
    const VtermScreen& screen() const { return screen_; }
    const std::string& output() const { return output_; }  // every byte so far
    pid_t pid() const { return pid_; }
    // The terminal's device, for a test that looks at what waits in its input.
    std::string device_name() const;

  private:
    enum class Read { data, nothing, hung_up };
    Read read_output(std::chrono::milliseconds timeout);
    void type_ahead(std::string_view bytes);

    VtermScreen screen_;
    std::string output_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool hung_up_ = false;
    bool reaped_ = false;
    ExitStatus status_;
    std::function<std::string(std::string_view)> answer_;
};

}  // namespace testing_support
