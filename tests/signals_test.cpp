/*
 * Raises real signals in the test process and checks how they are noted and how they wake a
 * waiting poll. The notes belong to the process, not to a fixture, so what one test leaves behind
 * can reach the next. Taking a break or resize clears it, while the wakeup descriptor is emptied
 * by a separate drain.
 */
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace {

class Signals : public testing::Test {
  protected:
    void SetUp() override {
        platform::install_signal_handlers();
        // Not each test drains after raising, and a leftover wakeup would end the next wait at
        // once.
        platform::drain_signal_wakeups();
    }

    static bool wakeup_ready() {
        // A timeout of 0 makes this a check that never blocks.
        pollfd ready{platform::signal_wakeup_fd(), POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }
};

TEST_F(Signals, SigintIsNotedOnceAsABreak) {
    EXPECT_FALSE(platform::take_break_signal());
    ::raise(SIGINT);
    ::raise(SIGINT);
    EXPECT_TRUE(wakeup_ready());
    EXPECT_TRUE(platform::take_break_signal());
    EXPECT_FALSE(platform::take_break_signal());
    platform::drain_signal_wakeups();
    EXPECT_FALSE(wakeup_ready());
}

TEST_F(Signals, SigwinchIsNotedAsAResize) {
    EXPECT_FALSE(platform::take_resize_signal());
    ::raise(SIGWINCH);
    EXPECT_TRUE(platform::take_resize_signal());
    EXPECT_FALSE(platform::take_resize_signal());
}

// The check for 0 needs a process in which no termination signal has been noted yet.
TEST_F(Signals, TheFirstOfSigtermAndSighupIsKept) {
    EXPECT_EQ(platform::termination_signal_number(), 0);
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    EXPECT_EQ(platform::termination_signal_number(), SIGTERM);
}

// Whether the signal comes before the wait starts or during it, the wait ends.
TEST_F(Signals, AWaitOnInputEndsWhenASignalComes) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    pthread_t waiter = ::pthread_self();
    std::thread sender([waiter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::pthread_kill(waiter, SIGINT);
    });
    // Nothing is ever written to the pipe and the timeout is endless, so only the signal can end
    // this wait: by interrupting poll, or through the wakeup descriptor if it came earlier.
    pollfd ready[2] = {{pipe_ends[0], POLLIN, 0}, {platform::signal_wakeup_fd(), POLLIN, 0}};
    ::poll(ready, 2, -1);
    sender.join();
    EXPECT_TRUE(platform::take_break_signal());
    EXPECT_FALSE(ready[0].revents & POLLIN);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// By default SIGPIPE would kill the process at the write, before any check could run.
TEST_F(Signals, AWriteToAClosedPipeIsRefusedNotFatal) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    EXPECT_EQ(::write(pipe_ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(pipe_ends[1]);
}

}  // namespace
