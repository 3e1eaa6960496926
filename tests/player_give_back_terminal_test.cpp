// The player against a far side that keeps its colours as a terminal does,
// with an xterm-like colour stack: whatever comes between (resizes, a stop
// and a continue, answers that come late and slowly, an earlier play that
// was killed), the terminal ends with the colours it had, and its stack as
// deep as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
#include "terminal_modes.h"
#include "unprivileged_scene.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ColourFarSide;
using testing_support::comes_to;
using testing_support::count_of;
using testing_support::only_child;
using testing_support::waiting_input;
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
    std::string keys;  // typed at the end; none: `signal` sent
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
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return far.colours() == ColourFarSide::theme();
    })) << "the colours are back while it is stopped";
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

// As urxvt: OSC 4 answered, OSC 10 and 11 not, and OSC 110 and 111
// ignored. The default colours are never set, so they stay as they were.
TEST_F(GiveBack, DefaultColoursTheTerminalDidNotReportAreLeftAlone) {
    ColourFarSide far({.defaults_answered = false});
    PtySession session(TARNVEL_BINARY, {"--play", "SHORT.TXT", "--hold", "0"}, options(far));
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.default_questions(), 2);
    EXPECT_EQ(far.default_sets(), 0) << "no OSC 10 or 11 set";
    EXPECT_EQ(session.output().find("\x1b]110"), std::string::npos);
    EXPECT_NE(session.output().find("tarnvel: --play: the terminal did not report its default "
                                    "colours; they are left alone\r\n"),
              std::string::npos);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
}

// A play killed outright, a second play on the same terminal killed too,
// then --reset: the colours from before the first play, every one.
TEST_F(GiveBack, ResetAfterTwoKilledPlaysGivesTheColoursBeforeTheFirst) {
    ColourFarSide far;
    PtySession session(
        "/bin/sh",
        {"-c", "\"$0\" --play LONG.TXT; \"$0\" --play LONG.TXT; \"$0\" --reset", TARNVEL_BINARY},
        options(far));
    for (std::size_t play = 1; play <= 2; ++play) {
        ASSERT_TRUE(steps_shown(session, play));
        // Seen before the kill: once the play has gone, the shell starts the
        // next command, and the last one, --reset, may already have written.
        ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
            return far.colours() != ColourFarSide::theme();
        })) << "killed mid-fade";
        const pid_t child = only_child(session.pid());
        ASSERT_GT(child, 0);
        ::kill(child, SIGKILL);
        ASSERT_TRUE(comes_to([&] { return only_child(session.pid()) != child; }, "its end"));
    }
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
    EXPECT_TRUE(fade_files::entries(runtime() / "tarnvel").empty());
}

// Two plays at once on one terminal, the second started mid-fade, both
// killed: the note still holds the colours from before the first.
TEST_F(GiveBack, ResetAfterTwoPlaysAtOnceGivesTheColoursBeforeTheFirst) {
    ColourFarSide far;
    PtySession session("/bin/sh",
                       {"-c",
                        "\"$0\" --play LONG.TXT & "
                        "until ls run/tarnvel | grep -q .; do sleep 0.01; done; "
                        "\"$0\" --play LONG.TXT & wait; \"$0\" --reset",
                        TARNVEL_BINARY},
                       options(far));
    ASSERT_TRUE(steps_shown(session, 2));
    std::istringstream children(testing_support::proc_file(
        session.pid(), "task/" + std::to_string(session.pid()) + "/children"));
    for (pid_t child = 0; children >> child;) ::kill(child, SIGKILL);
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
}

// --keep leaves the final colours and the note, and pushes nothing; --reset
// then gives back exactly the colours from before the play.
TEST_F(GiveBack, KeepThenResetGivesTheColoursBeforeThePlay) {
    ColourFarSide far;
    PtySession session(
        "/bin/sh",
        {"-c", "\"$0\" --play SHORT.TXT --hold 0 --keep && read line && \"$0\" --reset",
         TARNVEL_BINARY},
        options(far));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().ends_with(k_leave_line) && far.colours() != ColourFarSide::theme();
    }));
    ASSERT_TRUE(comes_to([&] { return only_child(session.pid()) <= 0; }, "the play's end"));
    EXPECT_EQ(fade_files::entries(runtime() / "tarnvel").size(), 1u) << "the note stays";
    session.send("\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
    EXPECT_EQ(far.pushes(), 0);
    EXPECT_EQ(far.pops(), 0);
    EXPECT_TRUE(fade_files::entries(runtime() / "tarnvel").empty());
}

// Answers that come 1.3 s late, every ESC alone, 30 ms apart: none
// of their ESCs reads as Esc, and the end awaits the rest, so nothing is
// left for the shell and every colour comes back exactly.
TEST_F(GiveBack, LateSlowAnswersStopNothingAndLeaveNothingForTheShell) {
    ColourFarSide far({.answers_held = true});
    PtySession session(TARNVEL_BINARY, {"--play", "LONG.TXT"}, options(far));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().find(k_question_end) != std::string::npos;
    }));
    far.release(session, 1300ms, 30ms, 6 * 7);
    EXPECT_NE(process_state(session.pid()), 'Z');
    EXPECT_EQ(session.output().find(k_leave_line), std::string::npos) << "still playing";
    session.send("q");
    far.release(session, 0ms, 30ms);
    EXPECT_EQ(session.wait_exit().code, 1);
    EXPECT_EQ(waiting_input(session.device_name()), 0);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
    EXPECT_EQ(far.pushes(), 1);
    EXPECT_EQ(far.pops(), 1);
}

// A scene under the build tree (above it nobody else may write), with a
// directory another user owns: `theirs`.
class AnotherUsersDirectory : public GiveBack {
  protected:
    AnotherUsersDirectory() {
        std::string pattern =
            (std::filesystem::path(TARNVEL_BINARY).parent_path() / "swap-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) base_ = pattern;
        std::filesystem::permissions(base_, std::filesystem::perms(0755));
        theirs_ = base_ / "theirs";
        std::filesystem::create_directory(theirs_);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(theirs_.c_str(), 65534, 65534), 0);
        }
        std::filesystem::create_directories(base_ / "victim" / "tarnvel");
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~AnotherUsersDirectory() override {
        if (!saved_runtime_.empty()) ::setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        std::filesystem::remove_all(base_);
    }

    // Every entry under the victim directory, with its contents.
    std::vector<std::string> victim() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base_ / "victim"))
            found.push_back(entry.path().string() +
                            (entry.is_regular_file()
                                 ? "=" + fade_files::read_file(entry.path().string())
                                 : ""));
        return found;
    }

    std::filesystem::path base_;
    std::filesystem::path theirs_;
    std::string saved_runtime_;
};

// The runtime directory sits in another user's directory, who swaps it for
// a link to a directory of their choosing mid-play: the note is written
// again (late answers) and removed in the directory opened at the start,
// and nothing in the other changes.
TEST_F(AnotherUsersDirectory, ASwappedComponentChangesNothingOutsideTheNoteDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's directory needs root";
    const std::filesystem::path run = theirs_ / "run";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    ColourFarSide far({.answers_held = true});
    PtyOptions o = options(far);
    o.env = {"TERM=xterm", "XDG_RUNTIME_DIR=" + run.string()};
    PtySession session(TARNVEL_BINARY, {"--play", "LONG.TXT"}, o);
    // Nothing there may change: a file of the note's own name planted in it.
    struct stat device {};
    ASSERT_EQ(::stat(session.device_name().c_str(), &device), 0);
    fade_files::write_file((base_ / "victim" / "tarnvel" /
                            ("terminal-" + std::to_string(major(device.st_rdev)) + "-" +
                             std::to_string(minor(device.st_rdev))))
                               .string(),
                           "planted");
    const std::vector<std::string> before = victim();
    ASSERT_TRUE(steps_shown(session, 1));
    EXPECT_EQ(session.output().find("safe place"), std::string::npos);
    testing_support::ProcessSetup swap;
    swap.program = "/bin/sh";
    swap.arguments = {"-c", "mv run run.old && ln -s ../victim run"};
    swap.directory = theirs_;
    swap.as_nobody = true;
    ASSERT_EQ(testing_support::run_process(swap).status, 0);
    far.release(session, 0ms, 0ms);
    session.read_pending();
    session.send("q");
    EXPECT_EQ(session.wait_exit().code, 1);
    EXPECT_EQ(victim(), before);
    EXPECT_TRUE(fade_files::entries(theirs_ / "run.old" / "tarnvel").empty())
        << "the note went where it was written";
}

// A home inside another user's directory is no safe place: one line says
// so before the play, and nothing is made there.
TEST_F(AnotherUsersDirectory, ARefusedNotePlaceIsSaidOnceBeforeThePlay) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's directory needs root";
    std::filesystem::create_directory(theirs_ / "home");
    ColourFarSide far;
    PtyOptions o = options(far);
    o.env = {"TERM=xterm", "HOME=" + (theirs_ / "home").string()};
    PtySession session(TARNVEL_BINARY, {"--play", "SHORT.TXT", "--hold", "0"}, o);
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string line = "tarnvel: --play: " + theirs_.string() +
                             " is no safe place for the colour note (it must be the user's own "
                             "and writable by nobody else); after a play that is cut off, tarnvel "
                             "--reset can only reset the colours to the terminal's defaults\r\n";
    const std::size_t said = session.output().find(line);
    ASSERT_NE(said, std::string::npos) << session.output();
    EXPECT_EQ(session.output().find(line, said + 1), std::string::npos) << "once";
    EXPECT_LT(said, session.output().find(k_step_start));
    EXPECT_FALSE(std::filesystem::exists(theirs_ / "home" / ".cache"));
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
}

struct FloodCase {
    const char* name;
    std::vector<std::string> args;
};

class FloodedQuestion : public GiveBack, public testing::WithParamInterface<FloodCase> {};

// Keys typed by the megabyte before the terminal answers cost no memory:
// the question keeps only the few a play can use.
TEST_P(FloodedQuestion, KeepsItsMemoryWhateverTheTerminalSends) {
    auto peak = [&](std::size_t flood) {
        ColourFarSide far({.answers_held = true});
        PtyOptions o = options(far);
        // Memory the sanitizer keeps back from reuse would show as growth.
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        o.env.push_back(std::string("ASAN_OPTIONS=") +
                        (sanitizer_options ? sanitizer_options : "") +
                        ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        PtySession session(TARNVEL_BINARY, GetParam().args, o);
        EXPECT_TRUE(session.wait_for([&](const VtermScreen&) {
            return session.output().find(k_question_end) != std::string::npos;
        }));
        EXPECT_TRUE(session.type_while_reading(std::string(flood, 'x'), 60s));
        far.release(session, 0ms, 0ms);
        (void)session.wait_for_text("step", 2s);
        session.send("q");
        return session.wait_exit(60s).peak_kib;
    };
    const long quiet = peak(0);
    const long flooded = peak(12 << 20);
    EXPECT_LT(flooded, quiet + 4096) << "KiB: " << quiet << " unflooded";
}

const FloodCase k_floods[] = {
    {"Play", {"--play", "LONG.TXT"}},
    {"PaletteOfTheTerminal", {"--palette", "terminal"}},
};
INSTANTIATE_TEST_SUITE_P(Modes, FloodedQuestion, testing::ValuesIn(k_floods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
