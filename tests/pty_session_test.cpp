/*
 * Runs small shell scripts inside a pseudo-terminal session and checks what comes back through it:
 * screen cells, raw output, exit status, terminal modes and redirected files. A test starts the
 * program by constructing the session, types or resizes, waits for text, then collects the exit.
 * Scripts that must not run ahead of the test block in `read` until a key is sent.
 */
#include "pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using testing_support::PtyOptions;
using testing_support::PtySession;

const std::string shell = "/bin/sh";

// A fresh directory for the files of one test, removed after it.
class PtySessionTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pty_session_XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so it needs the string's own
        // buffer, and `dir` is taken only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string read_file(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir;
};

TEST_F(PtySessionTest, ScreenShowsTheProgramsTextAndColours) {
    // The doubled backslashes leave the escapes for the shell's printf to expand.
    PtySession session(shell, {"-c", "printf 'plain\\n\\033[31;44mred on blue\\033[0m'; exit 3"});
    ASSERT_TRUE(session.wait_for_text("red on blue"));
    EXPECT_EQ(session.wait_exit().code, 3);
    EXPECT_EQ(session.screen().row_text(0), "plain");
    // SGR 31 and 44 carry ANSI colours 1 and 4; the screen reports PC numbers, where red is 4 and
    // blue 1.
    EXPECT_EQ(session.screen().cell(1, 0).fg, 4);  // PC red
    EXPECT_EQ(session.screen().cell(1, 0).bg, 1);  // PC blue
    EXPECT_EQ(session.screen().cell(0, 0).fg, testing_support::default_colour);
    EXPECT_NE(session.output().find("\x1b[31;44m"), std::string::npos);
}

TEST_F(PtySessionTest, TypedKeysReachTheProgram) {
    PtySession session(shell, {"-c", "read line; echo \"got $line\""});
    session.send("abc\r");
    EXPECT_TRUE(session.wait_for_text("got abc"));
    EXPECT_EQ(session.wait_exit().code, 0);
}

TEST_F(PtySessionTest, RedirectedOutputGoesToTheFileWhileTheTerminalStaysTheTty) {
    PtyOptions options;
    options.stdout_file = dir / "out.txt";
    // /dev/tty opens the controlling terminal whatever stdout is, so the second echo bypasses the
    // file.
    PtySession session(shell, {"-c", "echo to file; read x; echo \"to tty $x\" > /dev/tty"},
                       options);
    session.send("yes\r");
    EXPECT_TRUE(session.wait_for_text("to tty yes"));
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_FALSE(session.screen().contains("to file"));
    EXPECT_EQ(read_file(dir / "out.txt"), "to file\n");
}

TEST_F(PtySessionTest, RedirectedInputComesFromTheFile) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the shell opens it.
    std::ofstream(dir / "in.txt") << "from file\n";
    PtyOptions options;
    options.stdin_file = dir / "in.txt";
    PtySession session(shell, {"-c", "read line; echo \"got $line\"; test -t 0 || echo not a tty"},
                       options);
    // This line is printed last, so once it shows, the earlier one can be checked without waiting.
    EXPECT_TRUE(session.wait_for_text("not a tty"));
    EXPECT_TRUE(session.screen().contains("got from file"));
    EXPECT_EQ(session.wait_exit().code, 0);
}

TEST_F(PtySessionTest, EnvironmentWorkingDirectoryAndUser) {
    PtyOptions options;
    options.env = {"TARNVEL_PROBE=seen"};
    options.working_directory = dir;
    options.unprivileged = true;
    PtySession session(shell, {"-c", "echo \"$TARNVEL_PROBE $(pwd) $(id -u)\""}, options);
    // Only root can switch user, so an ordinary user's run keeps its own id.
    std::string user = ::geteuid() == 0 ? "65534" : std::to_string(::geteuid());
    EXPECT_TRUE(session.wait_for_text("seen " + dir.string() + " " + user));
    EXPECT_EQ(session.wait_exit().code, 0);
}

TEST_F(PtySessionTest, TerminalModesShowWhatTheProgramLeft) {
    // The `read` holds stty back until the modes before it have been sampled.
    PtySession session(shell, {"-c", "read x; stty raw -echo; echo done"});
    termios before = session.terminal_modes();
    session.send("\r");
    ASSERT_TRUE(session.wait_for_text("done"));
    EXPECT_EQ(session.wait_exit().code, 0);
    termios after = session.terminal_modes();
    EXPECT_NE(before.c_lflag & ECHO, 0u);
    EXPECT_EQ(after.c_lflag & ECHO, 0u);
}

TEST_F(PtySessionTest, SignalAndResizeReachTheProgram) {
    // `stty size` must run after the resize, hence the `read`. With `exec`, cat replaces the
    // shell, so the signal ends the session's own process and shows as a signal, not an exit code.
    PtySession session(shell, {"-c", "read x; stty size; exec cat"});
    session.resize(30, 100);
    session.send("\r");
    EXPECT_TRUE(session.wait_for_text("30 100"));
    EXPECT_EQ(session.screen().rows(), 30);
    session.kill(SIGTERM);
    testing_support::ExitStatus status = session.wait_exit();
    EXPECT_EQ(status.signal, SIGTERM);
    EXPECT_FALSE(status.timed_out);
}

TEST_F(PtySessionTest, TerminalAnswersQueries) {
    // A cursor position report comes back as typed input.
    PtySession session(shell,
                       {"-c", "stty raw -echo; printf '\\033[6n'; head -c 6 | tr '\\033' E"});
    // The reply is six bytes, ESC [ 1 ; 1 R, as many as head takes; tr makes the ESC visible as E.
    EXPECT_TRUE(session.wait_for_text("E[1;1R"));
    EXPECT_EQ(session.wait_exit().code, 0);
}

TEST_F(PtySessionTest, WaitingInVainFailsInsteadOfHanging) {
    // Without input cat neither prints nor exits, so only the 50 ms limit can end the wait.
    PtySession session(shell, {"-c", "exec cat"});
    EXPECT_FALSE(session.wait_for_text("never", 50ms));
    PtySession ended(shell, {"-c", "exit 0"});
    EXPECT_FALSE(
        ended.wait_for_text("never"));  // fails when the terminal closes, not at the deadline
}

TEST_F(PtySessionTest, ProgramThatCannotStartExitsWith127) {
    // The fresh directory is empty, so this path names no program.
    PtySession session((dir / "missing").string());
    EXPECT_EQ(session.wait_exit().code, 127);
    EXPECT_TRUE(session.screen().contains("missing"));
}

}  // namespace
