/*
 * Runs the platform layer's terminal calls against real pseudo-terminals and pipes. The fixture
 * opens a fresh pair for a test: bytes written to the master arrive at the slave as typed keys,
 * and the slave's output and echo come back on the master. SetUp saves the slave's settings, and
 * the tests that end a RawMode compare the terminal with that copy. The type-ahead tests wait for
 * the echo before they switch modes, which fixes the order of events. The rest checks the screen
 * size mapping and write_all's handling of full and broken pipes.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/signals.h"

namespace {

using platform::RawMode;
using platform::TerminalSize;

TEST(ScreenSize, FollowsTheTerminalOnlyWhereThePcHadSuchAScreen) {
    // Each pair is the terminal, then the screen expected for it. Rows carry over when they are
    // exactly 25, 43 or 50, so 44 gives 25 and not 43. Columns give 80 from 80 up and 40 below
    // that, so 79 gives 40, and so does 20.
    const std::pair<TerminalSize, TerminalSize> cases[] = {
        {{24, 80}, {25, 80}},  {{25, 80}, {25, 80}}, {{43, 80}, {43, 80}},
        {{50, 132}, {50, 80}}, {{44, 80}, {25, 80}}, {{49, 200}, {25, 80}},
        {{30, 79}, {25, 40}},  {{25, 40}, {25, 40}}, {{50, 20}, {50, 40}},
    };
    for (auto [terminal, screen] : cases)
        EXPECT_EQ(platform::screen_size(terminal), screen)
            << terminal.rows << "x" << terminal.columns;
}

// A pseudo-terminal in the mode a shell leaves for a program it starts.
class Pty : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
        // With these flags already clear, the raw mode tests would pass without any switch having
        // happened.
        ASSERT_TRUE(cooked.c_lflag & ICANON);
        ASSERT_TRUE(cooked.c_oflag & OPOST);
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
    }

    termios mode() const {
        termios now{};
        ::tcgetattr(slave, &now);
        return now;
    }

    // Compares the flag words and control characters; line speeds are left out.
    static bool same_mode(const termios& a, const termios& b) {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
               a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
    }

    // The next `count` bytes `fd` has to read, or what came before they stopped coming.
    static std::string read_bytes(int fd, std::size_t count) {
        std::string got;
        char bytes[256];
        pollfd ready{fd, POLLIN, 0};
        // Ten seconds of silence end the loop, so missing output shows as a short string in the
        // caller's comparison and not as a hang.
        while (got.size() < count && ::poll(&ready, 1, 10000) == 1) {
            // Takes no more than was asked for, so later bytes stay queued for the next call.
            ssize_t n = ::read(fd, bytes, std::min(sizeof bytes, count - got.size()));
            if (n <= 0) break;
            got.append(bytes, static_cast<std::size_t>(n));
        }
        return got;
    }

    int master = -1;
    int slave = -1;
    termios cooked{};
};

TEST_F(Pty, TerminalSizeIsWhatTheTerminalReports) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(platform::terminal_size(slave), (TerminalSize{30, 100}));
    size = winsize{};
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    EXPECT_FALSE(platform::terminal_size(slave)) << "a terminal that reports no size";
    // A pipe is no terminal, so it has no size to ask for.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_FALSE(platform::terminal_size(pipe_ends[0]));
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

TEST_F(Pty, RawModeTakesKeysAsTypedAndSendsBytesAsWritten) {
    RawMode raw(slave);
    termios now = mode();
    EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_FALSE(now.c_iflag & (ICRNL | INLCR | IXON | ISTRIP));
    EXPECT_FALSE(now.c_oflag & OPOST);
    EXPECT_EQ(now.c_cc[VMIN], 0);
    EXPECT_EQ(now.c_cc[VTIME], 0);

    char nothing;
    EXPECT_EQ(::read(slave, &nothing, 1), 0) << "a read with nothing typed returns at once";
    // In the usual mode these are Enter, interrupt, suspend, stop, start, literal next, discard
    // and erase; the terminal would act on them or change them.
    const std::string typed = "\r\x03\x1a\x13\x11\x16\x0f\x7f";
    ASSERT_TRUE(platform::write_all(master, typed));
    EXPECT_EQ(read_bytes(slave, typed.size()), typed);
    // An echo of the keys would come before these.
    ASSERT_TRUE(platform::write_all(slave, "a\nb"));
    // With output processing on, the line feed would arrive as "\r\n".
    EXPECT_EQ(read_bytes(master, 3), "a\nb");
}

// Keys typed before the switch went through the terminal's usual mode, which
// turned Enter into a line feed; a line typed in part counts too, and a
// Ctrl+J typed after the switch stays one, whichever read brings it.
TEST_F(Pty, KeysTypedBeforeTheSwitchAreReadAsTyped) {
    ASSERT_TRUE(platform::write_all(master, "AB\rCD"));
    ASSERT_EQ(read_bytes(master, 6), "AB\r\nCD") << "the echo: the terminal has taken them";
    RawMode raw(slave);
    platform::TypedAhead ahead = raw.typed_ahead();
    // A, B, Enter, C and D: the unfinished line counts too.
    EXPECT_EQ(ahead.left, 5u);
    ASSERT_TRUE(platform::write_all(master, "\n"));
    // The reads split as "AB\nC" and "D\n". The first takes the count from 5 to 1 and gets its
    // Enter back; the second spends the last one on D, so the final line feed stays.
    std::string first = read_bytes(slave, 4);
    std::string rest = read_bytes(slave, 2);
    platform::read_as_typed(ahead, first);
    platform::read_as_typed(ahead, rest);
    EXPECT_EQ(first + rest, "AB\rCD\n");
    EXPECT_EQ(ahead.left, 0u);
}

TEST_F(Pty, NothingIsTypedAheadWhereThePreviousModeKeptEnter) {
    termios keeps = cooked;
    keeps.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &keeps), 0);
    ASSERT_TRUE(platform::write_all(master, "AB\n"));
    ASSERT_EQ(read_bytes(master, 4), "AB\r\n");
    RawMode raw(slave);
    EXPECT_EQ(raw.typed_ahead().left, 0u);
}

TEST_F(Pty, TheModeComesBackAtTheEnd) {
    { RawMode raw(slave); }
    EXPECT_TRUE(same_mode(mode(), cooked));
}

TEST_F(Pty, TwoModesOnOneTerminalEndInItsFirstMode) {
    // O_NOCTTY keeps this open from making the terminal the test's controlling one.
    int again = ::open(::ttyname(slave), O_RDWR | O_NOCTTY);
    ASSERT_GE(again, 0);
    {
        RawMode first(slave);
        RawMode second(again);
        EXPECT_FALSE(mode().c_lflag & ICANON);
    }
    EXPECT_TRUE(same_mode(mode(), cooked));
    ::close(again);
}

TEST_F(Pty, AFatalSignalGivesTheTerminalBackAndStillEndsTheProcess) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        platform::install_signal_handlers();
        RawMode raw(slave);
        raw.set_restore_sequence("\x1b[0mfirst");
        raw.set_restore_sequence("\x1b[0mlast");
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    // Eight bytes: four of escape sequence and "last". The second sequence set replaced the first.
    EXPECT_EQ(read_bytes(master, 8), "\x1b[0mlast");
    EXPECT_TRUE(same_mode(mode(), cooked));
}

TEST(WriteAll, WritesEverythingThroughShortWrites) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK), 0);
    // One mebibyte is far more than a pipe holds by default, and the writing end stays
    // non-blocking, so write_all meets a full pipe on the way.
    const std::string sent(1 << 20, 'x');
    std::string received;
    std::thread reader([&] {
        char bytes[4096];
        ::fcntl(pipe_ends[0], F_SETFL, 0);
        for (ssize_t got; (got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0;)
            received.append(bytes, static_cast<std::size_t>(got));
    });
    EXPECT_TRUE(platform::write_all(pipe_ends[1], sent));
    ::close(pipe_ends[1]);
    // Closing the writing end gave the reader its end of file; without that this join would not
    // return.
    reader.join();
    ::close(pipe_ends[0]);
    EXPECT_EQ(received.size(), sent.size());
}

TEST(WriteAll, IsFalseWhenTheWriteIsRefused) {
    // By default SIGPIPE would end the test program at the write to the readerless pipe.
    platform::install_signal_handlers();
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    EXPECT_FALSE(platform::write_all(pipe_ends[1], "done.\r\n"));
    ::close(pipe_ends[1]);
    EXPECT_FALSE(platform::write_all(-1, "x"));
}

}  // namespace
