// Ends forced on the real program from outside while it writes: standard
// output whose reader has gone, and a termination signal while the script's
// reader has stopped taking it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fade_files.h"
#include "process_checks.h"
#include "process_runner.h"

namespace {

using testing_support::process_state;
using testing_support::signal_pending;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto k_deadline = 10s;
// The script goes out in writes of this many bytes, each one a pipe takes whole or not at all.
constexpr std::size_t k_text_buffer_size = 512;
// The source, the white target, the most steps and a wait text; the output name follows.
const std::string k_longest_fade = std::string("SRC.PAL\r") + "2" + "32767\r" + "10\r";

// The program in the current directory with its answers on standard input
// and its standard output on `output`, with the signals as a shell leaves
// them for a program it starts.
testing_support::ProcessSetup program(const std::string& answers, int output) {
    testing_support::ProcessSetup setup;
    setup.input = testing_support::Stream::of_bytes(answers);
    setup.output = testing_support::Stream::of_descriptor(output);
    return setup;
}

// Runs it to its end: the status it exited with, -1 when a signal ended it.
int run_to_end(const std::string& answers, int output) {
    return testing_support::run_process(program(answers, output)).status;
}

class Termination : public testing::Test {
  protected:
    void SetUp() override {
        fade_files::write_file("SRC.PAL", fade_files::worked_example_source());
    }
    fade_files::ScratchDirectory scratch_;
};

TEST_F(Termination, ClosedPipeOnStandardOutputIsADeviceError) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    testing_support::RunningProcess child(program(k_longest_fade + "OUT.TXT\r", pipe_ends[1]));
    ::close(pipe_ends[1]);
    EXPECT_EQ(child.wait().status, 57);
}

// The program sleeps inside a write(2) to `path`: nothing it does can end
// that write but a reader or a signal.
bool blocked_writing(pid_t pid, const fs::path& path) {
    const std::optional<testing_support::SleepingCall> call = testing_support::sleeping_call(pid);
    if (!call || call->number != SYS_write) return false;
    std::error_code error;
    const fs::path target = fs::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(call->first_argument), error);
    return !error && target == path;
}

// Reads `fd` (non-blocking) until `enough` bytes have come or, with `enough`
// 0, to its end; false when that takes past the deadline.
testing::AssertionResult read_into(int fd, std::string& bytes, std::size_t enough) {
    const auto deadline = std::chrono::steady_clock::now() + k_deadline;
    char buffer[4096];
    for (;;) {
        const ssize_t got =
            ::read(fd, buffer,
                   enough == 0 ? sizeof buffer : std::min(sizeof buffer, enough - bytes.size()));
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (enough != 0 && bytes.size() >= enough) return testing::AssertionSuccess();
            continue;
        }
        if (got == 0 && enough == 0) return testing::AssertionSuccess();
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= 0s)
            return testing::AssertionFailure() << "the reader got " << bytes.size() << " bytes";
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1,
               static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
}

TEST_F(Termination, SigtermWhileTheScriptWriteBlocksKeepsEveryWholeBufferWritten) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(quiet, 0);
    ASSERT_EQ(run_to_end(k_longest_fade + "FULL.TXT\r", quiet), 0);
    const std::string full = fade_files::read_file("FULL.TXT");

    const fs::path fifo = scratch_.path() / "OUT.TXT";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Open before the program, so its open for writing does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing_support::RunningProcess process(program(k_longest_fade + "OUT.TXT\r", quiet));
    const pid_t child = process.pid();
    ::close(quiet);

    std::string got;
    ASSERT_TRUE(read_into(reader, got, 1000));
    // The reader stops; the program fills the pipe and then waits in a write.
    const auto deadline = std::chrono::steady_clock::now() + k_deadline;
    while (!blocked_writing(child, fifo)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never blocked";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    // Taken only once the write has given up: a reader that made room first
    // would let the write finish and the signal interrupt nothing.
    while (signal_pending(child)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the signal was never taken";
        std::this_thread::sleep_for(1ms);
    }
    // Read only once the program has ended: a reader that made room sooner
    // would take the part buffer the end writes out when it can.
    while (process_state(child) != 'Z') {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never ended";
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(read_into(reader, got, 0));
    ::close(reader);
    EXPECT_EQ(process.wait().status, 143);

    EXPECT_LT(got.size(), full.size());
    // Where the pipe filled depends on when the reader took its first bytes,
    // so the cut need not fall at a line's end; but a buffer the pipe could
    // not take whole was dropped, never cut.
    EXPECT_EQ(got.size() % k_text_buffer_size, 0u) << got.size() << " bytes";
    const auto same = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), full.begin(), full.end()).first - got.begin());
    EXPECT_EQ(same, got.size()) << "the bytes written are the whole script's first bytes";
}

// The program sleeps inside the system call `number` (or `other`).
bool blocked_in(pid_t pid, long number, long other = -1) {
    const std::optional<testing_support::SleepingCall> call = testing_support::sleeping_call(pid);
    return call && (call->number == number || call->number == other);
}

struct BlockedCase {
    const char* name;
    std::string answers;
    bool reader_holds_fifo;  // OUT.TXT is a FIFO held open by a reader that never reads
    long call;               // the system call the program waits in
    int signal;
    int status;
};

void PrintTo(const BlockedCase& c, std::ostream* out) {
    *out << c.name;
}

const BlockedCase blocked_cases[] = {
    {"open_of_a_fifo_with_no_reader", "SRC.PAL\r23\r10\rOUT.TXT\r", false, SYS_openat, SIGTERM,
     143},
    {"write_to_a_reader_that_never_reads", k_longest_fade + "OUT.TXT\r", true, SYS_write, SIGTERM,
     143},
    {"write_to_a_reader_that_never_reads_hung_up", k_longest_fade + "OUT.TXT\r", true, SYS_write,
     SIGHUP, 129},
    {"read_of_a_palette_that_never_comes", "/dev/ptmx\r2", false, SYS_read, SIGTERM, 143},
};

class BlockedCall : public Termination, public testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedCall, EndsQuietlyAtTheSignalAndKeepsWhatWasWritten) {
    const BlockedCase& c = GetParam();
    const int quiet = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(quiet, 0);
    ASSERT_EQ(run_to_end(k_longest_fade + "FULL.TXT\r", quiet), 0);
    const std::string full = fade_files::read_file("FULL.TXT");

    const fs::path fifo = scratch_.path() / "OUT.TXT";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = c.reader_holds_fifo ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
    testing_support::RunningProcess process(program(c.answers, quiet));
    const pid_t child = process.pid();
    ::close(quiet);
    auto deadline = std::chrono::steady_clock::now() + k_deadline;
    while (!blocked_in(child, c.call, c.call == SYS_openat ? SYS_open : -1)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never blocked";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(::kill(child, c.signal), 0);
    // Well within the deadline: the program gives up every wait within a second.
    EXPECT_EQ(process.wait(5s).status, c.status);
    if (reader < 0) return;
    // The program has gone: what it wrote is all in the FIFO now.
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), full.size());
    EXPECT_EQ(full.compare(0, got.size(), got), 0)
        << "the bytes written are the whole script's first bytes";
}

INSTANTIATE_TEST_SUITE_P(Ends, BlockedCall, testing::ValuesIn(blocked_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClosedCase {
    const char* name;
    int closed;  // the standard descriptor closed at start
    std::string answers;
    int status;
    bool script_written;
};

void PrintTo(const ClosedCase& c, std::ostream* out) {
    *out << c.name;
}

const ClosedCase closed_cases[] = {
    {"input", STDIN_FILENO, "", 62, false},
    {"output", STDOUT_FILENO, "SRC.PAL\r22\r10\rOUT.TXT\r", 0, true},
    {"error", STDERR_FILENO, "MISSING.PAL\r2", 53, false},
};

class ClosedStandardDescriptor : public Termination,
                                 public testing::WithParamInterface<ClosedCase> {};

// No descriptor of the program takes the closed one's place: the run goes as
// with /dev/null there, and never waits.
TEST_P(ClosedStandardDescriptor, ReadsAsEmptyOrTakesNothing) {
    const ClosedCase& c = GetParam();
    testing_support::ProcessSetup setup;
    setup.input = testing_support::Stream::of_bytes(c.answers);
    testing_support::Stream& closed =
        c.closed == STDIN_FILENO ? setup.input
                                 : (c.closed == STDOUT_FILENO ? setup.output : setup.error);
    closed = testing_support::Stream::closed();
    const testing_support::ProcessResult result = testing_support::run_process(setup);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(fs::exists(scratch_.path() / "OUT.TXT"), c.script_written);
    if (c.closed != STDOUT_FILENO) {
        EXPECT_NE(result.out.find("FROM:"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ClosedStandardDescriptor, testing::ValuesIn(closed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
