// What every mode that prints does with a standard output that will not take
// its text, what a scripted run does to the terminal it writes to, and how
// an interrupt ends a scripted run that waits on a call that never returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fade_files.h"
#include "process_checks.h"
#include "process_runner.h"
#include "pty_session.h"

namespace {

namespace ff = fade_files;
namespace fs = std::filesystem;
using testing_support::blocks_in;
using testing_support::ProcessSetup;
using testing_support::Stream;

const std::vector<std::string> k_scripted{"--from", "SRC.PAL", "--white", "--steps", "3",
                                          "--wait", "1",       "--out",   "-"};

// A scratch folder with a palette and a script to show.
class ModeOutput : public testing::Test {
  protected:
    void SetUp() override {
        ff::write_file(dir_.path() / "SRC.PAL", ff::worked_example_source());
        ff::write_file(dir_.path() / "FADE.TXT", ff::worked_example_script());
    }
    ProcessSetup run_of(std::vector<std::string> arguments) const {
        ProcessSetup run;
        run.arguments = std::move(arguments);
        run.directory = dir_.path();
        return run;
    }
    ff::ScratchDirectory dir_;
};

// Each mode that prints, and what it says of a refusal. --out - takes the
// dialogue's file errors: a device refuses as a device does.
struct PrintingMode {
    const char* name;
    std::vector<std::string> arguments;
    bool script;  // --out -: the dialogue's numbers
};

const std::vector<PrintingMode> k_printing_modes{
    {"help", {"--help"}, false},
    {"version", {"-V"}, false},
    {"preview", {"--preview", "fade.txt"}, false},
    {"palette", {"--palette", "src.pal"}, false},
    {"palette file", {"--palette", "src.pal", "--out", "-"}, false},
    {"scripted run", k_scripted, true},
    {"export", {"--export", "fade.txt", "--out", "-", "--as", "gif"}, true},
};

TEST_F(ModeOutput, AReaderThatHasGoneEndsEveryModeQuietly) {
    for (const PrintingMode& mode : k_printing_modes) {
        SCOPED_TRACE(mode.name);
        int pipe_ends[2];
        ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
        ::close(pipe_ends[0]);
        ProcessSetup run = run_of(mode.arguments);
        run.output = Stream::of_descriptor(pipe_ends[1]);
        const testing_support::ProcessResult result = testing_support::run_process(run);
        ::close(pipe_ends[1]);
        EXPECT_EQ(result.status, 141);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(ModeOutput, AFullDeviceIsReportedInOneLine) {
    for (const PrintingMode& mode : k_printing_modes) {
        SCOPED_TRACE(mode.name);
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ProcessSetup run = run_of(mode.arguments);
        run.output = Stream::of_descriptor(full);
        const testing_support::ProcessResult result = testing_support::run_process(run);
        ::close(full);
        if (mode.script) {
            EXPECT_EQ(result.status, 57);
            EXPECT_EQ(result.err, "tarnvel: standard output: Device I/O error\n");
        } else {
            EXPECT_EQ(result.status, 74);
            EXPECT_EQ(result.err, "tarnvel: standard output: No space left on device\n");
        }
    }
}

TEST_F(ModeOutput, AScriptOnAFullDiskIsDiskFull) {
    ProcessSetup run =
        run_of({"--from", "SRC.PAL", "--white", "--steps", "300", "--wait", "1", "--out", "-"});
    const int file = ::open((dir_.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    run.output = Stream::of_descriptor(file);
    run.file_size_limit = 1024;
    const testing_support::ProcessResult result = testing_support::run_process(run);
    ::close(file);
    EXPECT_EQ(result.status, 61);
    EXPECT_EQ(result.err, "tarnvel: standard output: Disk full\n");
}

TEST_F(ModeOutput, AStandardOutputClosedAtTheStartIsRefusedNotFilled) {
    for (const PrintingMode& mode : k_printing_modes) {
        SCOPED_TRACE(mode.name);
        ProcessSetup run = run_of(mode.arguments);
        run.output = Stream::closed();
        const testing_support::ProcessResult result = testing_support::run_process(run);
        if (mode.script) {
            EXPECT_EQ(result.status, 75);
            EXPECT_EQ(result.err, "tarnvel: standard output: Path/File access error\n");
        } else {
            EXPECT_EQ(result.status, 74);
            EXPECT_EQ(result.err, "tarnvel: standard output: Bad file descriptor\n");
        }
    }
}

// A scripted run long enough to fill any pipe or terminal it writes to.
std::vector<std::string> long_run(const std::string& from, const std::string& out) {
    return {"--from", from, "--white", "--steps", "32767", "--wait", "1", "--out", out};
}

TEST_F(ModeOutput, AScriptedRunLeavesTheTerminalsModesAndEndsAtCtrlC) {
    testing_support::PtyOptions in_dir;
    in_dir.working_directory = dir_.path().string();
    for (const char* output : {"-", "/dev/tty"}) {
        SCOPED_TRACE(output);
        testing_support::PtySession session(TARNVEL_BINARY, long_run("SRC.PAL", output), in_dir);
        const termios before = session.terminal_modes();
        // Nobody reads the terminal, so the run waits in a write there.
        ASSERT_TRUE(blocks_in(session.pid(), {SYS_write}));
        const termios during = session.terminal_modes();
        EXPECT_EQ(before.c_lflag, during.c_lflag);
        EXPECT_EQ(before.c_iflag, during.c_iflag);
        EXPECT_EQ(before.c_oflag, during.c_oflag);
        // Not raw: Ctrl+C, Ctrl+\ and Ctrl+Z still work, lines still end as typed.
        EXPECT_NE(during.c_lflag & ISIG, 0u);
        EXPECT_NE(during.c_lflag & ICANON, 0u);
        EXPECT_NE(during.c_oflag & OPOST, 0u);
        session.send("\x03");
        // It dies of the signal, as the tools a shell runs do.
        EXPECT_EQ(session.wait_exit(std::chrono::seconds(20)).signal, SIGINT);
    }
}

TEST_F(ModeOutput, AnInterruptEndsAScriptedRunBlockedInACall) {
    ASSERT_EQ(::mkfifo((dir_.path() / "OUT.TXT").c_str(), 0644), 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool piped;  // standard output is a pipe nobody reads
        long call;
    };
    const Case cases[] = {
        {"a FIFO with no reader", long_run("SRC.PAL", "OUT.TXT"), false, SYS_openat},
        {"a pipe nobody reads", long_run("SRC.PAL", "-"), true, SYS_write},
        {"a device that never answers", long_run("/dev/ptmx", "-"), false, SYS_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessSetup run = run_of(c.arguments);
        if (c.piped) run.output = Stream::of_descriptor(pipe_ends[1]);
        testing_support::RunningProcess process(run);
        ASSERT_TRUE(blocks_in(process.pid(), {c.call}));
        process.send(SIGINT);
        const testing_support::ProcessResult result = process.wait(std::chrono::seconds(20));
        EXPECT_EQ(result.signal, SIGINT);
        EXPECT_EQ(result.err, "");
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// Only standard output is a filter's: a named FIFO whose reader goes is the
// dialogue's file error, as a device refusing a write is.
TEST_F(ModeOutput, AFifoWhoseReaderGoesIsADeviceError) {
    const fs::path fifo = dir_.path() / "OUT.TXT";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    testing_support::RunningProcess process(run_of(long_run("SRC.PAL", "OUT.TXT")));
    ASSERT_TRUE(blocks_in(process.pid(), {SYS_write}));
    ::close(reader);
    const testing_support::ProcessResult result = process.wait();
    EXPECT_EQ(result.status, 57);
    EXPECT_EQ(result.err, "tarnvel: OUT.TXT: Device I/O error\n");
}

// One block of the longest script the dialogue writes: 16 colour lines and a
// wait line of 255 characters.
std::string longest_block() {
    std::string block;
    for (int c = 0; c < 16; ++c) block += "set color " + std::to_string(c) + " 255 255 255\r\n";
    return block + "wait " + std::string(255, 'w') + "\r\n";
}

TEST_F(ModeOutput, APipedScriptLongerThanAnyTarnvelWritesIsRefused) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    ProcessSetup run = run_of({"--preview", "-"});
    run.input = Stream::of_descriptor(pipe_ends[0]);
    run.output = Stream::captured();
    testing_support::RunningProcess process(run);
    ::close(pipe_ends[0]);
    // Fed without end: the preview must stop reading and say why.
    const std::string block = longest_block();
    std::size_t fed = 0;
    std::signal(SIGPIPE, SIG_IGN);
    while (::write(pipe_ends[1], block.data(), block.size()) > 0) fed += block.size();
    ::close(pipe_ends[1]);
    const testing_support::ProcessResult result = process.wait();
    EXPECT_EQ(result.status, 65);
    EXPECT_EQ(result.err, "tarnvel: -: longer than any fade script\n");
    EXPECT_EQ(result.out, "");
    // The largest script: 32767 blocks and the final colours, and no more
    // than a pipe and a read's worth beyond it.
    const std::size_t largest = 32767 * block.size() + 16 * 26;
    EXPECT_GT(fed, largest);
    EXPECT_LT(fed, largest + (1u << 20));
}

// The program the shell runs now: the child of `shell` that is tarnvel.
pid_t running_child(pid_t shell) {
    std::istringstream children(
        testing_support::proc_file(shell, "task/" + std::to_string(shell) + "/children"));
    pid_t child = 0;
    while (children >> child)
        if (testing_support::proc_file(child, "comm").starts_with("tarnvel")) return child;
    return 0;
}

// A shell loop over tarnvel stops at the first Ctrl+C, as it stops over any
// tool that runs with the terminal in its usual mode: the run dies of the
// signal, even while it waits in a call (here, a FIFO no one writes).
TEST_F(ModeOutput, AShellLoopStopsAtTheFirstCtrlCInEveryModeThatLeavesTheTerminalAlone) {
    ASSERT_EQ(::mkfifo((dir_.path() / "waiting").c_str(), 0644), 0);
    const std::vector<std::string> modes{
        "--from waiting --white --steps 3 --wait 1 --out out.txt",
        "--preview waiting",
        "--palette waiting",
        "--palette waiting --out out.pal",
        "--export waiting --out out.gif",
    };
    testing_support::PtyOptions in_dir;
    in_dir.working_directory = dir_.path().string();
    for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        const std::string loop = "for f in 1 2 3; do echo \"run $f\"; '" TARNVEL_BINARY "' " +
                                 mode + "; done; echo 'the loop went on'";
        testing_support::PtySession shell("/bin/bash", {"-c", loop}, in_dir);
        pid_t child = 0;
        ASSERT_TRUE(testing_support::comes_to([&] { return (child = running_child(shell.pid())); },
                                              "a running tarnvel"));
        ASSERT_TRUE(blocks_in(child, {SYS_openat}));
        shell.send("\x03");
        const testing_support::ExitStatus ended = shell.wait_exit(std::chrono::seconds(20));
        EXPECT_EQ(ended.signal, SIGINT);
        EXPECT_NE(shell.output().find("run 1"), std::string::npos) << shell.output();
        EXPECT_EQ(shell.output().find("run 2"), std::string::npos) << shell.output();
        EXPECT_EQ(shell.output().find("the loop went on"), std::string::npos);
    }
}

}  // namespace
