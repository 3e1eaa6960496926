// The screen as a user sees it: the console services and the real program
// on a pseudo-terminal, read back through a terminal emulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fade_files.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace {

using testing_support::printable;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::screen_row;
using testing_support::shows;
using testing_support::VtermScreen;

const std::string console_program = TARNVEL_TEST_PROGRAMS "/console_program";
const std::string from_prompt = fade_files::k_from;

struct LayoutCase {
    const char* name;
    const char* scenario;
    std::vector<std::string> rows;  // all 25, from the top
    int cursor_row;
    int cursor_col;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> screen_of(std::vector<std::string> top) {
    top.resize(25);
    return top;
}

std::vector<std::string> thirty_lines_scrolled() {
    std::vector<std::string> rows;
    for (int n = 8; n <= 30; ++n) rows.push_back("line " + std::to_string(n));
    return screen_of(rows);
}

class ScreenLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayout, RowsAndCursorAreAsPrinted) {
    const LayoutCase& c = GetParam();
    PtySession session(console_program, {c.scenario});
    EXPECT_EQ(session.wait_exit().code, 0);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(session.screen().row_text(row), c.rows[static_cast<std::size_t>(row)])
            << "row " << row + 1;
    EXPECT_EQ(session.screen().cursor_row(), c.cursor_row);
    EXPECT_EQ(session.screen().cursor_col(), c.cursor_col);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenLayout,
                         testing::Values(
                             // Lines 1 to 7 have left the top; the cursor waits on a blank row 24
                             // and the bottom row is never scrolled into.
                             LayoutCase{"thirty_lines_keep_the_bottom_row_blank", "scroll30",
                                        thirty_lines_scrolled(), 23, 0},
                             // From column 50 forty characters do not fit and start a new row;
                             // thirty-one fill it to the last column exactly.
                             LayoutCase{"a_text_that_does_not_fit_starts_a_new_row", "fit",
                                        screen_of({std::string(49, 'x'), std::string(40, 'y'),
                                                   std::string(49, 'x') + std::string(31, 'y')}),
                                        3, 0},
                             LayoutCase{"a_full_row_leaves_no_empty_row", "full_row",
                                        screen_of({std::string(80, 'z'), "below"}), 2, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return info.param.name;
                         });

TEST(ScreenColours, TextTakesTheColourSetBeforeItOnBlack) {
    PtySession session(console_program, {"colours"});
    EXPECT_EQ(session.wait_exit().code, 0);
    const VtermScreen& screen = session.screen();
    struct Line {
        std::string text;
        int fg;
        bool blink;
    };
    const Line lines[] = {
        {"yellow", 14, false}, {"white", 15, false}, {"blinking white", 15, true}};
    for (int row = 0; row < 3; ++row) {
        const Line& line = lines[row];
        EXPECT_EQ(screen.row_text(row), line.text);
        for (int col = 0; col < static_cast<int>(line.text.size()); ++col) {
            EXPECT_EQ(screen.cell(row, col).fg, line.fg) << line.text << " column " << col + 1;
            EXPECT_EQ(screen.cell(row, col).blink, line.blink)
                << line.text << " column " << col + 1;
        }
    }
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(screen.cell(row, col).bg, 0) << "row " << row + 1 << " column " << col + 1;
}

struct RedirectedCase {
    const char* scenario;
    std::string bytes;
};

void PrintTo(const RedirectedCase& c, std::ostream* out) {
    *out << c.scenario;
}

class RedirectedOutput : public testing::TestWithParam<RedirectedCase> {};

// The colours and the clearing are for the screen: the file gets the lines
// alone, each ended by CR LF, with the fit rule on its own column count,
// and the screen, the terminal still, is only cleared.
TEST_P(RedirectedOutput, HoldsTheLinesAsPlainBytes) {
    fade_files::ScratchDirectory dir;
    PtyOptions options;
    options.stdout_file = (dir.path() / "OUT.TXT").string();
    PtySession session(console_program, {GetParam().scenario}, options);
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(printable(fade_files::read_file(options.stdout_file)), printable(GetParam().bytes));
    EXPECT_EQ(session.screen().text(), std::string(25, '\n')) << "the screen stays clear";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectedOutput,
    testing::Values(RedirectedCase{"done", "done.\r\n"},
                    RedirectedCase{"colours", "yellow\r\nwhite\r\nblinking white\r\n"},
                    RedirectedCase{"fit", std::string(49, 'x') + "\r\n" + std::string(40, 'y') +
                                              "\r\n" + std::string(49, 'x') + std::string(31, 'y') +
                                              "\r\n"}),
    [](const testing::TestParamInfo<RedirectedCase>& info) {
        return std::string(info.param.scenario);
    });

// The bytes the terminal gets for one typed character once the screen has
// settled: what a slow link pays per key.
std::string bytes_for_key(PtySession& session, const std::string& key,
                          const std::function<bool(const VtermScreen&)>& shown) {
    std::size_t before = session.output().size();
    session.send(key);
    EXPECT_TRUE(session.wait_for(shown));
    return session.output().substr(before);
}

void report_figure(const std::string& name, const std::string& bytes) {
    std::cout << name << ": " << bytes.size() << " bytes: " << printable(bytes) << "\n";
    testing::Test::RecordProperty(name, static_cast<int>(bytes.size()));
}

TEST(RendererBytes, OneCharacterAtTheEndOfAnAnswer) {
    PtySession session(TARNVEL_BINARY);
    const std::vector<std::string> start = {"Quorvane", "------- -------- -------",
                                            "    By Tirlamond", ""};
    auto with_answer = [&](const std::string& answer) {
        std::vector<std::string> rows = start;
        rows.push_back(from_prompt + answer);
        return shows(rows, 4, static_cast<int>(from_prompt.size() + answer.size()));
    };
    ASSERT_TRUE(session.wait_for(with_answer("")));
    session.send("A");
    ASSERT_TRUE(session.wait_for(with_answer("A")));
    std::string bytes = bytes_for_key(session, "B", with_answer("AB"));
    report_figure("bytes_one_character", bytes);
    EXPECT_LE(bytes.size(), 16u) << printable(bytes);
}

// The answer reaches the right edge on the last row of the text area, so the
// next character scrolls the text area by one row and starts the new row.
TEST(RendererBytes, ScrollingTheTextAreaByOneRow) {
    PtySession session(console_program, {"bottom_prompt"});
    const std::string full_row = "Name: " + std::string(74, 'a');
    ASSERT_TRUE(session.wait_for(shows({"line 1"}, 23, 6)));
    session.send(std::string(74, 'a'));
    ASSERT_TRUE(session.wait_for(
        [&](const VtermScreen& screen) { return screen.row_text(23) == full_row; }));
    const std::string new_row = "b";
    std::string bytes = bytes_for_key(session, new_row, [&](const VtermScreen& screen) {
        return screen.row_text(0) == "line 2" && screen.row_text(22) == full_row &&
               screen.row_text(23) == new_row && screen.cursor_row() == 23 &&
               screen.cursor_col() == 1;
    });
    EXPECT_EQ(session.screen().row_text(24), "");
    report_figure("bytes_scroll_one_row", bytes);
    EXPECT_LE(bytes.size(), 16u + new_row.size()) << printable(bytes);
}

// The child's CPU time in clock ticks, user and system.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which may hold blanks, start with
    // the state (field 3); utime and stime are fields 14 and 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;
    long utime = 0;
    long stime = 0;
    fields >> utime >> stime;
    EXPECT_TRUE(fields) << line;
    return utime + stime;
}

// A CPU count, not a timing: a prompt that spins would burn about a
// hundred ticks in the second it sits.
long ticks_while_idle(PtySession& session) {
    long before = cpu_ticks(session.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return cpu_ticks(session.pid()) - before;
}

TEST(IdleCpu, IsNilAtTheFirstPromptAndAtTheTargetChoice) {
    fade_files::ScratchDirectory dir;
    PtyOptions options;
    options.working_directory = dir.path().string();
    PtySession session(TARNVEL_BINARY, {}, options);
    ASSERT_TRUE(session.wait_for(shows({"Quorvane"}, 4, static_cast<int>(from_prompt.size()))));
    long at_prompt = ticks_while_idle(session);
    session.send("SRC.PAL\r");
    ASSERT_TRUE(session.wait_for_text("Fade to (1) Another .PAL file or (2) white?"));
    ASSERT_TRUE(session.wait_for(shows({}, 6, 0)));
    long at_choice = ticks_while_idle(session);
    std::cout << "idle ticks in one second: prompt " << at_prompt << ", choice " << at_choice
              << " (" << ::sysconf(_SC_CLK_TCK) << " ticks per second)\n";
    testing::Test::RecordProperty("idle_ticks_prompt", static_cast<int>(at_prompt));
    testing::Test::RecordProperty("idle_ticks_choice", static_cast<int>(at_choice));
    EXPECT_LE(at_prompt, 2);
    EXPECT_LE(at_choice, 2);
    session.send("\x1b");
    EXPECT_EQ(session.wait_exit().code, 1);
}

}  // namespace
