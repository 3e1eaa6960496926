// The player against a far side that keeps its colours as a terminal does,
// with an xterm-like colour stack: whatever comes between (resizes, a stop
// and a continue, answers that come late and slowly, an earlier play that
// was killed), the terminal ends with the colours it had, and its stack as
// deep as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "colour_far_side.h"
#include "fade_files.h"
#include "process_checks.h"
#include "pty_session.h"
#include "unprivileged_scene.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ColourFarSide;
using testing_support::comes_to;
using testing_support::FarColours;
using testing_support::FarSideOptions;
using testing_support::process_state;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

const std::string k_step_start = "\x1b[?2026h";
const std::string k_question_end = "\x1b]11;?\x1b\\\x1b[c";
const std::string k_leave_line = "\x1b[0m\x1b[?25h\r\n";

// Every colour of step j is (j, 2 j, 63 - j) off its own number; the final
// block is (c, 63, 0).
std::string script(int steps, int wait) {
    std::string text;
    for (int j = 1; j <= steps + 1; ++j) {
        const bool last = j == steps + 1;
        for (int c = 0; c < 16; ++c)
            text += "set color " + std::to_string(c) + " " + std::to_string(last ? c : j) + " " +
                    std::to_string(last ? 63 : 2 * j) + " " + std::to_string(last ? 0 : 63 - c) +
                    "\r\n";
        if (!last) text += "wait " + std::to_string(wait) + "\r\n";
    }
    return text;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

pid_t only_child(pid_t pid) {
    std::istringstream children(
        testing_support::proc_file(pid, "task/" + std::to_string(pid) + "/children"));
    pid_t child = -1;
    children >> child;
    return child;
}

int waiting_input(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    int waiting = -1;
    ::ioctl(fd, FIONREAD, &waiting);
    ::close(fd);
    return waiting;
}

class GiveBack : public testing::Test {
  protected:
    GiveBack() {
        fade_files::write_file("LONG.TXT", script(3, 10000));
        fade_files::write_file("SHORT.TXT", script(3, 300));
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    PtyOptions options(ColourFarSide& far) {
        PtyOptions o;
        o.working_directory = scratch_.path().string();
        o.env = {"TERM=xterm", "XDG_RUNTIME_DIR=" + runtime().string()};
        o.answer = far.answerer();
        return o;
    }
    std::filesystem::path runtime() const { return scratch_.path() / "run"; }

    testing::AssertionResult steps_shown(PtySession& session, std::size_t count) {
        return session.wait_for([&, count](const VtermScreen&) {
            return count_of(session.output(), k_step_start) >= count;
        });
    }

    fade_files::ScratchDirectory scratch_;
};

struct EndCase {
    const char* name;
    const char* script;
    bool keep;
    std::string keys;   // typed at the end; none: `signal` sent
    int signal;
    int status;
    bool final_kept;  // the colours stay at the final block's
};

class GiveBackAtEveryEnd : public GiveBack, public testing::WithParamInterface<EndCase> {};

// Two resizes and a stop and continue mid-play, then the end: the stack is
// popped as often as it was pushed (never with --keep), and the terminal
// has the colours it started with, or the final block's where they stay.
TEST_P(GiveBackAtEveryEnd, ResizesAndAStopTouchNeitherTheStackNorTheColoursAtTheEnd) {
    const EndCase& c = GetParam();
    ColourFarSide far;
    std::vector<std::string> args = {TARNVEL_BINARY, "--play", c.script};
    if (c.keep) args.push_back("--keep");
    PtySession session(TARNVEL_TEST_PROGRAMS "/foreground_job", args, options(far));
    ASSERT_TRUE(steps_shown(session, 1));
    const pid_t job = only_child(session.pid());
    ASSERT_GT(job, 0);
    for (int cols : {60, 100}) {
        const std::size_t shown = count_of(session.output(), k_step_start);
        session.resize(25, cols);
        ASSERT_TRUE(steps_shown(session, shown + 1)) << "redrawn at " << cols;
    }
    ::kill(job, SIGTSTP);
    ASSERT_TRUE(comes_to([&] { return process_state(job) == 'T'; }, "a stopped job"));
    session.read_pending();
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) { return far.colours() == ColourFarSide::theme(); }))
        << "the colours are back while it is stopped";
    EXPECT_EQ(far.pops(), 0) << "a stop pops nothing";
    const std::size_t shown = count_of(session.output(), k_step_start);
    ::kill(session.pid(), SIGUSR1);
    ASSERT_TRUE(steps_shown(session, shown + 1)) << "set again once continued";
    if (c.script == std::string("SHORT.TXT")) {
        ASSERT_TRUE(session.wait_for_text("any key ends"));
    }
    if (!c.keys.empty())
        session.send(c.keys);
    else
        ::kill(job, c.signal);
    EXPECT_EQ(session.wait_exit().code, c.status);
    EXPECT_EQ(far.pushes(), c.keep ? 0 : 1);
    EXPECT_EQ(far.pops(), far.pushes());
    if (!c.final_kept) {
        EXPECT_EQ(far.colours(), ColourFarSide::theme());
        return;
    }
    // The final block: PC colour c is (c, 63, 0), at the entry that shows it.
    const FarColours kept = far.colours();
    auto eight = [](int v) { return static_cast<std::uint16_t>(((v * 255 + 31) / 63) * 257); };
    const std::array<int, 16> entry_of_pc{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(kept[static_cast<std::size_t>(entry_of_pc[static_cast<std::size_t>(pc)])],
                  (testing_support::FarColour{eight(pc), eight(63), 0}))
            << pc;
    EXPECT_EQ(kept[16], kept[7]) << "the text colour is PC colour 7";
    EXPECT_EQ(kept[17], kept[0]) << "the background is PC colour 0";
}

const EndCase k_ends[] = {
    {"Q", "LONG.TXT", false, "q", 0, 1, false},
    {"Esc", "LONG.TXT", false, "\x1b", 0, 1, false},
    {"CtrlC", "LONG.TXT", false, "\x03", 0, 130, false},
    {"SigTerm", "LONG.TXT", false, "", SIGTERM, 128 + SIGTERM, false},
    {"AWholePlayAndAKey", "SHORT.TXT", false, "x", 0, 0, false},
    {"KeepAfterAWholePlay", "SHORT.TXT", true, "x", 0, 0, true},
    {"KeepStoppedByQ", "LONG.TXT", true, "q", 0, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Ends, GiveBackAtEveryEnd, testing::ValuesIn(k_ends),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
