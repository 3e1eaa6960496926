// Faults made for real on the real program, and what it says of them: the
// line on standard error names what failed, as the user would write it, with
// the hint that is the reason; devices, pipes and unlistable directories are
// read and written as what they are; a failed write is reported once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "name_lengths.h"
#include "process_checks.h"
#include "process_runner.h"
#include "pty_session.h"
#include "terminal_modes.h"
#include "unprivileged_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::count_of;
using testing_support::ProcessResult;
using testing_support::ProcessSetup;
using testing_support::Stream;

constexpr auto k_deadline = 10s;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> entries(const fs::path& in) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(in)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The dialogue's answers for a white target: source, "2", steps, wait, output.
std::string answers(const std::string& source, const std::string& steps,
                    const std::string& output) {
    return source + "\r2" + steps + "\r1\r" + output + "\r";
}

// A palette of one byte value, told apart from the source's.
const std::string k_palette_of_16(48, '\x10');

// Reads `fd` (non-blocking) until `enough` bytes have come; false past the deadline.
bool read_at_least(int fd, std::size_t enough) {
    const auto deadline = std::chrono::steady_clock::now() + k_deadline;
    std::size_t got = 0;
    char buffer[4096];
    while (got < enough) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 100);
    }
    return true;
}

// Writes `bytes` into a FIFO once the program has opened it for reading.
bool feed_fifo(const fs::path& fifo, const std::string& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + k_deadline;
    int fd = -1;
    // With no reader yet a non-blocking open is refused (ENXIO): the program
    // has not come to the palette.
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return whole;
}

class TruthfulErrors : public ::testing::Test, public testing_support::UnprivilegedScene {
  public:
    void SetUp() override {
        put_file(work / "SRC.PAL", std::string(48, '\x20'));
        put_file(work / "BLACK.PAL", std::string(48, '\0'));
    }
    void TearDown() override {
        if (helper.joinable()) helper.join();
    }

    // The script a run makes from a disk file holding `palette`, to the white
    // target in 3 steps.
    std::string script_for(const std::string& palette) const {
        const fs::path reference = root / "reference";
        fs::create_directories(reference);
        put_file(reference / "REF.PAL", palette);
        ProcessSetup setup = program(answers("ref.pal", "3", "ref.txt"));
        setup.directory = reference;
        setup.as_nobody = false;
        EXPECT_EQ(testing_support::run_process(setup).status, 0);
        return file_text(reference / "REF.TXT");
    }

    std::thread helper;  // a writer or reader at the other end of a FIFO
};

// What a case makes before the run (it may change the run), and what it
// finds on disk after it.
struct TruthCase {
    const char* name;
    std::string input;
    std::function<void(TruthfulErrors&, ProcessSetup&)> prepare;
    int status;
    std::string error_line;  // all of standard error
    std::function<void(TruthfulErrors&, const ProcessResult&)> check;
};

class TruthTable : public TruthfulErrors {
  protected:
    void run_case(const TruthCase& c) {
        SCOPED_TRACE(c.name);
        ProcessSetup setup = program(c.input);
        if (c.prepare) c.prepare(*this, setup);
        ProcessResult result = testing_support::run_process(setup);
        if (helper.joinable()) helper.join();
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_EQ(result.err, c.error_line);
        if (c.check) c.check(*this, result);
    }
};

TEST_F(TruthTable, NamesWhatFailedAsTheUserWouldWriteIt) {
    const std::string long_name = testing_support::name_of_length(127);
    const TruthCase cases[] = {
        {"enter at the first prompt names the empty name", "\r2", nullptr, 52,
         "tarnvel: '': Bad file name or number\n", nullptr},
        {"a name that climbs above the root says so", answers("..\\X.TXT", "3", "out.txt"),
         [](TruthfulErrors&, ProcessSetup& setup) { setup.directory = "/"; }, 64,
         "tarnvel: ..\\X.TXT: Bad file name (the name climbs above the root directory)\n", nullptr},
        {"a path past the limit says so", answers(long_name, "3", "out.txt"), nullptr, 64,
         "tarnvel: " + long_name +
             ": Bad file name (a path is at most 129 characters, C:\\ "
             "included)\n",
         nullptr},
        {"a missing long-named palette has no short-name hint",
         answers("my_sunset.pal", "3", "out.txt"), nullptr, 64,
         "tarnvel: my_sunset.pal: Bad file name\n", nullptr},
        {"control bytes of redirected input are escaped",
         answers(std::string("\x01\x13X.PAL"), "3", "out.txt"), nullptr, 64,
         "tarnvel: \\x01\\x13X.PAL: Bad file name\n", nullptr},
        {"a stray carriage return after the choice reads as 0 steps",
         "BLACK.PAL\r2\r16\r10\rFADE.TXT\r", nullptr, 1,
         "tarnvel: divide by 0 (an empty answer reads as 0)\n",
         [](TruthfulErrors& t, const ProcessResult&) {
             EXPECT_EQ(entries(t.work), (std::vector<std::string>{"BLACK.PAL", "SRC.PAL"}));
         }},
    };
    for (const TruthCase& c : cases) run_case(c);
}

TEST_F(TruthTable, StandardOutputThatFillsUpIsWhatFailedNotTheScript) {
    // A first run measures the transcript and gives the whole script.
    const std::string input = answers("src.pal", "1", "err.txt");
    ProcessResult whole = testing_support::run_process(program(input));
    ASSERT_EQ(whole.status, 0);
    const std::string script = file_text(work / "ERR.TXT");
    const std::size_t before_done = whole.out.rfind("done.");
    ASSERT_NE(before_done, std::string::npos);
    constexpr rlim_t limit = 4096;
    ASSERT_LT(script.size(), limit);
    ASSERT_LT(before_done, limit);
    fs::remove(work / "ERR.TXT");

    // Standard output is a file that may grow to the limit; it already holds
    // so much that everything up to "done." fits and "done." does not.
    const fs::path transcript = root / "transcript";
    put_file(transcript, std::string(limit - before_done - 1, '.'));
    const int out = ::open(transcript.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(out, 0);
    TruthCase c{"standard output fills up just before done.",
                input,
                [&](TruthfulErrors&, ProcessSetup& setup) {
                    setup.output = Stream::of_descriptor(out);
                    setup.file_size_limit = limit;
                },
                57,
                "tarnvel: standard output: Device I/O error\n",
                [&](TruthfulErrors& t, const ProcessResult&) {
                    EXPECT_EQ(file_text(t.work / "ERR.TXT"), script) << "the script is whole";
                    EXPECT_EQ(fs::file_size(transcript), limit);
                }};
    run_case(c);
    ::close(out);
}

// The same fault as the disk makes it: standard output on a 4 KiB tmpfs,
// mounted in a mount namespace of the run's own.
TEST_F(TruthTable, StandardOutputOnAFullDiskIsWhatFailedNotTheScript) {
    const fs::path mount_point = root / "small";
    fs::create_directory(mount_point);
    const auto in_small_disk = [&](const std::string& command) {
        ProcessSetup setup = program("");
        setup.as_nobody = false;  // mounting takes root; the program then runs as root
        setup.program = "/usr/bin/unshare";
        setup.arguments = {"-m",           "--propagation",
                           "private",      "/bin/sh",
                           "-c",           "mount -t tmpfs -o size=4k tmpfs \"$1\" && " + command,
                           "sh",           mount_point.string(),
                           binary.string()};
        return setup;
    };
    if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare"))
        GTEST_SKIP() << "a tmpfs in a mount namespace needs root and unshare";
    if (testing_support::run_process(in_small_disk("true")).status != 0)
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs";

    const std::string input = answers("src.pal", "1", "err.txt");
    ProcessSetup measure = program(input);
    measure.as_nobody = false;
    ProcessResult whole = testing_support::run_process(measure);
    ASSERT_EQ(whole.status, 0);
    const std::string script = file_text(work / "ERR.TXT");
    fs::remove(work / "ERR.TXT");
    const std::size_t before_done = whole.out.rfind("done.");
    constexpr std::size_t disk = 4096;
    ASSERT_LT(before_done, disk);

    // The disk already holds so much that everything up to "done." fits.
    ProcessSetup setup =
        in_small_disk("head -c " + std::to_string(disk - before_done - 1) +
                      " /dev/zero > \"$1/out\" && cd \"$3\" && exec \"$2\" >> \"$1/out\"");
    setup.arguments.push_back(work.string());
    setup.input = Stream::of_bytes(input);
    TruthCase c{"standard output on a full tmpfs",
                input,
                [&](TruthfulErrors&, ProcessSetup& run) { run = setup; },
                57,
                "tarnvel: standard output: Device I/O error\n",
                [&](TruthfulErrors& t, const ProcessResult&) {
                    EXPECT_EQ(file_text(t.work / "ERR.TXT"), script) << "the script is whole";
                }};
    run_case(c);
}

TEST_F(TruthTable, DevicesPipesAndUnlistableDirectoriesAreWhatTheyAre) {
    const auto script_of_16 = [](TruthfulErrors& t, const ProcessResult&) {
        EXPECT_EQ(file_text(t.work / "OUT.TXT"), t.script_for(k_palette_of_16));
    };
    const TruthCase cases[] = {
        {"an existing file in a directory that cannot be listed is replaced",
         answers("src.pal", "3", "WX\\old.txt"),
         [](TruthfulErrors& t, ProcessSetup&) {
             make_directory(t.work / "WX");
             put_file(t.work / "WX" / "OLD.TXT", "old");
             give_to_nobody(t.work / "WX" / "OLD.TXT");
             fs::permissions(t.work / "WX", fs::perms(0333));
         },
         0, "",
         [](TruthfulErrors& t, const ProcessResult&) {
             // Looked for by name: the test's user may not list it either.
             EXPECT_FALSE(fs::exists(t.work / "WX" / "old.txt")) << "a second file was made";
             EXPECT_EQ(file_text(t.work / "WX" / "OLD.TXT"), t.script_for(std::string(48, ' ')));
         }},
        {"a new file in a directory that cannot be listed is upper case",
         answers("src.pal", "3", "WX\\new.txt"), nullptr, 0, "",
         [](TruthfulErrors& t, const ProcessResult&) {
             EXPECT_TRUE(fs::exists(t.work / "WX" / "NEW.TXT"));
             EXPECT_FALSE(fs::exists(t.work / "WX" / "new.txt"));
         }},
        {"a palette in a directory that may only be searched opens",
         answers("xonly\\x.pal", "3", "out.txt"),
         [](TruthfulErrors& t, ProcessSetup&) {
             fs::create_directory(t.work / "xonly");
             put_file(t.work / "xonly" / "X.PAL", k_palette_of_16);
             fs::permissions(t.work / "xonly", fs::perms(0111));
         },
         0, "", script_of_16},
        {"/dev/urandom reads as a palette", answers("/dev/urandom", "3", "out.txt"), nullptr, 0, "",
         [](TruthfulErrors& t, const ProcessResult&) {
             EXPECT_TRUE(file_text(t.work / "OUT.TXT").starts_with("set color 0 "));
         }},
        {"/dev/urandom takes a script", answers("src.pal", "3", "/dev/urandom"), nullptr, 0, "",
         nullptr},
        {"a FIFO palette is read in order", answers("sunset.pal", "3", "out.txt"),
         [](TruthfulErrors& t, ProcessSetup&) {
             ASSERT_EQ(::mkfifo((t.work / "SUNSET.PAL").c_str(), 0666), 0);
             fs::permissions(t.work / "SUNSET.PAL", fs::perms(0666));
             t.helper = std::thread(
                 [fifo = t.work / "SUNSET.PAL"] { EXPECT_TRUE(feed_fifo(fifo, k_palette_of_16)); });
         },
         0, "", script_of_16},
        {"a FIFO palette shorter than a palette ends where its writer stops",
         answers("short.pal", "3", "out.txt"),
         [](TruthfulErrors& t, ProcessSetup&) {
             ASSERT_EQ(::mkfifo((t.work / "SHORT.PAL").c_str(), 0666), 0);
             fs::permissions(t.work / "SHORT.PAL", fs::perms(0666));
             t.helper = std::thread([fifo = t.work / "SHORT.PAL"] {
                 EXPECT_TRUE(feed_fifo(fifo, k_palette_of_16.substr(0, 10)));
             });
         },
         0, "",
         [](TruthfulErrors& t, const ProcessResult&) {
             EXPECT_EQ(file_text(t.work / "OUT.TXT"), t.script_for(k_palette_of_16.substr(0, 10)));
         }},
        {"an empty extension is dropped on the host", answers("src.pal", "3", "FADE."), nullptr, 0,
         "",
         [](TruthfulErrors& t, const ProcessResult&) {
             EXPECT_TRUE(fs::exists(t.work / "FADE"));
             EXPECT_FALSE(fs::exists(t.work / "FADE."));
         }},
    };
    for (const TruthCase& c : cases) run_case(c);
}

TEST_F(TruthTable, APipeNamedAsThePaletteIsReadInOrder) {
    // As bash's <(...) gives it: a descriptor of a pipe, named in /dev/fd.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], k_palette_of_16.data(), k_palette_of_16.size()), 48);
    ::close(ends[1]);
    // The pipe is the test's, which only its own user may open again.
    TruthCase c{"a pipe as the palette",
                answers("/dev/fd/" + std::to_string(ends[0]), "3", "out.txt"),
                [](TruthfulErrors&, ProcessSetup& setup) { setup.as_nobody = false; },
                0,
                "",
                [](TruthfulErrors& t, const ProcessResult&) {
                    EXPECT_EQ(file_text(t.work / "OUT.TXT"), t.script_for(k_palette_of_16));
                }};
    run_case(c);
    ::close(ends[0]);
}

TEST_F(TruthTable, AFifoWhoseReaderHasGoneIsReportedOnce) {
    const fs::path fifo = work / "OUT.TXT";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::permissions(fifo, fs::perms(0666));
    // Open before the program, so its open for writing does not wait; the
    // reader takes some of the script and goes.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    helper = std::thread([reader] {
        EXPECT_TRUE(read_at_least(reader, 1000));
        ::close(reader);
    });
    TruthCase c{"a FIFO whose reader has gone",
                answers("src.pal", "32767", "out.txt"),
                nullptr,
                57,
                "tarnvel: out.txt: Device I/O error\n",
                [](TruthfulErrors&, const ProcessResult& result) {
                    EXPECT_EQ(count_of(result.out, "Device I/O error"), 1u) << result.out;
                }};
    run_case(c);
}

// ---- At the terminal ----------------------------------------------------

using testing_support::PtyOptions;
using testing_support::PtySession;

const std::string k_from = "Enter the name of the .PAL file to fade FROM: ";

bool blocked_in(pid_t pid, long number, long other = -1) {
    std::istringstream syscall(testing_support::proc_file(pid, "syscall"));
    long now = -1;
    return testing_support::process_state(pid) == 'S' && (syscall >> now) &&
           (now == number || now == other);
}

testing::AssertionResult comes_to_block_in(pid_t pid, long number, long other = -1) {
    const auto deadline = std::chrono::steady_clock::now() + k_deadline;
    while (testing_support::signal_pending(pid) || !blocked_in(pid, number, other)) {
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the program never blocked";
        std::this_thread::sleep_for(1ms);
    }
    return testing::AssertionSuccess();
}

class TruthAtTheTerminal : public TruthfulErrors {
  protected:
    PtyOptions options() const {
        PtyOptions o;
        o.working_directory = work.string();
        o.stderr_file = (root / "errors").string();
        return o;
    }
    bool at_first_prompt(PtySession& session) {
        return session.wait_for([](const testing_support::VtermScreen& s) {
            return s.cursor_col() == static_cast<int>(k_from.size());
        });
    }
};

TEST_F(TruthAtTheTerminal, ATypedNameIsWrittenBackInUtf8) {
    PtySession session(TARNVEL_BINARY, {}, options());
    ASSERT_TRUE(at_first_prompt(session));
    session.send(
        "\xc3\x9c"
        "n\xc3\xaf"
        "code.pal\r2");
    ASSERT_TRUE(session.wait_for_text("Hit any key to return to system"));
    ASSERT_TRUE(comes_to_block_in(session.pid(), SYS_poll, SYS_ppoll));
    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 53);
    EXPECT_EQ(file_text(root / "errors"),
              "tarnvel: \xc3\x9c"
              "n\xc3\xaf"
              "code.pal: File not found\n");
}

struct WaitingCall {
    const char* name;
    std::string typed;       // the answers that bring the dialogue to the call
    long call;               // the system call it waits in
    bool reader_holds_fifo;  // OUT.TXT is held open by a reader that never reads
};

// The dialogue waits in a file call nobody will ever end: Ctrl+C ends it as
// at a prompt, and the keys typed while it waited are gone with it.
TEST_F(TruthAtTheTerminal, CtrlCBreaksAFileCallThatWaits) {
    ASSERT_EQ(::mkfifo((work / "OUT.TXT").c_str(), 0666), 0);
    const WaitingCall calls[] = {
        {"the open of a FIFO with no reader", "SRC.PAL\r23\r10\rOUT.TXT\r", SYS_openat, false},
        {"a write to a reader that never reads", "SRC.PAL\r232767\r10\rOUT.TXT\r", SYS_write, true},
        {"the read of a palette that never comes", "/dev/ptmx\r2", SYS_read, false},
    };
    for (const WaitingCall& c : calls) {
        SCOPED_TRACE(c.name);
        const int reader =
            c.reader_holds_fifo ? ::open((work / "OUT.TXT").c_str(), O_RDWR | O_NONBLOCK) : -1;
        PtySession session(TARNVEL_BINARY, {}, options());
        ASSERT_TRUE(at_first_prompt(session));
        session.send(c.typed);
        ASSERT_TRUE(comes_to_block_in(session.pid(), c.call));
        session.send("abc");
        session.send("\x03");
        ASSERT_TRUE(session.wait_for_text("Hit any key to return to system"));
        const testing_support::VtermScreen& screen = session.screen();
        EXPECT_EQ(screen.row_text(screen.cursor_row() - 1), "*Break*") << screen.text();
        ASSERT_TRUE(comes_to_block_in(session.pid(), SYS_poll, SYS_ppoll));
        session.send("x");
        EXPECT_EQ(session.wait_exit().code, 130);
        EXPECT_TRUE(testing_support::same_modes(session.terminal_modes(),
                                                testing_support::new_terminal_modes()))
            << "the terminal's modes changed";
        EXPECT_EQ(file_text(root / "errors"), "");
        // Nothing typed is left for the shell: the terminal's input is empty.
        int waiting = -1;
        const int terminal =
            ::open(session.terminal_name().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal, 0);
        EXPECT_EQ(::ioctl(terminal, FIONREAD, &waiting), 0);
        ::close(terminal);
        EXPECT_EQ(waiting, 0);
        if (reader >= 0) ::close(reader);
    }
}

// With the answers from a file the screen's terminal is where Ctrl+C is typed.
TEST_F(TruthAtTheTerminal, CtrlCOnTheScreenBreaksAFileCallWhenTheKeysComeFromAFile) {
    ASSERT_EQ(::mkfifo((work / "OUT.TXT").c_str(), 0666), 0);
    put_file(root / "answers", "SRC.PAL\r23\r10\rOUT.TXT\r");
    PtyOptions o = options();
    o.stdin_file = (root / "answers").string();
    PtySession session(TARNVEL_BINARY, {}, o);
    ASSERT_TRUE(comes_to_block_in(session.pid(), SYS_openat));
    session.send("\x03");
    EXPECT_EQ(session.wait_exit().code, 130);
    EXPECT_NE(session.screen().text().find("*Break*"), std::string::npos)
        << session.screen().text();
    EXPECT_TRUE(testing_support::same_modes(session.terminal_modes(),
                                            testing_support::new_terminal_modes()))
        << "the terminal's modes changed";
}

// The pause before the key prompt is a wait of the program's own.
TEST_F(TruthAtTheTerminal, SigtermEndsThePauseBeforeTheKeyPrompt) {
    PtySession session(TARNVEL_BINARY, {}, options());
    ASSERT_TRUE(at_first_prompt(session));
    session.send("MISSING.PAL\r2");
    ASSERT_TRUE(comes_to_block_in(session.pid(), SYS_nanosleep, SYS_clock_nanosleep));
    session.kill(SIGTERM);
    EXPECT_EQ(session.wait_exit().code, 143);
}

}  // namespace
