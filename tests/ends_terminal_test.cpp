// Every way the real program ends, seen on a real terminal: what the screen
// shows, the status, and the terminal left as a shell expects it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "fade_files.h"
#include "process_checks.h"
#include "pty_session.h"
#include "terminal_modes.h"

namespace {

using testing_support::comes_to;
using testing_support::new_terminal_modes;
using testing_support::same_modes;

using testing_support::only_child;
using testing_support::proc_file;
using testing_support::process_state;
using testing_support::signal_pending;

using namespace std::chrono_literals;
using fade_files::k_choice;
using fade_files::k_from;
using fade_files::k_steps;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

const std::string k_hit_any_key = "Hit any key to return to system";
const std::string k_choice_row = k_choice.substr(0, k_choice.size() - 2);
const std::regex k_report_line(
    "File not found in module TARNVEL  at address [0-9A-F]{4}:[0-9A-F]{4}");
// What every end writes last: colours reset, the scroll region made whole
// again with the cursor put back where it was (only where a region had been
// set), the default cursor shape, the cursor visible, and a line break where
// the cursor is not at the start of a line.
const std::regex k_restore_sequence(
    "\x1b\\[0m(\x1b\\[r\x1b\\[([0-9]+)(;([0-9]+))?H)?\x1b\\[0 q\x1b\\[\\?25h(\r\n)?$");

// The cursor waits after `prompt` on a row that holds nothing else: its
// frame has been drawn to the end.
std::function<bool(const VtermScreen&)> at_prompt(const std::string& prompt) {
    return [prompt](const VtermScreen& s) {
        std::string row = prompt;
        while (!row.empty() && row.back() == ' ') row.pop_back();  // a screen row's trailing blanks
        return s.cursor_col() == static_cast<int>(prompt.size()) &&
               s.row_text(s.cursor_row()) == row;
    };
}

bool blocked_in_poll(pid_t pid) {
    std::istringstream syscall(proc_file(pid, "syscall"));
    long number = -1;
    if (!(syscall >> number)) return false;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

// The program sleeps in poll(2) for a key with no signal left to take: a
// signal sent before has been seen, and a key typed now is read afresh.
testing::AssertionResult waiting_for_a_key(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::default_wait;
    while (signal_pending(pid) || !blocked_in_poll(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << "the program never came to wait for a key";
        std::this_thread::sleep_for(1ms);
    }
    return testing::AssertionSuccess();
}

class EndsOnTerminal : public testing::Test {
  protected:
    void SetUp() override {
        fade_files::write_file("SRC.PAL", fade_files::worked_example_source());
    }

    PtyOptions options(int rows = 25) const {
        PtyOptions o;
        o.rows = rows;
        o.working_directory = scratch_.path().string();
        return o;
    }

    // Keys typed before the program has put the terminal in raw mode would
    // reach it cooked; the first prompt shows once it has.
    static void type_at_the_first_prompt(PtySession& session, std::string_view keys) {
        ASSERT_TRUE(session.wait_for(at_prompt(k_from)));
        session.send(keys);
    }

    // The dialogue that `foreground_job` runs as a job in the foreground of
    // the session's terminal, at the choice with SRC.PAL typed: its pid, or
    // none (0 or less).
    static pid_t job_at_the_choice(PtySession& session) {
        type_at_the_first_prompt(session, "SRC.PAL");
        if (!session.wait_for(at_prompt(k_from + "SRC.PAL"))) return 0;
        return only_child(session.pid());
    }

    fade_files::ScratchDirectory scratch_;
};

TEST_F(EndsOnTerminal, ErrorReportThenTheKeyPromptWaitsForAKey) {
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, "MISSING.PAL\r2");
    ASSERT_TRUE(session.wait_for_text(k_hit_any_key));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    const VtermScreen& screen = session.screen();
    EXPECT_EQ(screen.row_text(4), k_from + "MISSING.PAL");
    EXPECT_EQ(screen.row_text(5), k_choice_row);
    EXPECT_EQ(screen.row_text(6), "");
    EXPECT_TRUE(std::regex_match(screen.row_text(7), k_report_line)) << screen.row_text(7);
    EXPECT_EQ(screen.row_text(8), "");
    EXPECT_EQ(screen.row_text(9), k_hit_any_key);
    EXPECT_EQ(screen.cursor_row(), 9);
    EXPECT_EQ(screen.cursor_col(), static_cast<int>(k_hit_any_key.size()));

    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 53);
    EXPECT_EQ(session.screen().row_text(9), k_hit_any_key) << "the key is not echoed";
    EXPECT_EQ(session.screen().row_text(10), "tarnvel: MISSING.PAL: File not found");
    EXPECT_EQ(session.screen().cursor_row(), 11);
    EXPECT_EQ(session.screen().cursor_col(), 0);
}

// A theme the dialogue cannot use, a settings file of two schemes, ends it
// as a missing file does: the report, the key wait, the reason after it; the
// answers typed ahead of it are not left for the shell.
TEST_F(EndsOnTerminal, AThemeOfTwoSchemesEndsWithTheReportAndTheKeyWait) {
    fade_files::write_file("settings.json",
                           "{\"schemes\": [{\"name\": \"Dusk\", \"black\": \"#000000\"},\n"
                           "  {\"name\": \"Night\", \"black\": \"#101010\"}]}\n");
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session,
                             "settings.json\r2"
                             "5\r10\rOUT.TXT\r");
    ASSERT_TRUE(session.wait_for_text(k_hit_any_key));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    const VtermScreen& screen = session.screen();
    EXPECT_EQ(screen.row_text(4), k_from + "settings.json");
    EXPECT_TRUE(std::regex_match(screen.row_text(7),
                                 std::regex("Bad file mode in module TARNVEL  at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}")))
        << screen.row_text(7);
    EXPECT_EQ(screen.row_text(9), k_hit_any_key);

    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 54);
    EXPECT_EQ(
        session.screen().row_text(10),
        "tarnvel: settings.json: 2 colour schemes, \"Dusk\", \"Night\": the dialogue reads a");
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "OUT.TXT"));
    const int terminal = ::open(session.terminal_name().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    int waiting = -1;
    EXPECT_EQ(::ioctl(terminal, FIONREAD, &waiting), 0);
    ::close(terminal);
    EXPECT_EQ(waiting, 0) << "typed answers left for the shell";
}

struct BreakCase {
    const char* name;
    std::string keys;
    std::string shown_before_signal;  // empty: no signal, the keys break by themselves
    int row;                          // where "*Break*" shows
    std::string text_before_break;
};

// Ctrl+C is byte 3 on a terminal in raw mode; SIGINT stands for Ctrl+Break.
const BreakCase break_cases[] = {
    {"ctrl_c_in_the_middle_of_an_answer", "MISSING.PAL\x1b[D\x1b[D\x03", "", 4,
     k_from + "MISSING.PAL"},
    {"ctrl_c_while_busy_acts_at_the_next_prompt", "SRC.PAL\r2\x03", "", 6, k_steps},
    {"sigint_at_a_prompt", "SRC.PAL\r212", k_steps + "12", 6, k_steps + "12"},
};

void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << c.name;
}

class BreakOnTerminal : public EndsOnTerminal, public testing::WithParamInterface<BreakCase> {};

TEST_P(BreakOnTerminal, BreakShowsAfterTheTextThenTheKeyPrompt) {
    const BreakCase& c = GetParam();
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, c.keys);
    if (!c.shown_before_signal.empty()) {
        ASSERT_TRUE(session.wait_for_text(c.shown_before_signal));
        session.kill(SIGINT);
    }
    ASSERT_TRUE(session.wait_for_text(k_hit_any_key));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    EXPECT_EQ(session.screen().row_text(c.row), c.text_before_break + "*Break*");
    EXPECT_EQ(session.screen().row_text(c.row + 1), k_hit_any_key);
    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 130);
}

INSTANTIATE_TEST_SUITE_P(Breaks, BreakOnTerminal, testing::ValuesIn(break_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndsOnTerminal, SigintAtTheTargetChoiceChangesNothing) {
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, "SRC.PAL\r");
    ASSERT_TRUE(session.wait_for_text(k_choice_row));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    session.kill(SIGINT);
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    EXPECT_FALSE(session.screen().contains("*Break*"));
    session.send("2");
    ASSERT_TRUE(session.wait_for(at_prompt(k_steps)));
    session.send("2\r10\rOUT.TXT\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_TRUE(session.screen().contains("done."));
    EXPECT_FALSE(session.screen().contains("*Break*"));
}

TEST_F(EndsOnTerminal, RedirectedOutputTakesTheReportAndNoKeyIsAwaited) {
    PtyOptions o = options();
    o.stdout_file = (scratch_.path() / "transcript").string();
    PtySession session(TARNVEL_BINARY, {}, o);
    // The prompts go to the file; the program waits for keys once its terminal is raw.
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    session.send("MISSING.PAL\r2");
    EXPECT_EQ(session.wait_exit().code, 53);
    const std::string transcript = fade_files::read_file(o.stdout_file);
    const std::string dialogue =
        fade_files::k_start_screen + fade_files::asked(k_from, "MISSING.PAL") + k_choice;
    ASSERT_EQ(transcript.substr(0, dialogue.size()), dialogue);
    const std::string report = transcript.substr(dialogue.size());
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report.substr(0, 2), "\r\n");
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    const std::string line = report.substr(2, report.size() - 4);
    EXPECT_TRUE(std::regex_match(line, k_report_line)) << line;
    EXPECT_FALSE(session.screen().contains(k_hit_any_key));
}

struct EndCase {
    const char* name;
    std::string keys;  // typed at the first prompt
    // Then the text area scrolls, one rejected step count a frame, on a
    // terminal taller than the screen: the terminal scrolls it in a region.
    bool scroll;
    std::string more_keys;
    std::string shown;  // on the screen when the end is brought about
    int signal;         // sent then, with the program waiting at the steps prompt
    bool key_prompt;    // the end waits for a key, which is then pressed
    int status;
    std::string_view error_line = {};  // on standard error, after the terminal is given back
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

const EndCase end_cases[] = {
    {"done_after_scrolling", "SRC.PAL\r2", true, "2\r10\rOUT.TXT\r", "done.", 0, false, 0},
    {"esc_at_the_choice", "SRC.PAL\r\x1b", false, "", k_choice_row, 0, false, 1},
    {"error", "MISSING.PAL\r2", false, "", k_hit_any_key, 0, true, 53,
     "tarnvel: MISSING.PAL: File not found\r\n"},
    {"break", "SRC.PA\x03", false, "", k_hit_any_key, 0, true, 130},
    {"sigterm_at_a_prompt", "SRC.PAL\r2", false, "", "", SIGTERM, false, 143},
    {"sighup_at_a_prompt_after_scrolling", "SRC.PAL\r2", true, "", "", SIGHUP, false, 129},
};

class EveryEnd : public EndsOnTerminal, public testing::WithParamInterface<EndCase> {
  protected:
    static void scroll_the_text_area(PtySession& session) {
        ASSERT_TRUE(session.wait_for(at_prompt(k_steps)));
        for (int cycle = 1; cycle <= 14; ++cycle) {
            const std::string answer = "r" + std::to_string(cycle);
            session.send(answer + "\r");
            ASSERT_TRUE(session.wait_for([&](const VtermScreen& s) {
                return s.contains(k_steps + answer) && at_prompt(k_steps)(s);
            }));
        }
    }
};

TEST_P(EveryEnd, LeavesTheTerminalAsAShellExpectsIt) {
    const EndCase& c = GetParam();
    const int rows = c.scroll ? 30 : 25;
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {}, options(rows));
    type_at_the_first_prompt(session, c.keys);
    if (c.scroll) scroll_the_text_area(session);
    session.send(c.more_keys);
    std::string screen_at_signal;
    if (c.signal != 0) {
        ASSERT_TRUE(session.wait_for(at_prompt(k_steps)));
        ASSERT_TRUE(waiting_for_a_key(session.pid()));
        screen_at_signal = session.screen().text();
        session.kill(c.signal);
    } else {
        ASSERT_TRUE(session.wait_for_text(c.shown));
    }
    if (c.key_prompt) {
        ASSERT_TRUE(waiting_for_a_key(session.pid()));
        session.send("x");
    }
    const testing_support::ExitStatus status = session.wait_exit();
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, c.status);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));

    std::string output = session.output();
    if (!c.error_line.empty()) {
        ASSERT_TRUE(output.ends_with(c.error_line));
        output.resize(output.size() - c.error_line.size());
    }
    std::smatch restore_sequence;
    ASSERT_TRUE(std::regex_search(output, restore_sequence, k_restore_sequence))
        << "the output ends with "
        << testing::PrintToString(
               output.substr(output.size() - std::min<std::size_t>(output.size(), 60)));
    EXPECT_EQ(restore_sequence[1].matched, c.scroll)
        << "the scroll region is made whole where it was set";
    // The screen stays as the last frame left it, the cursor on its row or at
    // the start of the next; below it only the line on standard error.
    VtermScreen last_frame(rows, 80);
    last_frame.feed(std::string_view(output).substr(0, output.size() - restore_sequence.length()));
    VtermScreen handed_back(rows, 80);
    handed_back.feed(output);
    handed_back.feed(c.error_line);
    EXPECT_EQ(session.screen().text(), handed_back.text());
    EXPECT_EQ(session.screen().cursor_row(), handed_back.cursor_row());
    if (restore_sequence[1].matched) {
        EXPECT_EQ(std::stoi(restore_sequence[2]), last_frame.cursor_row() + 1);
        EXPECT_EQ(restore_sequence[3].matched ? std::stoi(restore_sequence[4]) : 1,
                  last_frame.cursor_col() + 1);
    }
    EXPECT_EQ(restore_sequence[5].matched, last_frame.cursor_col() != 0)
        << "a line break follows exactly where the cursor is not at the start of a line";
    EXPECT_EQ(session.screen().cursor_col(), 0) << "the shell's prompt starts a line of its own";
    if (c.signal != 0) {
        EXPECT_EQ(session.screen().text(), screen_at_signal)
            << "nothing is written after the signal";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EveryEnd, testing::ValuesIn(end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

bool raw(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (mode.c_iflag & ICRNL) == 0;
}

// A signal that ends the run, for the suites that send one.
struct SignalEndCase {
    const char* name;
    int signal;
    int status;  // when the program exits; 0: the signal ends it
};

void PrintTo(const SignalEndCase& c, std::ostream* out) {
    *out << c.name;
}

const SignalEndCase named_terminal_cases[] = {
    {"sigquit", SIGQUIT, 0}, {"sigabrt", SIGABRT, 0},   {"sigusr1", SIGUSR1, 0},
    {"sigsegv", SIGSEGV, 0}, {"sigterm", SIGTERM, 143},
};

class NamedTerminal : public EndsOnTerminal, public testing::WithParamInterface<SignalEndCase> {};

// Both streams redirected, the terminal named as the palette: the program
// waits in its read, in raw transfer, when the signal comes.
TEST_P(NamedTerminal, IsGivenBackWhenASignalEndsTheRun) {
    const SignalEndCase& c = GetParam();
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const termios before = new_terminal_modes();
    fade_files::write_file("answers", "/dev/tty\r2");
    PtyOptions o = options();
    o.stdin_file = (scratch_.path() / "answers").string();
    o.stdout_file = (scratch_.path() / "transcript").string();
    PtySession session(TARNVEL_BINARY, {}, o);
    ASSERT_TRUE(comes_to([&] { return raw(session.terminal_modes()); }, "raw transfer"));
    ASSERT_TRUE(comes_to(
        [&] {
            std::istringstream syscall(proc_file(session.pid(), "syscall"));
            long number = -1;
            return process_state(session.pid()) == 'S' && (syscall >> number) && number == SYS_read;
        },
        "wait in a read"));
    session.kill(c.signal);
    const testing_support::ExitStatus status = session.wait_exit();
    EXPECT_EQ(status.signal, c.status == 0 ? c.signal : 0);
    EXPECT_EQ(status.code, c.status == 0 ? -1 : c.status);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

INSTANTIATE_TEST_SUITE_P(Signals, NamedTerminal, testing::ValuesIn(named_terminal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal named as the palette has no end: the dialogue takes the 48
// bytes its records would and goes on, as it does with a file of them.
TEST_F(EndsOnTerminal, NamedTerminalGivesThePaletteItsFortyEightBytes) {
    std::string typed;
    for (int n = 0; n < 48; ++n) typed += static_cast<char>('0' + n % 16);
    fade_files::write_file("TYPED.PAL", typed);
    fade_files::write_file("answers", "/dev/tty\r21\r10\rFROMTTY.TXT\r");
    fade_files::write_file("file_answers", "TYPED.PAL\r21\r10\rFROMFILE.TXT\r");
    PtyOptions o = options();
    o.stdout_file = (scratch_.path() / "transcript").string();
    o.stdin_file = (scratch_.path() / "file_answers").string();
    PtySession from_file(TARNVEL_BINARY, {}, o);
    ASSERT_EQ(from_file.wait_exit().code, 0);
    o.stdin_file = (scratch_.path() / "answers").string();
    PtySession session(TARNVEL_BINARY, {}, o);
    ASSERT_TRUE(comes_to([&] { return raw(session.terminal_modes()); }, "raw transfer"));
    session.send(typed);
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(fade_files::read_file(scratch_.path() / "FROMTTY.TXT"),
              fade_files::read_file(scratch_.path() / "FROMFILE.TXT"));
}

// After a stop the shell has put its own mode back; once continued, the
// program takes the terminal again and draws the whole screen anew.
TEST_F(EndsOnTerminal, ContinuedAfterAStopTakesTheTerminalBackAndRepaints) {
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, "SRC.PAL");
    ASSERT_TRUE(session.wait_for_text(k_from + "SRC.PAL"));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    session.kill(SIGSTOP);
    ASSERT_TRUE(comes_to([&] { return process_state(session.pid()) == 'T'; }, "a stop"));
    session.set_terminal_modes(before);
    const std::size_t sent_before = session.output().size();
    session.kill(SIGCONT);
    ASSERT_TRUE(comes_to([&] { return raw(session.terminal_modes()); }, "raw mode again"));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().find(k_from + "SRC.PAL", sent_before) != std::string::npos;
    }));
    ASSERT_TRUE(session.wait_for(at_prompt(k_from + "SRC.PAL")));
    // Enter is a carriage return again, and nothing typed is echoed.
    session.send("\r2");
    ASSERT_TRUE(session.wait_for(at_prompt(k_steps)));
    session.send("2\r10\rOUT.TXT\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(fade_files::read_file((scratch_.path() / "OUT.TXT").string()).empty(), false);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

// What the program is blocked in, from /proc: the call's number and its
// first argument; -1 while it runs.
std::pair<long, long> blocked_call(pid_t pid) {
    std::istringstream syscall(proc_file(pid, "syscall"));
    long number = -1;
    std::string first_argument;
    if (!(syscall >> number >> first_argument) || process_state(pid) != 'S') return {-1, -1};
    return {number, std::stol(first_argument, nullptr, 16)};
}

// Resizes the terminal, each time after the last repaint was taken, without
// reading what the program draws, until the terminal holds no more and the
// program waits to write the screen (its standard output). `program`: the
// session's own, or one it started.
testing::AssertionResult fill_until_the_screen_blocks(PtySession& session, pid_t program = -1) {
    if (program < 0) program = session.pid();
    const auto deadline = std::chrono::steady_clock::now() + testing_support::default_wait;
    for (int rows = 26;; rows = rows == 26 ? 25 : 26) {
        if (blocked_call(program) == std::pair<long, long>{SYS_write, STDOUT_FILENO})
            return testing::AssertionSuccess();
        session.resize(rows, 80);
        while (signal_pending(program) ||
               (!blocked_in_poll(program) && blocked_call(program).first != SYS_write)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return testing::AssertionFailure() << "the screen never stopped taking output";
            std::this_thread::sleep_for(1ms);
        }
    }
}

class ScreenThatStopsReading : public EndsOnTerminal {};

// The keys typed after the signal, while the program still waits to draw,
// come after the Ctrl+Break: the break ends the run at the prompt, and the
// answers that would have written a script are thrown away.
TEST_F(ScreenThatStopsReading, SigintBeforeTheKeysTypedAfterItBreaksAtThePrompt) {
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, "SRC.PAL");
    ASSERT_TRUE(session.wait_for(at_prompt(k_from + "SRC.PAL")));
    ASSERT_TRUE(fill_until_the_screen_blocks(session));
    session.kill(SIGINT);
    ASSERT_TRUE(comes_to([&] { return !signal_pending(session.pid()); }, "take the signal"));
    session.send("\r2\r2\r10\rOUT.TXT\r");
    ASSERT_TRUE(session.wait_for_text(k_hit_any_key, 10s));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    EXPECT_TRUE(session.screen().contains(k_from + "SRC.PAL*Break*")) << session.screen().text();
    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 130);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "OUT.TXT"));
}

const SignalEndCase stuck_end_cases[] = {
    {"sigterm", SIGTERM, 143},
    {"sighup", SIGHUP, 129},
    {"sigusr1", SIGUSR1, 0},
    {"sigquit", SIGQUIT, 0},
};

class EndWhileTheScreenStopsReading : public ScreenThatStopsReading,
                                      public testing::WithParamInterface<SignalEndCase> {};

// The restore sequence goes out as far as the terminal takes it, and the modes come
// back all the same: the end never waits on a terminal nobody reads.
TEST_P(EndWhileTheScreenStopsReading, EndsAtOnceAndGivesTheModesBack) {
    const SignalEndCase& c = GetParam();
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_BINARY, {}, options());
    type_at_the_first_prompt(session, "SRC.PAL");
    ASSERT_TRUE(session.wait_for(at_prompt(k_from + "SRC.PAL")));
    ASSERT_TRUE(fill_until_the_screen_blocks(session));
    session.kill(c.signal);
    // A bound for a failure only: the end takes well under a second.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (process_state(session.pid()) != 'Z') {
        if (std::chrono::steady_clock::now() >= deadline) FAIL() << "the end waits for the screen";
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    const testing_support::ExitStatus status = session.wait_exit();
    EXPECT_EQ(status.signal, c.status == 0 ? c.signal : 0);
    EXPECT_EQ(status.code, c.status == 0 ? -1 : c.status);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndWhileTheScreenStopsReading, testing::ValuesIn(stuck_end_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The most the program's resident set has held, in KiB.
long peak_resident_kib(pid_t pid) {
    std::istringstream status(proc_file(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A megabyte typed at once at a prompt: the keys wait in the terminal, not
// in the program, and the Ctrl+C behind them still breaks the run.
TEST_F(EndsOnTerminal, AFloodOfKeysTakesBoundedMemory) {
    const termios before = new_terminal_modes();
    PtyOptions o = options();
    // Memory the sanitizer keeps back from reuse would show as growth.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    o.env = {std::string("ASAN_OPTIONS=") + (sanitizer_options ? sanitizer_options : "") +
             ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
    PtySession session(TARNVEL_BINARY, {}, o);
    ASSERT_TRUE(session.wait_for(at_prompt(k_from)));
    const long at_start = peak_resident_kib(session.pid());
    ASSERT_TRUE(session.type_while_reading(std::string(1 << 20, 'x') + "\x03", 60s));
    ASSERT_TRUE(session.wait_for_text(k_hit_any_key, 60s));
    ASSERT_TRUE(waiting_for_a_key(session.pid()));
    const long peak = peak_resident_kib(session.pid());
    // Growth shows a queue that is not bounded; the whole run's bound holds
    // where no sanitizer adds its own memory, and is the one the dialogue
    // had before the theme files' parsers and the picture writers came.
    EXPECT_LE(peak - at_start, 1024) << "KiB more than at the start, of " << peak;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LE(peak, 4096) << "KiB";
#endif
    EXPECT_TRUE(session.screen().contains("xxxxx*Break*"));
    session.send("x");
    EXPECT_EQ(session.wait_exit().code, 130);
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

// Stopped from outside as a foreground job, the program gives the terminal
// back as it was; continued, it takes it again and draws the screen anew.
TEST_F(EndsOnTerminal, StoppedAsAJobGivesTheTerminalBackAndTakesItAgainWhenContinued) {
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_TEST_PROGRAMS "/foreground_job", {TARNVEL_BINARY}, options());
    const pid_t job = job_at_the_choice(session);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(waiting_for_a_key(job));
    ::kill(job, SIGTSTP);
    // The launcher waits to continue the job once it has the terminal back.
    ASSERT_TRUE(comes_to(
        [&] {
            return process_state(job) == 'T' &&
                   blocked_call(session.pid()).first == SYS_rt_sigtimedwait;
        },
        "a stopped job"));
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return std::regex_search(session.output(), k_restore_sequence);
    })) << "the restore_sequence is written before the stop";
    EXPECT_EQ(session.screen().cursor_col(), 0);

    const std::size_t sent_before = session.output().size();
    ::kill(session.pid(), SIGUSR1);
    ASSERT_TRUE(comes_to([&] { return raw(session.terminal_modes()); }, "raw mode again"));
    ASSERT_TRUE(session.wait_for([&](const VtermScreen&) {
        return session.output().find(k_from + "SRC.PAL", sent_before) != std::string::npos;
    })) << "the whole screen is drawn again";
    ASSERT_TRUE(session.wait_for(at_prompt(k_from + "SRC.PAL")));
    session.send("\r2");
    ASSERT_TRUE(session.wait_for(at_prompt(k_steps)));
    session.send("2\r10\rOUT.TXT\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_FALSE(fade_files::read_file((scratch_.path() / "OUT.TXT").string()).empty());
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

// A second signal that would end the process, sent while the first one's
// restore sequence waits for a terminal that takes no output, waits in its turn: the
// terminal, shared with the shell, never stays non-blocking.
TEST_F(ScreenThatStopsReading, ASecondSignalWaitsUntilTheRestoreSequenceIsDone) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const termios before = new_terminal_modes();
    PtySession session(TARNVEL_TEST_PROGRAMS "/foreground_job", {TARNVEL_BINARY}, options());
    const pid_t job = job_at_the_choice(session);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(fill_until_the_screen_blocks(session, job));
    ::kill(job, SIGQUIT);
    // The restore sequence waits for room a few moments at most; the second signal
    // comes in one of them or, at worst, once the job has ended.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const auto ended = [job] { return process_state(job) == 'Z' || process_state(job) == 0; };
    while (!ended() && !(blocked_in_poll(job) && !signal_pending(job))) {
        if (std::chrono::steady_clock::now() >= deadline) FAIL() << "the end waits for the screen";
    }
    ::kill(job, SIGUSR1);
    EXPECT_EQ(session.wait_exit(10s).code, 128 + SIGQUIT) << "125: left non-blocking";
    EXPECT_TRUE(same_modes(session.terminal_modes(), before));
}

}  // namespace
