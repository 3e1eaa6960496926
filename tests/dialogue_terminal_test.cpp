// The dialogue as a user meets it at the terminal: the real program and the
// line editor on a pseudo-terminal, read back through a terminal emulator.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "fade_files.h"
#include "pty_session.h"
#include "screen_checks.h"
#include "terminal_modes.h"

namespace {

namespace ff = fade_files;
using testing_support::CursorStyle;
using testing_support::new_terminal_modes;
using testing_support::printable;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::same_modes;
using testing_support::screen_row;
using testing_support::shows;
using testing_support::VtermScreen;

const std::string console_program = TARNVEL_TEST_PROGRAMS "/console_program";

const std::string k_choice_line = "Fade to (1) Another .PAL file or (2) white?";
const std::vector<std::string> k_start_rows = {"Quorvane", "------- -------- -------",
                                               "    By Tirlamond", ""};

int width(const std::string& text) {
    return static_cast<int>(text.size());
}

// After the program's end the terminal is as a shell expects it: its modes
// as they were, and the last bytes reset the colours, the scroll region (and
// put the cursor back after it), the cursor's shape and its visibility.
void expect_terminal_left_for_the_shell(const PtySession& session) {
    termios now = session.terminal_modes();
    termios before = new_terminal_modes();
    EXPECT_TRUE(same_modes(now, before)) << "the terminal's modes changed";
    EXPECT_TRUE(now.c_lflag & ICANON) << "not line by line";
    EXPECT_TRUE(now.c_lflag & ECHO) << "not echoing";

    const std::string& output = session.output();
    std::size_t reset = output.rfind("\x1b[0m");
    ASSERT_NE(reset, std::string::npos) << "no SGR reset";
    const std::regex farewell("\x1b\\[0m(\x1b\\[r\x1b\\[[0-9;]*H)?\x1b\\[0 q\x1b\\[\\?25h");
    EXPECT_TRUE(std::regex_match(output.substr(reset), farewell))
        << "the output ends with " << printable(output.substr(reset));
    const std::regex region("\x1b\\[[0-9;]*r");
    std::string last_region;
    for (std::sregex_iterator it(output.begin(), output.end(), region), end; it != end; ++it)
        last_region = it->str();
    EXPECT_TRUE(last_region.empty() || last_region == "\x1b[r")
        << "the scroll region is left at " << printable(last_region);
}

// Keys typed before the program has its terminal in raw mode would meet the
// terminal's own line editing, so each run waits for its first prompt.
std::function<bool(const VtermScreen&)> first_prompt() {
    std::vector<std::string> rows = k_start_rows;
    rows.push_back(ff::k_from);
    return shows(rows, 4, width(ff::k_from));
}

// A run of the program in a scratch directory of its own.
class Dialogue : public testing::Test {
  protected:
    PtyOptions in_directory() const {
        PtyOptions options;
        options.working_directory = dir.path().string();
        return options;
    }
    std::string file(const std::string& name) const { return (dir.path() / name).string(); }

    // Esc at the target choice ends without a script, and says so.
    static constexpr int k_without_script = 1;

    // Waits for the end and checks what the end leaves.
    void expect_normal_end(PtySession& session, int code = 0) {
        testing_support::ExitStatus status = session.wait_exit();
        EXPECT_EQ(status.code, code);
        EXPECT_EQ(status.signal, 0);
        expect_terminal_left_for_the_shell(session);
    }

    ff::ScratchDirectory dir;
};

// The text at the start of a row shows in this colour on black; a blank
// shows no foreground.
void expect_colour(const VtermScreen& screen, int r, int length, int fg) {
    for (int col = 0; col < length; ++col) {
        if (screen.cell(r, col).text != " ") {
            EXPECT_EQ(screen.cell(r, col).fg, fg) << "row " << r + 1 << " column " << col + 1;
        }
        EXPECT_EQ(screen.cell(r, col).bg, 0) << "row " << r + 1 << " column " << col + 1;
    }
}

TEST_F(Dialogue, StartScreenEachPromptBelowTheLastAnswerAndTheClosingLines) {
    ff::write_file(file("SRC.PAL"), ff::worked_example_source());
    PtySession session(TARNVEL_BINARY, {}, in_directory());
    std::vector<std::string> rows = k_start_rows;

    rows.push_back(ff::k_from);
    ASSERT_TRUE(session.wait_for(shows(rows, 4, width(ff::k_from))));
    for (int r = 0; r < 3; ++r) expect_colour(session.screen(), r, width(rows[r]), 14);
    expect_colour(session.screen(), 4, width(ff::k_from), 15);

    session.send("SRC.PAL\r");
    rows.back() += "SRC.PAL";
    rows.push_back(k_choice_line);
    ASSERT_TRUE(session.wait_for(shows(rows, 6, 0)));
    expect_colour(session.screen(), 4, width(rows[4]), 15);
    expect_colour(session.screen(), 5, width(k_choice_line), 15);

    // Passed over unseen and unheard; the "2" after them is taken.
    session.send("a");
    session.send("!");
    session.send("\x1bOP");
    session.send("\x1b[A");
    session.send("2");
    rows.push_back(ff::k_steps);
    ASSERT_TRUE(session.wait_for(shows(rows, 6, width(ff::k_steps))));
    EXPECT_EQ(session.screen().bells(), 0);

    const std::pair<std::string, std::string> answers[] = {
        {"1", ff::k_wait}, {"10", ff::k_save}, {"OUT.TXT", ""}};
    for (const auto& [answer, next_prompt] : answers) {
        session.send(answer + "\r");
        rows.back() += answer;
        rows.push_back(next_prompt);
        if (!next_prompt.empty()) {
            ASSERT_TRUE(session.wait_for(
                shows(rows, static_cast<int>(rows.size()) - 1, width(next_prompt))));
        }
    }
    expect_normal_end(session);
    rows.insert(rows.end(), {"done.", "", ""});
    EXPECT_TRUE(shows(rows, 12, 0)(session.screen())) << session.screen().text();
    expect_colour(session.screen(), 10, 5, 15);

    EXPECT_EQ(ff::entries(dir.path()), (std::vector<std::string>{"OUT.TXT", "SRC.PAL"}));
    std::vector<std::string> script = ff::crlf_lines(ff::read_file(file("OUT.TXT")));
    ASSERT_EQ(script.size(), 33u) << "one step and the target";
    EXPECT_EQ(script[0], "set color 0 63 63 63");
    EXPECT_EQ(script[16], "wait 10");
    EXPECT_EQ(script[32], "set color 15 63 63 63");
}

TEST_F(Dialogue, ChoiceOneAsksTheTargetName) {
    ff::write_file(file("SRC.PAL"), ff::worked_example_source());
    ff::write_file(file("DST.PAL"), ff::worked_example_target());
    PtySession session(TARNVEL_BINARY, {}, in_directory());
    std::vector<std::string> rows = k_start_rows;
    rows.insert(rows.end(), {ff::k_from + "SRC.PAL", k_choice_line, ff::k_to});
    ASSERT_TRUE(session.wait_for(first_prompt()));
    session.send("SRC.PAL\r");
    session.send("1");
    ASSERT_TRUE(session.wait_for(shows(rows, 6, width(ff::k_to))));
    session.send("DST.PAL\r");
    rows.back() += "DST.PAL";
    rows.push_back(ff::k_steps);
    ASSERT_TRUE(session.wait_for(shows(rows, 7, width(ff::k_steps))));
    session.send("2\r10\rOUT.TXT\r");
    expect_normal_end(session);
    EXPECT_TRUE(session.screen().contains("done."));
    EXPECT_EQ(ff::read_file(file("OUT.TXT")), ff::worked_example_script());
}

// Names a Linux user types: a new output name the short-name rules refuse
// only for its dots is written as typed, and "~/" is the home directory, the
// palette read from there and the script written there.
TEST_F(Dialogue, ALongOutputNameIsWrittenAsTypedAndTildeIsHome) {
    const std::filesystem::path home = dir.path() / "home";
    std::filesystem::create_directory(home);
    ff::write_file(file("SRC.PAL"), ff::worked_example_source());
    ff::write_file(file("DST.PAL"), ff::worked_example_target());
    ff::write_file(home / "X.PAL", ff::worked_example_source());
    struct Run {
        std::string source;
        std::string output;
        std::filesystem::path written;
    };
    const Run runs[] = {
        {"SRC.PAL", "black-to-white.txt", dir.path() / "black-to-white.txt"},
        {"~/X.PAL", "~/my.fade.txt", home / "my.fade.txt"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.output);
        PtyOptions options = in_directory();
        options.env = {"HOME=" + home.string()};
        PtySession session(TARNVEL_BINARY, {}, options);
        ASSERT_TRUE(session.wait_for(first_prompt()));
        session.send(run.source + "\r1");
        ASSERT_TRUE(session.wait_for_text("fade TO:"));
        session.send("DST.PAL\r2\r10\r" + run.output + "\r");
        expect_normal_end(session);
        EXPECT_TRUE(session.screen().contains("done."));
        EXPECT_EQ(ff::read_file(run.written), ff::worked_example_script());
    }
    EXPECT_EQ(ff::entries(dir.path()),
              (std::vector<std::string>{"DST.PAL", "SRC.PAL", "black-to-white.txt", "home"}));
}

// Keys typed while the program was still starting (a build before it, say)
// met the terminal in its usual mode, which turned their Enter into a line
// feed: the answer is taken as if typed at the prompt, and only those line
// feeds are Enter, not a Ctrl+J typed once the program has the terminal.
TEST_F(Dialogue, KeysTypedBeforeTheStartAreTakenAsTyped) {
    struct TypedAhead {
        const char* ahead;
        const char* at_the_prompt;
    };
    for (TypedAhead c : {TypedAhead{"BLACK.PAL\r", "2"}, TypedAhead{"BLACK.P", "AL\r2"},
                         TypedAhead{"BLACK.PAL\r2", ""}}) {
        ff::ScratchDirectory scratch;
        ff::write_file(scratch.path() / "BLACK.PAL", ff::worked_example_source());
        PtyOptions options;
        options.working_directory = scratch.path().string();
        options.typed_ahead = c.ahead;
        PtySession session(TARNVEL_BINARY, {}, options);
        std::vector<std::string> rows = k_start_rows;
        rows.insert(rows.end(), {ff::k_from + "BLACK.PAL", k_choice_line, ff::k_steps});
        ASSERT_TRUE(session.wait_for_text(ff::k_from)) << c.ahead;
        session.send(c.at_the_prompt);
        ASSERT_TRUE(session.wait_for(shows(rows, 6, width(ff::k_steps)))) << c.ahead;
        session.send("2\n\r10\rOUT.TXT\r");
        rows.back() += "2";
        rows.insert(rows.end(), {ff::k_wait + "10", ff::k_save + "OUT.TXT", "", "done."});
        expect_normal_end(session);
        EXPECT_TRUE(shows(rows, 12, 0)(session.screen())) << c.ahead << "\n"
                                                          << session.screen().text();
        EXPECT_EQ(ff::crlf_lines(ff::read_file(scratch.path() / "OUT.TXT")).size(), 50u)
            << "two steps";
    }
}

TEST_F(Dialogue, EscAtTheChoiceEndsAtOnceTouchingNoFile) {
    PtySession session(TARNVEL_BINARY, {}, in_directory());
    std::vector<std::string> rows = k_start_rows;
    rows.insert(rows.end(), {ff::k_from + "SRC.PAL", k_choice_line});
    ASSERT_TRUE(session.wait_for(first_prompt()));
    session.send("SRC.PAL\r");
    ASSERT_TRUE(session.wait_for(shows(rows, 6, 0)));
    session.send("\x1b");
    expect_normal_end(session, k_without_script);
    rows.resize(25);
    EXPECT_TRUE(shows(rows, 6, 0)(session.screen())) << session.screen().text();
    EXPECT_TRUE(ff::entries(dir.path()).empty()) << "the source palette was made";
}

// A comma outside quotes and a number too large are redone: the rejected
// line, an empty line, the message if any, "Redo from start", the prompt.
const std::string k_typed_with_redos = "A,B\rSRC.PAL\r240000\r0\r\rOUT.TXT\r";

TEST_F(Dialogue, RedoLayoutOnTheScreen) {
    ff::write_file(file("SRC.PAL"), ff::worked_example_source());
    // "divide by 0" also goes to standard error, which is kept off the screen.
    PtyOptions options = in_directory();
    options.stderr_file = file("ERRORS.TXT");
    PtySession session(TARNVEL_BINARY, {}, options);
    ASSERT_TRUE(session.wait_for(first_prompt()));
    session.send(k_typed_with_redos);
    expect_normal_end(session, k_without_script);
    std::vector<std::string> rows = k_start_rows;
    rows.insert(rows.end(),
                {ff::k_from + "A,B", "", "Redo from start", ff::k_from + "SRC.PAL", k_choice_line,
                 ff::k_steps + "40000", "", "Overflow", "Redo from start", ff::k_steps + "0",
                 ff::k_wait, ff::k_save + "OUT.TXT", "divide by 0", ""});
    rows.resize(25);
    EXPECT_TRUE(shows(rows, 17, 0)(session.screen())) << session.screen().text();
    EXPECT_EQ(ff::read_file(options.stderr_file), "tarnvel: divide by 0\n");
    EXPECT_EQ(ff::entries(dir.path()), (std::vector<std::string>{"ERRORS.TXT", "SRC.PAL"}));
}

TEST_F(Dialogue, RedoLayoutInRedirectedOutput) {
    ff::write_file(file("SRC.PAL"), ff::worked_example_source());
    PtyOptions options = in_directory();
    options.stdout_file = file("DIALOGUE.TXT");
    options.stderr_file = file("ERRORS.TXT");
    PtySession session(TARNVEL_BINARY, {}, options);
    // The prompts go to the file; the terminal shows the editor's cursor.
    ASSERT_TRUE(session.wait_for(
        [](const VtermScreen& screen) { return screen.cursor_style() == CursorStyle::underline; }));
    session.send(k_typed_with_redos);
    expect_normal_end(session, k_without_script);
    const std::string expected =
        ff::k_start_screen + ff::asked(ff::k_from, "A,B") + "\r\nRedo from start\r\n" +
        ff::asked(ff::k_from, "SRC.PAL") + ff::k_choice + ff::asked(ff::k_steps, "40000") +
        "\r\nOverflow\r\nRedo from start\r\n" + ff::asked(ff::k_steps, "0") +
        ff::asked(ff::k_wait, "") + ff::asked(ff::k_save, "OUT.TXT") + "divide by 0\r\n";
    EXPECT_EQ(printable(ff::read_file(options.stdout_file)), printable(expected));
    EXPECT_EQ(ff::read_file(options.stderr_file), "tarnvel: divide by 0\n");
    // The terminal shows the typed answers alone, each ended by its line break.
    std::vector<std::string> echo = {"A,B", "SRC.PAL", "40000", "0", "", "OUT.TXT"};
    echo.resize(25);
    EXPECT_TRUE(shows(echo, 6, 0)(session.screen())) << session.screen().text();
}

// The console program's prompt, "Name: ", then the accepted answer in brackets.
const std::string k_name = "Name: ";

// Keys typed at the terminal come as its own sequences; bytes read from
// redirected input are the control characters with the same effect.
enum class KeySource : std::uint8_t { terminal, file };

struct EditCase {
    const char* name;
    KeySource source;
    std::string typed;   // before the Enter that accepts the line
    std::string line;    // as the echo leaves it
    std::string answer;  // as accepted
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class AnswerEditing : public testing::TestWithParam<EditCase> {};

TEST_P(AnswerEditing, EchoShowsTheEditedLineAndTheAnswerIsTaken) {
    const EditCase& c = GetParam();
    ff::ScratchDirectory dir;
    PtyOptions options;
    if (c.source == KeySource::file) {
        options.stdin_file = (dir.path() / "KEYS.TXT").string();
        ff::write_file(options.stdin_file, c.typed + "\r");
    }
    PtySession session(console_program, {"prompt"}, options);
    if (c.source == KeySource::terminal) {
        ASSERT_TRUE(session.wait_for(shows({k_name}, 0, width(k_name))));
        session.send(c.typed + "\r");
    }
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(session.screen().row_text(0), screen_row(k_name + c.line));
    EXPECT_EQ(session.screen().row_text(1), "[" + c.answer + "]");
    expect_terminal_left_for_the_shell(session);
}

constexpr KeySource at_terminal = KeySource::terminal;
constexpr KeySource from_file = KeySource::file;

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerEditing,
    testing::Values(
        EditCase{"left_then_overwrite", at_terminal, "abc\x1b[D\x1b[DX", "aXc", "aXc"},
        EditCase{"ctrl_left_to_the_word_start", at_terminal, "one two\x1b[1;5DT", "one Two",
                 "one Two"},
        EditCase{"home_then_del", at_terminal, "abc\x1b[H\x1b[3~", "bc", "bc"},
        EditCase{"ins_then_typing_inserts", at_terminal, "abc\x1b[H\x1b[2~X", "Xabc", "Xabc"},
        EditCase{"end_then_right_adds_a_blank", at_terminal, "ab\x1b[D\x1b[F\x1b[Cc", "ab c",
                 "ab c"},
        EditCase{"application_mode_home", at_terminal, "abc\x1bOHZ", "Zbc", "Zbc"},
        EditCase{"backspace", from_file, "ab\bc", "ac", "ac"},
        EditCase{"ctrl_k_home_then_overwrite", from_file, "abc\x0bX", "Xbc", "Xbc"},
        EditCase{"ctrl_close_bracket_left", from_file, "abc\x1d\x1dY", "aYc", "aYc"},
        EditCase{"ctrl_r_insert", from_file, "abc\x0b\x12XY", "XYabc", "XYabc"},
        EditCase{"ctrl_b_word_left_ctrl_e_cut", from_file, "one two\x02\x05", "one", "one"},
        EditCase{"ctrl_u_clears", from_file, "abc\x15xy", "xy", "xy"},
        EditCase{"tab_to_the_next_eighth", from_file, "a\tb", "a       b", "a       b"},
        EditCase{"line_feed_does_nothing", from_file, "ab\ncd", "abcd", "abcd"}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(CursorShape, UnderlineInOverwriteBlockInInsert) {
    PtySession session(console_program, {"prompt"});
    auto shape_is = [](CursorStyle style) {
        return [style](const VtermScreen& screen) {
            return screen.cursor_style() == style && screen.cursor_blink();
        };
    };
    ASSERT_TRUE(session.wait_for(shows({k_name}, 0, width(k_name))));
    EXPECT_TRUE(session.wait_for(shape_is(CursorStyle::underline)));
    session.send("\x1b[2~");
    EXPECT_TRUE(session.wait_for(shape_is(CursorStyle::block)));
    session.send("x");
    ASSERT_TRUE(session.wait_for(shows({k_name + "x"}, 0, width(k_name) + 1)));
    EXPECT_EQ(session.screen().cursor_style(), CursorStyle::block) << "typing keeps insert mode";
    session.send("\x1b[D");  // Left ends insert mode
    EXPECT_TRUE(session.wait_for(shape_is(CursorStyle::underline)));
    session.send("\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    expect_terminal_left_for_the_shell(session);
}

// A paste arrives faster than the editor takes it, so it is entered in
// batches; at the limit the answer keeps what typing it key by key would.
TEST(Paste, OfThreeHundredCharactersGivesItsFirst255) {
    std::string pasted;
    for (int i = 0; i < 300; ++i) pasted += static_cast<char>('a' + i % 26);
    const std::string answer = "[" + pasted.substr(0, 255) + "]";
    PtySession session(console_program, {"prompt"});
    ASSERT_TRUE(session.wait_for(shows({k_name}, 0, width(k_name))));
    session.send(pasted);
    session.send("\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    std::string echo;
    std::string shown;
    for (int row = 0; row < 4; ++row) echo += session.screen().row_text(row);
    for (int row = 4; row < 8; ++row) shown += session.screen().row_text(row);
    EXPECT_EQ(echo, k_name + pasted.substr(0, 255));
    EXPECT_EQ(shown, answer);
    EXPECT_NE(session.output().find('\a'), std::string::npos) << "the refused rest rings";
    expect_terminal_left_for_the_shell(session);
}

// An answer longer than the row continues on the next; edited back across
// the edge, both rows follow and the characters that left the end vanish.
TEST_F(Dialogue, AnAnswerWrapsAndIsEditedBackAcrossTheEdge) {
    PtySession session(TARNVEL_BINARY, {}, in_directory());
    std::string typed;
    for (int i = 0; i < 100; ++i) typed += static_cast<char>('a' + i % 26);
    const int room = 80 - width(ff::k_from);  // characters of the answer on its first row
    std::vector<std::string> rows = k_start_rows;
    rows.push_back(ff::k_from);
    ASSERT_TRUE(session.wait_for(shows(rows, 4, width(ff::k_from))));
    session.send(typed);
    rows.back() += typed.substr(0, static_cast<std::size_t>(room));
    rows.push_back(typed.substr(static_cast<std::size_t>(room)));
    ASSERT_TRUE(session.wait_for(shows(rows, 5, width(rows[5]))));

    std::string edits = "\x1b[HXYZ";
    for (int i = 3; i < 32; ++i) edits += "\x1b[C";
    for (int i = 0; i < 4; ++i) edits += "\x1b[3~";
    session.send(edits);
    std::string line = "XYZ" + typed.substr(3, 29) + typed.substr(36);
    rows[4] = ff::k_from + line.substr(0, static_cast<std::size_t>(room));
    rows[5] = line.substr(static_cast<std::size_t>(room));
    ASSERT_TRUE(session.wait_for(shows(rows, 4, width(ff::k_from) + 32)));
    EXPECT_EQ(width(rows[5]), 62);
    for (int col = 62; col < 66; ++col)
        EXPECT_EQ(session.screen().cell(5, col).text, " ") << "column " << col + 1;

    session.send("\r");
    rows.push_back(k_choice_line);
    ASSERT_TRUE(session.wait_for(shows(rows, 7, 0)));
    session.send("\x1b");
    expect_normal_end(session, k_without_script);
}

}  // namespace
