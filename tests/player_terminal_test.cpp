// The player end to end on a pseudo-terminal, with a test terminal that
// answers the colour questions as a real one does (or not at all): the bytes
// of each step, and the colours, the modes and the input at every end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fade/palette.h"
#include "fade_files.h"
#include "process_checks.h"
#include "process_runner.h"
#include "pty_session.h"
#include "terminal_modes.h"

namespace {

using testing_support::comes_to;
using testing_support::only_child;
using testing_support::waiting_input;
using testing_support::new_terminal_modes;
using testing_support::same_modes;

using namespace std::chrono_literals;
using testing_support::process_state;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

constexpr std::array<int, 16> k_entry_of_pc{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
const std::string k_leave_line = "\x1b[0m\x1b[?25h\r\n";
const std::string k_step_start = "\x1b[?2026h";
const std::string k_push_colours = "\x1b[#P";
const std::string k_pop_colours = "\x1b[#Q";

// How the test terminal answers the colour questions.
// `tmux33` answers as tmux 3.3 does, with no entry number in the answer,
// only entries 0-7, and no default colours.
// `late` answers as xterm does, but only once the first step shows: a
// terminal slower than the time the program waits. `lagging` answers the
// first 4 questions at once and the rest a moment after the colours came back.
// `out_of_order` answers every fence at once and the colours only once the
// first step shows, as GNU screen answers: the fences say no colour will
// come, and the colours that come later are no keys.
enum class Answers { xterm, tmux, tmux33, da1_only, silent, late, lagging, out_of_order };

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The theme the test terminal has: entry n, in its own digits.
std::string theme_colour(Answers kind, int n) {
    auto u = static_cast<unsigned>(n);
    if (kind == Answers::xterm || kind == Answers::late || kind == Answers::tmux33 ||
        kind == Answers::lagging)
        return hex(u * 0x1111, 4) + "/" + hex(0xffff - u * 0x1111, 4) + "/8080";
    return hex(u * 17, 2) + "/" + hex(255 - u * 17, 2) + "/80";
}

// The test terminal's default foreground and background.
std::string default_colour(Answers kind, bool background) {
    if (kind == Answers::tmux) return background ? "10/20/30" : "c0/c0/c0";
    return background ? "1010/2020/3030" : "c0c0/c0c0/c0c0";
}

// The entries whose colours come back exactly: those reported in time, and
// those reported late while the play went on.
bool answers_entry(Answers kind, int n) {
    return kind == Answers::xterm || kind == Answers::tmux || kind == Answers::late ||
           kind == Answers::out_of_order || (kind == Answers::tmux33 && n < 8) ||
           (kind == Answers::lagging && n < 4);
}

bool answers_defaults(Answers kind) {
    return kind == Answers::xterm || kind == Answers::tmux;
}

// What gives the test terminal its theme back: every entry and (unless
// `palette_only`) both default colours where it reported them (those it did
// not report were never set), then, at an end, the colour stack's pop.
std::string restore_bytes(Answers kind, bool palette_only = false, bool pop = true) {
    std::string out;
    for (int n = 0; n < 16; ++n)
        out += answers_entry(kind, n)
                   ? "\x1b]4;" + std::to_string(n) + ";rgb:" + theme_colour(kind, n) + "\x1b\\"
                   : "\x1b]104;" + std::to_string(n) + "\x1b\\";
    if (!palette_only && answers_defaults(kind)) {
        for (bool background : {false, true}) {
            const std::string number = background ? "11" : "10";
            out += "\x1b]" + number + ";rgb:" + default_colour(kind, background) + "\x1b\\";
        }
    }
    return pop ? out + k_pop_colours : out;
}

// Reads the program's questions as they come and answers each in turn.
std::function<std::string(std::string_view)> test_terminal(Answers kind) {
    struct State {
        std::string seen;
        std::size_t at = 0;
        std::string late;
        int fences = 0;
    };
    auto state = std::make_shared<State>();
    return [kind, state](std::string_view bytes) {
        static const std::regex question(R"(\x1b\](?:4;(\d+)|(1[01]));\?\x1b\\|\x1b\[c)");
        state->seen += bytes;
        std::string out;
        std::smatch found;
        while (std::regex_search(state->seen.cbegin() + static_cast<long>(state->at),
                                 state->seen.cend(), found, question)) {
            state->at += static_cast<std::size_t>(found.position(0) + found.length(0));
            // Past its first 4 questions, a lagging terminal holds its answers back.
            std::string& answer = kind == Answers::late || kind == Answers::out_of_order ||
                                          (kind == Answers::lagging && state->fences >= 4)
                                      ? state->late
                                      : out;
            if (found[1].matched) {
                const std::string entry = found[1];
                const std::string colour = theme_colour(kind, std::stoi(entry));
                // A late or lagging terminal answers every entry, in time or not.
                const bool answered = kind == Answers::late || kind == Answers::lagging ||
                                      kind == Answers::out_of_order ||
                                      answers_entry(kind, std::stoi(entry));
                if (answered && kind == Answers::tmux33)
                    answer += "\x1b]4;rgb:" + colour + "\x1b\\";
                else if (answered && kind == Answers::tmux)
                    answer += "\x1b]4;" + entry + ";rgb:" + colour + "\a";
                else if (answered)
                    answer += "\x1b]4;" + entry + ";rgb:" + colour + "\x1b\\";
            } else if (found[2].matched) {
                const std::string number = found[2];
                if (answers_defaults(kind))
                    answer += "\x1b]" + number + ";rgb:" + default_colour(kind, number == "11") +
                              (kind == Answers::tmux ? "\a" : "\x1b\\");
            } else if (kind == Answers::out_of_order) {
                out += "\x1b[?62;22c";
            } else if (kind != Answers::silent) {
                answer += "\x1b[?62;22c";
                ++state->fences;
            }
        }
        const bool playing = state->seen.find(k_step_start) != std::string::npos;
        const bool restored = state->seen.find("\x1b]104;") != std::string::npos;
        if ((kind == Answers::late || kind == Answers::out_of_order) && playing)
            out += std::exchange(state->late, {});
        if (kind == Answers::lagging && restored && !state->late.empty()) {
            // A moment after the colours came back, longer than a key's
            // bytes take to follow each other.
            std::this_thread::sleep_for(100ms);
            out += std::exchange(state->late, {});
        }
        return out;
    };
}

// Colour c of step j (from 1): (c, 16 j, 63 - c); colour 15 of each step
// lies outside 0-63 and is clamped; the final block is white.
std::string colour_lines(int j) {
    std::string text;
    for (int c = 0; c < 16; ++c) {
        const int red = c == 15 ? 70 : c;
        const int blue = c == 15 ? -3 : 63 - c;
        text += "set color " + std::to_string(c) + " " + std::to_string(red) + " " +
                std::to_string(j == 0 ? 63 : 16 * j) + " " + std::to_string(blue) + "\r\n";
    }
    return text;
}

std::string script(int steps, std::string_view wait) {
    std::string text;
    for (int j = 1; j <= steps; ++j) text += colour_lines(j) + "wait " + std::string(wait) + "\r\n";
    return text + colour_lines(0);
}

// PC colour c of step j, as OSC 4 spells it.
std::string step_colour(int c, int j) {
    const int red = c == 15 ? 70 : c;
    const int blue = c == 15 ? -3 : 63 - c;
    auto eight = [](int v) { return hex(fade::eight_bit(static_cast<std::int16_t>(v)), 2); };
    return eight(red) + "/" + eight(j == 0 ? 63 : 16 * j) + "/" + eight(blue);
}

// The sets a step sends for the colour lines of step j (0: final): the 16
// entries in their own order, each showing its PC colour, then the default
// foreground (PC colour 7) and background (PC colour 0).
std::string step_sets(int j, bool palette_only = false) {
    std::string out;
    for (int entry = 0; entry < 16; ++entry)
        out += "\x1b]4;" + std::to_string(entry) +
               ";rgb:" + step_colour(k_entry_of_pc[static_cast<std::size_t>(entry)], j) + "\x1b\\";
    if (palette_only) return out;
    return out + "\x1b]10;rgb:" + step_colour(7, j) + "\x1b\\\x1b]11;rgb:" + step_colour(0, j) +
           "\x1b\\";
}

bool raw(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

class PlayerOnTerminal : public testing::Test {
  protected:
    PlayerOnTerminal() {
        fade_files::write_file("FADE.TXT", script(2, "10000"));
        fade_files::write_file("QUICK.TXT", script(2, "5"));
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    PtyOptions options(Answers kind, std::vector<std::string> env = {"TERM=xterm"}) {
        PtyOptions o;
        o.working_directory = scratch_.path().string();
        o.env = std::move(env);
        o.env.push_back("XDG_RUNTIME_DIR=" + runtime().string());
        o.answer = test_terminal(kind);
        return o;
    }

    // The user's runtime directory, and the notes the player keeps in it.
    std::filesystem::path runtime() const { return scratch_.path() / "run"; }
    std::vector<std::filesystem::path> notes() const {
        std::vector<std::filesystem::path> found;
        if (std::filesystem::exists(runtime() / "tarnvel"))
            for (const auto& entry : std::filesystem::directory_iterator(runtime() / "tarnvel"))
                found.push_back(entry.path());
        return found;
    }

    // Waits until the step count of frames has been drawn.
    testing::AssertionResult steps_shown(PtySession& session, std::size_t count,
                                         std::size_t from = 0) {
        return session.wait_for([&, count, from](const VtermScreen&) {
            std::size_t found = 0;
            for (std::size_t at = session.output().find(k_step_start, from);
                 at != std::string::npos; at = session.output().find(k_step_start, at + 1))
                ++found;
            return found >= count;
        });
    }

    fade_files::ScratchDirectory scratch_;
};

TEST_F(PlayerOnTerminal, EachStepSetsTheSixteenEntriesInPcOrderWithTheirValues) {
    PtySession session(TARNVEL_BINARY, {"--play", "QUICK.TXT", "--hold", "0"},
                       options(Answers::xterm));
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string& out = session.output();
    const std::size_t first = out.find(k_step_start);
    ASSERT_NE(first, std::string::npos);
    // Asked before anything changes; no answer is taken for a key.
    EXPECT_EQ(out.find(std::string("\x1b]4;0;?\x1b\\")), out.find("\x1b]4;"));
    const std::string steps = out.substr(first);
    std::size_t at = 0;
    for (int j : {1, 2, 0}) {
        const std::size_t found = steps.find(step_sets(j), at);
        ASSERT_NE(found, std::string::npos) << "block " << j;
        // The colour stack is pushed before the first change.
        const std::string start = k_step_start + (j == 1 ? k_push_colours : "");
        EXPECT_EQ(steps.compare(found - start.size(), start.size(), start), 0)
            << "the 16 entries of block " << j << " are one update";
        at = found;
    }
    EXPECT_NE(step_sets(1).find("\x1b]4;15;rgb:ff/41/00\x1b\\"), std::string::npos)
        << "70 and -3 clamp to 63 and 0";
    EXPECT_TRUE(out.ends_with(restore_bytes(Answers::xterm) + k_leave_line));
}

struct TerminalCase {
    const char* name;
    Answers answers;
};

class PlayerAnswers : public PlayerOnTerminal, public testing::WithParamInterface<TerminalCase> {};

// Whatever the terminal answered, q gives its colours back: exactly those it
// reported, its own defaults where it reported none.
TEST_P(PlayerAnswers, QGivesBackTheColoursTheTerminalReported) {
    const TerminalCase& c = GetParam();
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {"--play", "FADE.TXT"}, options(c.answers));
    const int device = ::open(session.device_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(steps_shown(session, 1, 0));
    EXPECT_FALSE(session.screen().cursor_visible());
    EXPECT_TRUE(session.screen().contains("step 1/2 [----------------]"));
    session.send("q");
    EXPECT_EQ(session.wait_exit().code, 1);
    EXPECT_TRUE(session.output().ends_with(restore_bytes(c.answers) + k_leave_line));
    EXPECT_TRUE(session.screen().cursor_visible());
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    EXPECT_EQ(waiting_input(device), 0);
    ::close(device);
}

const TerminalCase k_terminals[] = {
    {"AsXterm", Answers::xterm},   {"AsTmux", Answers::tmux},
    {"AsTmux33", Answers::tmux33}, {"WithDa1Alone", Answers::da1_only},
    {"NotAtAll", Answers::silent}, {"TooLate", Answers::late},
    {"Lagging", Answers::lagging}, {"OutOfOrder", Answers::out_of_order},
};
INSTANTIATE_TEST_SUITE_P(Terminals, PlayerAnswers, testing::ValuesIn(k_terminals),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    std::string keys;  // typed once the first step shows
    int signal;        // sent then, when no keys
    int status;        // the exit status; -1: the signal ends the process
};

class PlayerEnds : public PlayerOnTerminal, public testing::WithParamInterface<EndCase> {};

TEST_P(PlayerEnds, EveryEndGivesTheColoursAndTheModesBack) {
    const EndCase& c = GetParam();
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {"--play", "FADE.TXT"}, options(Answers::xterm));
    const int device = ::open(session.device_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(steps_shown(session, 1, 0));
    if (!c.keys.empty())
        session.send(c.keys);
    else
        session.kill(c.signal);
    const testing_support::ExitStatus status = session.wait_exit();
    if (c.status >= 0)
        EXPECT_EQ(status.code, c.status);
    else
        EXPECT_EQ(status.signal, c.signal);
    EXPECT_TRUE(session.output().ends_with(restore_bytes(Answers::xterm) + k_leave_line));
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    EXPECT_EQ(waiting_input(device), 0);
    EXPECT_TRUE(notes().empty()) << "the colours are back: nothing to reset";
    ::close(device);
}

const EndCase k_ends[] = {
    {"Q", "q", 0, 1},
    {"Esc", "\x1b", 0, 1},
    {"CtrlC", "\x03", 0, 130},
    {"KeysAfterQAreDiscarded", "qxyz", 0, 1},
    {"SigInt", "", SIGINT, 130},
    {"SigTerm", "", SIGTERM, 128 + SIGTERM},
    {"SigHup", "", SIGHUP, 128 + SIGHUP},
    {"SigQuit", "", SIGQUIT, -1},
    {"SigSegv", "", SIGSEGV, -1},
    {"CtrlBackslash", "\x1c", 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Ends, PlayerEnds, testing::ValuesIn(k_ends),
                         [](const auto& info) { return std::string(info.param.name); });

// Space pauses, Right steps, Space plays on; at the final block a key ends
// a whole play.
TEST_F(PlayerOnTerminal, SpaceRightAndAKeyAtTheFinalBlock) {
    PtySession session(TARNVEL_BINARY, {"--play", "FADE.TXT"}, options(Answers::tmux));
    ASSERT_TRUE(steps_shown(session, 1));
    session.send(" ");
    ASSERT_TRUE(session.wait_for_text("paused"));
    session.send("\x1b[C");
    ASSERT_TRUE(session.wait_for_text("step 2/2 [########--------]"));
    session.send("\x1b[C");
    ASSERT_TRUE(session.wait_for_text("final"));
    EXPECT_NE(session.output().find(step_sets(0)), std::string::npos);
    session.send(" ");
    ASSERT_TRUE(session.wait_for_text("any key ends"));
    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_TRUE(session.output().ends_with(restore_bytes(Answers::tmux) + k_leave_line));
}

// The last of the questions, with its fence.
const std::string k_question_end = "\x1b]11;?\x1b\\\x1b[c";

class PlayerQuestionEnds : public PlayerOnTerminal, public testing::WithParamInterface<EndCase> {};

// Ctrl+C, Esc or a signal while the terminal has not answered yet: the run
// ends at once, and no colour at all is written, not even a reset.
TEST_P(PlayerQuestionEnds, AnEndDuringTheQuestionChangesNoColour) {
    const EndCase& c = GetParam();
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {"--play", "FADE.TXT"}, options(Answers::silent));
    const int device = ::open(session.device_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().find(k_question_end) != std::string::npos;
    }));
    if (!c.keys.empty())
        session.send(c.keys);
    else
        session.kill(c.signal);
    EXPECT_EQ(session.wait_exit().code, c.status);
    EXPECT_TRUE(session.output().ends_with(k_question_end + k_leave_line)) << "nothing more";
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    EXPECT_EQ(waiting_input(device), 0);
    ::close(device);
}

const EndCase k_question_ends[] = {
    {"CtrlC", "\x03", 0, 130},
    {"Esc", "\x1b", 0, 1},
    {"SigInt", "", SIGINT, 130},
    {"SigTerm", "", SIGTERM, 128 + SIGTERM},
    {"SigHup", "", SIGHUP, 128 + SIGHUP},
};
INSTANTIATE_TEST_SUITE_P(Question, PlayerQuestionEnds, testing::ValuesIn(k_question_ends),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerBlocked : public PlayerOnTerminal, public testing::WithParamInterface<EndCase> {};

// A terminal that has stopped reading holds the player in a write: SIGINT,
// SIGTERM and SIGHUP each end it there at once, its modes given back.
TEST_P(PlayerBlocked, ASignalEndsAPlayHeldByATerminalThatStoppedReading) {
    const EndCase& c = GetParam();
    std::string text;
    for (int j = 1; j <= 20000; ++j) text += colour_lines(j % 4 + 1) + "wait 0\r\n";
    fade_files::write_file("LONG.TXT", text + colour_lines(0));
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {"--play", "LONG.TXT", "--hold", "0"},
                       options(Answers::xterm));
    ASSERT_TRUE(steps_shown(session, 1));
    ASSERT_TRUE(testing_support::blocks_in(session.pid(), {SYS_write}));
    const auto sent = std::chrono::steady_clock::now();
    session.kill(c.signal);
    ASSERT_TRUE(comes_to([&] { return process_state(session.pid()) == 'Z'; }, "the end"));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    EXPECT_EQ(session.wait_exit().code, c.status);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

const EndCase k_blocked_ends[] = {
    {"SigInt", "", SIGINT, 130},
    {"SigTerm", "", SIGTERM, 128 + SIGTERM},
    {"SigHup", "", SIGHUP, 128 + SIGHUP},
};
INSTANTIATE_TEST_SUITE_P(Blocked, PlayerBlocked, testing::ValuesIn(k_blocked_ends),
                         [](const auto& info) { return std::string(info.param.name); });

// A step sends only the entries whose colour changed: here PC colours 8-15
// stay, so the second step sets entries 0-7 and the two default colours.
TEST_F(PlayerOnTerminal, OnlyTheColoursThatChangedAreSentAgain) {
    std::string text;
    for (int j : {1, 2, 0}) {
        for (int c = 0; c < 16; ++c)
            text += "set color " + std::to_string(c) + " 1 " + std::to_string(c < 8 ? 20 * j : 5) +
                    " 2\r\n";
        if (j != 0) text += "wait 5\r\n";
    }
    fade_files::write_file("HALF.TXT", text);
    PtySession session(TARNVEL_BINARY, {"--play", "HALF.TXT", "--hold", "0"},
                       options(Answers::xterm));
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string& out = session.output();
    const std::size_t first = out.find(k_step_start);
    const std::size_t second = out.find(k_step_start, first + 1);
    const std::size_t third = out.find(k_step_start, second + 1);
    ASSERT_NE(third, std::string::npos);
    const std::string step = out.substr(second, third - second);
    for (int entry = 0; entry < 16; ++entry)
        EXPECT_EQ(step.find("\x1b]4;" + std::to_string(entry) + ";") != std::string::npos,
                  entry < 8)
            << entry;
    EXPECT_EQ(std::count(step.begin(), step.end(), ']'), 10) << "8 entries and 2 default colours";
    EXPECT_LE(step.size(), std::size_t{16 * 24});
}

// --keep: a whole play leaves its final colours; any other end gives them back.
TEST_F(PlayerOnTerminal, KeepLeavesTheFinalColoursAfterAWholePlayAlone) {
    PtySession kept(TARNVEL_BINARY, {"--play", "QUICK.TXT", "--hold", "0", "--keep"},
                    options(Answers::xterm));
    EXPECT_EQ(kept.wait_exit().code, 0);
    EXPECT_EQ(kept.output().find(k_pop_colours), std::string::npos);
    EXPECT_EQ(kept.output().find("\x1b]104;"), std::string::npos);
    EXPECT_TRUE(kept.output().ends_with("\x1b[?2026l" + k_leave_line));

    EXPECT_EQ(kept.output().find(k_push_colours), std::string::npos);

    // Nothing was pushed, so nothing is popped.
    PtySession stopped(TARNVEL_BINARY, {"--play", "FADE.TXT", "--keep"}, options(Answers::xterm));
    ASSERT_TRUE(steps_shown(stopped, 1));
    stopped.send("q");
    EXPECT_EQ(stopped.wait_exit().code, 1);
    EXPECT_TRUE(
        stopped.output().ends_with(restore_bytes(Answers::xterm, false, false) + k_leave_line));
}

// GNU screen passes no colour change on: nothing is asked or played. Konsole
// takes them and never shows them: the player says so, and plays.
TEST_F(PlayerOnTerminal, InsideScreenNothingPlaysAndKonsoleIsTold) {
    PtySession screen(TARNVEL_BINARY, {"--play", "QUICK.TXT"},
                      options(Answers::xterm, {"TERM=screen", "STY=1.pts-0.host"}));
    EXPECT_EQ(screen.wait_exit().code, 66);
    EXPECT_EQ(screen.output(),
              "tarnvel: --play: inside GNU screen, which passes no colour change on to the "
              "terminal: nothing to play\r\n");

    PtySession konsole(TARNVEL_BINARY, {"--play", "QUICK.TXT", "--hold", "0"},
                       options(Answers::xterm, {"TERM=xterm-256color", "KONSOLE_VERSION=230804"}));
    EXPECT_EQ(konsole.wait_exit().code, 0);
    EXPECT_TRUE(konsole.output().starts_with(
        "tarnvel: --play: Konsole takes colour changes but never shows them: the fade will not "
        "show\r\n"));
    EXPECT_TRUE(konsole.output().ends_with(restore_bytes(Answers::xterm) + k_leave_line));
}

// A terminal that reports only some colours: one line before the first
// change says which will only be reset.
TEST_F(PlayerOnTerminal, ColoursTheTerminalDidNotReportAreNamedBeforeTheFirstChange) {
    PtySession session(TARNVEL_BINARY, {"--play", "QUICK.TXT", "--hold", "0"},
                       options(Answers::tmux33));
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string line =
        "tarnvel: --play: the terminal did not report its colours 8-15 and its default colours; "
        "the colours will be reset to the terminal's defaults at the end, and the default "
        "colours left alone\r\n";
    const std::size_t said = session.output().find(line);
    ASSERT_NE(said, std::string::npos) << session.output();
    EXPECT_LT(said, session.output().find(k_step_start));
}

// Keys typed as fast as the terminal takes them never hold a step up.
TEST_F(PlayerOnTerminal, AKeyFloodDoesNotStopTheClock) {
    fade_files::write_file("TWO.TXT", script(20, "100"));
    PtySession session(TARNVEL_BINARY, {"--play", "TWO.TXT", "--hold", "0"},
                       options(Answers::xterm));
    ASSERT_TRUE(steps_shown(session, 1));
    const auto first = std::chrono::steady_clock::now();
    const std::string flood(16 * 1024, 'x');
    bool final_shown = false;
    while (!final_shown && std::chrono::steady_clock::now() - first < 5s) {
        (void)session.type_while_reading(flood, 20ms);
        final_shown = session.output().find("\rfinal") != std::string::npos;
    }
    ASSERT_TRUE(final_shown);
    EXPECT_LT(std::chrono::steady_clock::now() - first, 2100ms);
}

// The play notes the colours it changes, for the user alone; after a play
// killed outright, --reset gives them back exactly from the note.
TEST_F(PlayerOnTerminal, ResetAfterAKilledPlayGivesTheExactColoursBack) {
    PtySession session("/bin/sh", {"-c", "\"$0\" --play FADE.TXT; \"$0\" --reset", TARNVEL_BINARY},
                       options(Answers::xterm));
    ASSERT_TRUE(steps_shown(session, 1));
    const std::vector<std::filesystem::path> noted = notes();
    ASSERT_EQ(noted.size(), 1u);
    struct stat note {};
    ASSERT_EQ(::stat(noted[0].c_str(), &note), 0);
    EXPECT_EQ(note.st_mode & 0777, 0600u);
    EXPECT_EQ(note.st_uid, ::getuid());
    const pid_t play = only_child(session.pid());
    ASSERT_GT(play, 0);
    ::kill(play, SIGKILL);
    EXPECT_EQ(session.wait_exit().code, 0);
    std::string exact = restore_bytes(Answers::xterm);
    exact.resize(exact.size() - k_pop_colours.size());
    EXPECT_TRUE(session.output().ends_with(exact)) << "exactly";
    EXPECT_TRUE(notes().empty());
}

// With no note, --reset sends each entry's own reset, then the default
// colours'; the Linux console has its own; with no terminal it is status 66.
TEST_F(PlayerOnTerminal, ResetWithoutANoteResetsEachEntry) {
    PtySession plain(TARNVEL_BINARY, {"--reset"}, options(Answers::xterm));
    EXPECT_EQ(plain.wait_exit().code, 0);
    std::string resets;
    for (int n = 0; n < 16; ++n) resets += "\x1b]104;" + std::to_string(n) + "\x1b\\";
    EXPECT_EQ(plain.output(), resets + "\x1b]110\x1b\\\x1b]111\x1b\\");

    PtySession console(TARNVEL_BINARY, {"--reset"}, options(Answers::xterm, {"TERM=linux"}));
    EXPECT_EQ(console.wait_exit().code, 0);
    EXPECT_EQ(console.output(), "\x1b]R");

    testing_support::ProcessSetup setup;
    setup.arguments = {"--reset"};
    setup.new_session = true;
    const testing_support::ProcessResult none = testing_support::run_process(setup);
    EXPECT_EQ(none.status, 66);
    EXPECT_EQ(none.err, "tarnvel: no terminal (standard output and /dev/tty are none)\n");
}

TEST_F(PlayerOnTerminal, TheLinuxConsoleGetsItsOwnSequencesAndNoQuestion) {
    PtySession session(TARNVEL_BINARY, {"--play", "QUICK.TXT", "--hold", "0"},
                       options(Answers::xterm, {"TERM=linux"}));
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string& out = session.output();
    EXPECT_EQ(out.find("\x1b]4;"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[c"), std::string::npos);
    // The final block: white but colour 15, (63, 63, 0), entry by entry,
    // and no default colours.
    std::string final_block;
    for (int entry = 0; entry < 16; ++entry) {
        const int c = k_entry_of_pc[static_cast<std::size_t>(entry)];
        final_block += "\x1b]P" + hex(static_cast<unsigned>(entry), 1) +
                       (c == 15 ? std::string("ffff00")
                                : hex(fade::eight_bit(static_cast<std::int16_t>(c)), 2) + "ff" +
                                      hex(fade::eight_bit(static_cast<std::int16_t>(63 - c)), 2));
    }
    EXPECT_EQ(out.find("\x1b]1"), std::string::npos);
    EXPECT_EQ(out.find(k_push_colours), std::string::npos);
    EXPECT_NE(out.find(final_block), std::string::npos);
    EXPECT_TRUE(out.ends_with("\x1b]R" + k_leave_line));
}

// Stopped, the job gives the colours and the modes back; continued, it sets
// its step again.
TEST_F(PlayerOnTerminal, AStopGivesTheColoursBackAndAContinueSetsTheStepAgain) {
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_TEST_PROGRAMS "/foreground_job",
                       {TARNVEL_BINARY, "--play", "FADE.TXT"}, options(Answers::xterm));
    ASSERT_TRUE(steps_shown(session, 1));
    const pid_t job = only_child(session.pid());
    ASSERT_GT(job, 0);
    ::kill(job, SIGTSTP);
    ASSERT_TRUE(comes_to([&] { return process_state(job) == 'T'; }, "a stopped job"));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().ends_with(restore_bytes(Answers::xterm, false, false) +
                                          k_leave_line);
    })) << "the colours come back before the stop, and the stack stays";
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));

    const std::size_t sent_before = session.output().size();
    ::kill(session.pid(), SIGUSR1);
    ASSERT_TRUE(comes_to([&] { return raw(session.terminal_modes()); }, "raw mode again"));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().find(step_sets(1), sent_before) != std::string::npos;
    })) << "the step is set again";
    session.send("q");
    EXPECT_EQ(session.wait_exit().code, 1);
    EXPECT_TRUE(session.output().ends_with(restore_bytes(Answers::xterm) + k_leave_line));
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

struct FaultCase {
    const char* name;
    std::string script;
    const char* file;
    int status;
    std::string line;
};

class PlayerFaults : public PlayerOnTerminal, public testing::WithParamInterface<FaultCase> {};

// Nothing on the terminal changes before the whole script has been read.
TEST_P(PlayerFaults, AScriptThatCannotPlayLeavesTheTerminalAlone) {
    const FaultCase& c = GetParam();
    if (!c.script.empty()) fade_files::write_file(c.file, c.script);
    PtySession session(TARNVEL_BINARY, {"--play", c.file}, options(Answers::xterm));
    EXPECT_EQ(session.wait_exit().code, c.status);
    EXPECT_EQ(session.output(), c.line + "\r\n");
}

const FaultCase k_faults[] = {
    {"Malformed", script(2, "10") + "set color 0 1 2\r\n", "BAD.TXT", 65,
     "tarnvel: BAD.TXT:51: no blue component"},
    {"AWaitThatIsNoNumber", script(2, "10 ms"), "BAD.TXT", 65,
     "tarnvel: BAD.TXT:17: wait text \"10 ms\" is not a whole number of milliseconds"},
    {"Missing", "", "MISSING.TXT", 53, "tarnvel: MISSING.TXT: File not found"},
};
INSTANTIATE_TEST_SUITE_P(Faults, PlayerFaults, testing::ValuesIn(k_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Every mode that needs a terminal gives the same status and line without
// one: the player, the switch, the reset and the terminal's colours as a
// palette.
TEST(ModesWithoutTerminal, SayItWithOneStatusAndOneLine) {
    const std::vector<std::vector<std::string>> modes{
        {"--play", "FADE.TXT"}, {"--switch", "THEME.PAL"}, {"--reset"}, {"--palette", "terminal"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.front());
        testing_support::ProcessSetup setup;
        setup.arguments = mode;
        setup.new_session = true;
        const testing_support::ProcessResult result = testing_support::run_process(setup);
        EXPECT_EQ(result.status, 66);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "tarnvel: no terminal (standard output and /dev/tty are none)\n");
    }
}

}  // namespace
