/*
 * Exercises the line editor at two levels. The lower one hands keys to a LineEditor and looks at
 * the line, cursor and mode it leaves; the upper one queues keys on a fake host, runs read_line
 * and looks at the screen, the bells and the status the run ended with. One table of key sequences
 * feeds both levels, so each of its rows is checked twice. An Editing object must exist before
 * anything is drawn or read, because it installs the host the services work on. Pauses between
 * queued keys matter, as characters waiting together form one batch.
 */
#include "services/line_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "platform/keys.h"
#include "services/console.h"

namespace {

using platform::extended_key;
using platform::ScanCode;
using services::Edit;
using services::EditMode;
using testing_support::end_status;
using testing_support::FakeHost;

// Copying into a std::string keeps the leading NUL of the key text, since the length is carried
// along. The same text given as a plain literal would stop at that NUL and become an empty entry.
std::string extended(ScanCode code) {
    return std::string(extended_key(code));
}

const std::string k_home = extended(ScanCode::home);
const std::string k_up = extended(ScanCode::up);
const std::string k_left = extended(ScanCode::left);
const std::string k_right = extended(ScanCode::right);
const std::string k_end = extended(ScanCode::end);
const std::string k_ins = extended(ScanCode::insert);
const std::string k_del = extended(ScanCode::del);
const std::string k_ctrl_left = extended(ScanCode::ctrl_left);
const std::string k_ctrl_right = extended(ScanCode::ctrl_right);
const std::string k_ctrl_end = extended(ScanCode::ctrl_end);

// A key the keyboard has but the table does not list.
std::string unlisted(int scan_code) {
    // The NUL is built with a count because a string made from the literal "\0" would be empty.
    // The cast keeps the low byte, so a scan code of 200 goes in with its bits unchanged even
    // where char is signed.
    return std::string(1, '\0') + static_cast<char>(scan_code);
}

std::string repeated(char ch, int count) {
    // Zero gives an empty string, which the redirected batch case relies on. A negative count
    // would turn into a huge size and make the constructor throw.
    return std::string(static_cast<std::size_t>(count), ch);
}

// Each entry starting with NUL is one key text; any other entry is typed one
// key per byte.
std::vector<std::string> key_texts(const std::vector<std::string>& entries) {
    std::vector<std::string> texts;
    for (const std::string& entry : entries) {
        // For an empty string entry[0] is NUL as well, so without the empty() test an empty entry
        // would be pushed as a key of no bytes. As it is, it adds nothing.
        if (!entry.empty() && entry[0] == '\0') {
            texts.push_back(entry);
            continue;
        }
        // {"ab", k_left} becomes three texts: "a", "b" and k_left kept whole. A NUL further inside
        // an entry gets no such treatment and becomes a key of its own.
        for (char ch : entry) texts.emplace_back(1, ch);
    }
    return texts;
}

// The editor on a screen, with the keys read from the fake host.
struct Editing {
    // The services go on working with this very object, which is why a test can queue keys and
    // look at the screen through it later. It has to outlive the calls into the services, and an
    // Editing must stay where it was built.
    FakeHost fake;
    explicit Editing(FakeHost host = FakeHost()) : fake(std::move(host)) {
        // The host goes in first because starting the console and clearing the screen act on the
        // installed host. After the clear, a line read without a prompt begins at row 0, column 0.
        platform::install_host(fake);
        services::start_console();
        services::clear_screen();
    }
    // Gives nullopt when read_line returns a line, and the exit status when the run ends inside
    // it. In the second case the assignment is not reached, so the caller's string keeps what it
    // held.
    std::optional<int> read(std::string& line) {
        return end_status([&] { line = services::read_line({"here", 1}); });
    }
};

// One key and its echo, as read_line handles a key.
void edit_and_echo(services::LineEcho& echo, services::LineEditor& line, std::string_view key) {
    // The outcome is dropped, so a refused key would pass unnoticed here; the tests using this
    // helper stay far below the line's limit. The echo comes second because it draws the line as
    // the key left it.
    services::apply_key(line, key);
    services::echo_line(echo, line);
}

// One row of the table shared by both EditingKeys tests. Its values describe the state after the
// last key, starting from an empty line with the cursor at 0 in overwrite mode.
struct EditCase {
    const char* name;
    std::vector<std::string> keys;  // as key_texts takes them
    std::string line;
    // Offset into the line, from 0 up to its length. At the length it stands behind the last
    // character, so 255 is the highest value.
    int cursor;
    EditMode mode;
    int refusals;     // each one rings the bell
    std::string row;  // the screen's first row, trailing blanks dropped
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. It makes a failure show the case by name.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class EditingKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditingKeys, EditTheLine) {
    services::LineEditor line;
    int refusals = 0;
    for (const std::string& key : key_texts(GetParam().keys)) {
        Edit edit = services::apply_key(line, key);
        // No key in the table ends the line, so any outcome but these two is a failure. EXPECT
        // lets the loop go on, and the checks below still show the final state.
        EXPECT_TRUE(edit == Edit::changed || edit == Edit::refused) << key;
        // A key with nothing to do, such as left at 0 or del at the end, has to report changed,
        // since its row expects 0 refusals. Right at the end of a full line counts as one, because
        // the blank it would enter does not fit.
        if (edit == Edit::refused) ++refusals;
    }
    EXPECT_EQ(line.line, GetParam().line);
    EXPECT_EQ(line.cursor, GetParam().cursor);
    EXPECT_EQ(line.mode, GetParam().mode);
    EXPECT_EQ(refusals, GetParam().refusals);
}

// The same keys typed one by one at a prompt: each refusal rings once, and
// the screen shows the line with the cursor in its place and shape.
TEST_P(EditingKeys, RingAndEchoWhenTypedAtAPrompt) {
    Editing editing;
    FakeHost& fake = editing.fake;
    for (const std::string& key : key_texts(GetParam().keys)) {
        // The pause keeps each key out of a batch with the next. Characters waiting together are
        // refused as a group with one bell, so without pauses the bells could fall below the
        // refusals in the table.
        fake.type_key(key);
        fake.pause_typing();
    }
    // The fake ends the run once the editor waits with no key left.
    std::string line;
    // No carriage return is queued, so -1, the fake's own ending, is the expected result. It
    // leaves the last echo on the screen for the checks below.
    EXPECT_EQ(editing.read(line), -1);
    EXPECT_EQ(fake.bells, GetParam().refusals);
    EXPECT_EQ(fake.row_trimmed(0), GetParam().row);
    // The line starts at the top left of an 80-column screen, so its offset splits into row and
    // column: 255 is 3 * 80 + 15, which is row 3, column 15.
    EXPECT_EQ(fake.grid.cursor_row, GetParam().cursor / 80);
    EXPECT_EQ(fake.grid.cursor_col, GetParam().cursor % 80);
    EXPECT_EQ(fake.grid.cursor_shape, GetParam().mode == EditMode::insert
                                          ? platform::CursorShape::block
                                          : platform::CursorShape::underline);
}

constexpr EditMode over = EditMode::overwrite;
constexpr EditMode ins = EditMode::insert;

// The longest line the editor holds. A tab at 250 shows the limit at work: the next multiple of 8
// is 256, so six blanks are wanted; five bring the line to 255 and the sixth is refused with one
// bell.
const std::string k_full = repeated('a', 255);
// A full line wraps over four rows, 80 + 80 + 80 + 15 characters, and the table checks the text of
// just the first.
const std::string k_full_row = repeated('a', 80);
// Ctrl+A, D, O, P, Q, S and V to Z.
const std::string k_unbound_controls = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a";

// clang-format off
INSTANTIATE_TEST_SUITE_P(LineEditor, EditingKeys, testing::Values(
    //       name                                          keys                                   line            cursor mode refusals row
    EditCase{"typed_characters_extend_the_line",           {"abc"},                               "abc",          3, over, 0, "abc"},
    EditCase{"overwrite_replaces_under_the_cursor",        {"abcd", k_home, "XY"},                "XYcd",         2, over, 0, "XYcd"},
    EditCase{"insert_moves_the_rest_right",                {"abcd", k_home, k_ins, "XY"},         "XYabcd",       2, ins,  0, "XYabcd"},
    EditCase{"ctrl_r_switches_to_insert",                  {"abcd", "\x0b\x12X"},                 "Xabcd",        1, ins,  0, "Xabcd"},
    EditCase{"ins_twice_is_overwrite_again",               {"ab", k_ins, k_ins, k_home, "X"},     "Xb",           1, over, 0, "Xb"},
    EditCase{"backspace_deletes_left_and_closes_the_gap",  {"abcd", k_left, "\b"},                "abd",          2, over, 0, "abd"},
    EditCase{"backspace_at_0_deletes_under_the_cursor",    {"abc", k_home, "\b"},                 "bc",           0, over, 0, "bc"},
    EditCase{"backspace_on_an_empty_line_does_nothing",    {"\b"},                                "",             0, over, 0, ""},
    EditCase{"del_deletes_under_the_cursor",               {"abc", k_home, k_del, k_del},         "c",            0, over, 0, "c"},
    EditCase{"del_at_the_end_does_nothing",                {"abc", k_del},                        "abc",          3, over, 0, "abc"},
    EditCase{"left_stops_at_0",                            {"a", k_left, k_left},                 "a",            0, over, 0, "a"},
    EditCase{"ctrl_close_bracket_is_left",                 {"ab", "\x1d"},                        "ab",           1, over, 0, "ab"},
    EditCase{"right_moves_over_a_character",               {"abc", k_home, k_right},              "abc",          1, over, 0, "abc"},
    EditCase{"right_at_the_end_enters_a_blank",            {"ab", k_right, "c"},                  "ab c",         4, over, 0, "ab c"},
    EditCase{"ctrl_backslash_is_right",                    {"ab", k_home, "\x1c"},                "ab",           1, over, 0, "ab"},
    EditCase{"end_and_ctrl_n_go_to_the_end",               {"abc", k_home, k_end, k_home, "\x0e"}, "abc",         3, over, 0, "abc"},
    EditCase{"home_and_ctrl_k_go_to_0",                    {"abc", k_home, k_end, "\x0b"},        "abc",          0, over, 0, "abc"},
    EditCase{"ctrl_left_goes_back_over_blanks_then_word",  {"one two  three", k_ctrl_left},       "one two  three", 9, over, 0, "one two  three"},
    EditCase{"ctrl_left_from_after_blanks",                {"one two  ", k_ctrl_left},            "one two  ",    4, over, 0, "one two"},
    EditCase{"ctrl_b_treats_punctuation_as_a_gap",         {"ab.cd", "\x02\x02"},                 "ab.cd",        0, over, 0, "ab.cd"},
    EditCase{"ctrl_right_goes_over_the_word_then_the_gap", {"one, two", k_home, k_ctrl_right},    "one, two",     5, over, 0, "one, two"},
    EditCase{"ctrl_f_stops_at_the_end",                    {"ab cd", k_home, "\x06\x06"},         "ab cd",        5, over, 0, "ab cd"},
    EditCase{"ctrl_end_deletes_to_the_end",                {"abcdef", k_home, k_right, k_right, k_ctrl_end}, "ab", 2, over, 0, "ab"},
    EditCase{"ctrl_e_deletes_to_the_end",                  {"abcdef", k_left, k_left, "\x05"},    "abcd",         4, over, 0, "abcd"},
    EditCase{"esc_clears_and_editing_goes_on",             {"abc", "\x1b", "d"},                  "d",            1, over, 0, "d"},
    EditCase{"ctrl_u_clears",                              {"abc", k_left, "\x15"},               "",             0, over, 0, ""},
    EditCase{"tab_at_3_enters_5_blanks",                   {"abc", "\tx"},                        "abc     x",    9, over, 0, "abc     x"},
    EditCase{"tab_at_a_stop_goes_to_the_next",             {"abcdefgh", "\t"},                    "abcdefgh        ", 16, over, 0, "abcdefgh"},
    EditCase{"tab_overwrites_like_typed_blanks",           {"abcdefghij", k_home, "\t"},          "        ij",   8, over, 0, "        ij"},
    EditCase{"tab_in_insert_mode_moves_the_rest",          {"abc", k_home, k_ins, "\t"},          "        abc",  8, ins,  0, "        abc"},
    EditCase{"tab_stops_at_the_limit_with_one_bell",       {repeated('a', 250), "\t"},            repeated('a', 250) + "     ", 255, over, 1, k_full_row},
    EditCase{"ctrl_j_does_nothing",                        {"ab", "\n"},                          "ab",           2, over, 0, "ab"},
    EditCase{"ctrl_t_shows_nothing",                       {"ab", "\x14"},                        "ab",           2, over, 0, "ab"},
    EditCase{"bell_keys_ring_and_change_nothing",
             {"ab", k_up, extended(ScanCode::down), "\x1e\x1f", extended(ScanCode::ctrl_home), "\x0c\x07",
              extended(ScanCode::page_up), extended(ScanCode::page_down), extended(ScanCode::ctrl_page_up),
              extended(ScanCode::ctrl_page_down), extended(ScanCode::shift_tab),
              extended(ScanCode::ctrl_print_screen), extended(ScanCode::alt_q), extended(ScanCode::alt_m),
              extended(ScanCode::alt_1), extended(ScanCode::alt_equals), extended(ScanCode::shift_f1),
              extended(ScanCode::alt_f10), extended(ScanCode::shift_f11), extended(ScanCode::alt_f12)},
                                                                                                  "ab",           2, over, 21, "ab"},
    EditCase{"function_keys_do_nothing",                   {"ab", extended(ScanCode::f1), extended(ScanCode::f10), extended(ScanCode::f11), extended(ScanCode::f12)}, "ab", 2, over, 0, "ab"},
    EditCase{"other_extended_keys_are_ignored",            {"ab", extended(ScanCode::ctrl_2), unlisted(1), unlisted(200)}, "ab", 2, over, 0, "ab"},
    EditCase{"a_nul_alone_is_ignored",                     {"a", std::string(1, '\0'), "b"},      "ab",           2, over, 0, "ab"},
    EditCase{"control_characters_without_a_key_are_typed", {k_unbound_controls},                  k_unbound_controls, 11, over, 0, k_unbound_controls},
    EditCase{"high_characters_are_typed",                  {"\x80\xff"},                          "\x80\xff",     2, over, 0, "\x80\xff"},
    EditCase{"the_256th_character_is_refused_with_the_bell", {k_full, "b"},                       k_full,         255, over, 1, k_full_row},
    EditCase{"overwrite_in_a_full_line_is_taken",          {k_full, k_home, "b"},                 "b" + k_full.substr(1), 1, over, 0, "b" + k_full_row.substr(1)},
    EditCase{"insert_in_a_full_line_is_refused",           {k_full, k_home, k_ins, "b"},          k_full,         0, ins,  1, k_full_row},
    EditCase{"right_at_the_end_of_a_full_line_rings",      {k_full, k_right},                     k_full,         255, over, 1, k_full_row},
    EditCase{"left_ends_insert",                           {"ab", k_ins, k_left},                 "ab",           1, over, 0, "ab"},
    EditCase{"right_ends_insert",                          {"ab", k_home, k_ins, k_right},        "ab",           1, over, 0, "ab"},
    EditCase{"home_ends_insert",                           {"ab", k_ins, k_home},                 "ab",           0, over, 0, "ab"},
    EditCase{"end_ends_insert",                            {"ab", k_ins, k_end},                  "ab",           2, over, 0, "ab"},
    EditCase{"word_moves_end_insert",                      {"ab", k_ins, k_ctrl_left, k_ins, k_ctrl_right}, "ab", 2, over, 0, "ab"},
    EditCase{"ctrl_end_ends_insert",                       {"ab", k_ins, k_ctrl_end},             "ab",           2, over, 0, "ab"},
    EditCase{"esc_ends_insert",                            {"ab", k_ins, "\x1b"},                 "",             0, over, 0, ""},
    EditCase{"ctrl_j_ends_insert",                         {"ab", k_ins, "\n"},                   "ab",           2, over, 0, "ab"},
    EditCase{"other_editing_keys_keep_insert",             {"abc", k_ins, "\b\b", k_del, "\t\x14", k_up, "x"}, "a       x", 9, ins, 1, "a       x"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(LineEditor, TheEchoFollowsTheTextAreaWhenItScrolls) {
    Editing editing;
    // After 23 printed lines the cursor is on row 24, index 23 in the fake's grid, the last row of
    // the text area. The first wrap of the answer therefore has to scroll.
    for (int n = 1; n <= 23; ++n) services::print_line("line " + std::to_string(n));
    services::write_characters("Name: ");
    // Taken after the prompt, so that the echo begins behind the six columns of "Name: " and not
    // on top of them.
    services::LineEcho echo = services::start_echo();
    services::LineEditor line;
    for (char ch : repeated('x', 80)) edit_and_echo(echo, line, std::string(1, ch));
    // The echo counts rows from 1 and began on row 24. Its start has to move up with the scrolled
    // text, otherwise the next redraw would begin one row too low. Of the 80 characters 74 fit
    // beside the prompt and six go to the next row; grid index 24, below the text area, stays
    // blank.
    EXPECT_EQ(echo.start_row, 23);
    EXPECT_EQ(editing.fake.row_trimmed(22), "Name: " + repeated('x', 74));
    EXPECT_EQ(editing.fake.row_trimmed(23), "xxxxxx");
    EXPECT_EQ(editing.fake.row_trimmed(24), "");

    // Home and the overwrite must work on the row that moved. The line keeps its 80 characters,
    // now a Y and 79 x, and the cursor ends at prompt width 6 plus offset 1, column 7.
    edit_and_echo(echo, line, k_home);
    edit_and_echo(echo, line, "Y");
    EXPECT_EQ(editing.fake.row_trimmed(22), "Name: Y" + repeated('x', 73));
    EXPECT_EQ(editing.fake.grid.cursor_row, 22);
    EXPECT_EQ(editing.fake.grid.cursor_col, 7);

    // Deleting brings the tail back across the row edge and blanks what is left.
    edit_and_echo(echo, line, k_del);
    edit_and_echo(echo, line, k_del);
    EXPECT_EQ(editing.fake.row_trimmed(22), "Name: Y" + repeated('x', 73));
    // Of the 78 characters left, 74 are on the first row and four here. The two cells that held
    // the fifth and sixth x need blanks, since drawing only the shorter line would leave them
    // standing.
    EXPECT_EQ(editing.fake.row_trimmed(23), "xxxx");
}

TEST(LineEditor, AnAnswerAfterAPromptThatFillsTheRowStartsOnTheNextRow) {
    Editing editing;
    services::write_characters(repeated('p', 80));
    services::LineEcho echo = services::start_echo();
    services::LineEditor line;
    // Filling the row to its last column does not move the cursor on yet: it is shown at column 79
    // until the first character of the answer goes to row 1.
    EXPECT_EQ(editing.fake.grid.cursor_row, 0);
    EXPECT_EQ(editing.fake.grid.cursor_col, 79);
    edit_and_echo(echo, line, "a");
    edit_and_echo(echo, line, "b");
    // Home has to lead to the first cell of the answer, on row 1, and not to the prompt's last
    // column, where the cursor was shown when the echo started.
    edit_and_echo(echo, line, k_home);
    EXPECT_EQ(editing.fake.row_trimmed(1), "ab");
    EXPECT_EQ(editing.fake.grid.cursor_row, 1);
    EXPECT_EQ(editing.fake.grid.cursor_col, 0);
}

TEST(LineEditor, AnAnswerThatEndsAtTheEdgeGetsOneLineBreak) {
    Editing editing;
    editing.fake.type(repeated('a', 80) + "\r");
    std::string line;
    EXPECT_EQ(editing.read(line), std::nullopt);
    EXPECT_EQ(editing.fake.row_trimmed(0), repeated('a', 80));
    // The console counts from 1, so this is the row right below the answer. If the full row and
    // the carriage return each brought a line break, the cursor would be on row 3.
    EXPECT_EQ(services::console().cursor_row, 2);
    EXPECT_EQ(services::console().cursor_column, 1);
}

struct LimitCase {
    const char* name;
    std::string line;  // before the batch
    int cursor;
    EditMode mode;
    std::string batch;
    std::string entered;  // the line after it
    // Refused as soon as one character of the batch stays out, even when others were entered.
    Edit edit;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchAtTheLimit : public testing::TestWithParam<LimitCase> {};

// A batch enters what typing its characters one by one would: those that
// fit, and the rest refused together.
TEST_P(BatchAtTheLimit, EntersWhatFits) {
    const LimitCase& c = GetParam();
    services::LineEditor line{c.line, c.cursor, c.mode};
    EXPECT_EQ(services::enter_characters(line, c.batch), c.edit);
    EXPECT_EQ(line.line, c.entered);
    // The reference editor starts from the same state and takes each character in a call of its
    // own. Its outcomes are not compared, because several calls give several answers where the
    // batch gives one.
    services::LineEditor one_by_one{c.line, c.cursor, c.mode};
    for (char ch : c.batch) services::enter_characters(one_by_one, std::string(1, ch));
    EXPECT_EQ(line.line, one_by_one.line);
    EXPECT_EQ(line.cursor, one_by_one.cursor);
}

// The distance from 255 decides what fits: a line of 239 has room for exactly 16 more characters,
// one of 250 for five. When overwriting, the cursor counts instead: from 245 in a line of 250 ten
// characters fit, five over old ones and five behind them.
const std::string k_239 = repeated('a', 239);
const std::string k_245 = repeated('a', 245);
const std::string k_250 = repeated('a', 250);
// Sixteen different characters, so the expected text shows which ones went in and in what order.
// With room for five it must be "01234", the front of the batch.
const std::string k_16 = "0123456789ABCDEF";

// clang-format off
INSTANTIATE_TEST_SUITE_P(LineEditor, BatchAtTheLimit, testing::Values(
    //        name                                  line    cursor mode  batch   entered                              edit
    LimitCase{"a_batch_that_fits_is_entered_whole",  k_239,  239,   over, k_16,   k_239 + k_16,                        Edit::changed},
    LimitCase{"the_end_takes_what_fits",             k_250,  250,   over, k_16,   k_250 + "01234",                     Edit::refused},
    LimitCase{"overwrite_over_the_end_takes_what_fits", k_250, 245, over, k_16,   k_245 + "0123456789",                Edit::refused},
    LimitCase{"overwrite_inside_a_full_line_is_whole", k_full, 0,   over, k_16,   k_16 + k_full.substr(16),            Edit::changed},
    LimitCase{"overwrite_at_a_full_lines_end_takes_what_fits", k_full, 253, over, k_16, k_full.substr(0, 253) + "01", Edit::refused},
    LimitCase{"a_full_line_at_its_end_takes_none",   k_full, 255,   over, k_16,   k_full,                              Edit::refused},
    LimitCase{"insert_takes_what_fits",              k_250,  0,     ins,  k_16,   "01234" + k_250,                     Edit::refused},
    LimitCase{"insert_in_a_full_line_takes_none",    k_full, 100,   ins,  k_16,   k_full,                              Edit::refused}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct BatchCase {
    const char* name;
    // True means that standard input is not a terminal, and then characters are not gathered: 300
    // of them give 300 - 255 = 45 bells, one for each that does not fit.
    bool input_redirected;
    int typed_first;                // this many "a" first, then a pause
    std::vector<std::string> keys;  // then these, as key_texts takes them
    bool one_by_one;                // a pause after each of them too
    std::string line;               // as accepted
    // One for each batch with a refusal in it. Twenty b after 240 a come as 16 and 4: the first
    // batch enters 15 and rings, the second enters none and rings again, so 2.
    int bells;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Batching : public testing::TestWithParam<BatchCase> {};

TEST_P(Batching, RingsOncePerBatchThatPassesTheLimit) {
    // The host's third argument says whether input is a terminal, the fourth whether output is,
    // hence the negation.
    Editing editing(FakeHost(80, 25, !GetParam().input_redirected, true));
    editing.fake.type(repeated('a', GetParam().typed_first));
    // Parts the filling from the keys under test. Without this pause the last a could share a
    // batch with the first b, and the batches would be cut at other places.
    editing.fake.pause_typing();
    for (const std::string& key : key_texts(GetParam().keys)) {
        editing.fake.type_key(key);
        // With these pauses the ten b after 250 a come singly: five fit, and each of the other
        // five rings.
        if (GetParam().one_by_one) editing.fake.pause_typing();
    }
    // A full line still accepts the carriage return, which needs no room in it.
    editing.fake.type("\r");
    std::string line;
    EXPECT_EQ(editing.read(line), std::nullopt);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_EQ(editing.fake.bells, GetParam().bells);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(LineEditor, Batching, testing::Values(
    //        name                                                  redirected first keys                           alone  line                                 bells
    BatchCase{"waiting_characters_past_the_limit_enter_what_fits",   false, 250, {repeated('b', 10)},               false, k_250 + "bbbbb",                     1},
    BatchCase{"characters_typed_one_by_one_fill_the_line",           false, 250, {repeated('b', 10)},               true,  k_250 + "bbbbb",                     5},
    BatchCase{"a_batch_holds_at_most_16",                            false, 240, {repeated('b', 20)},               false, repeated('a', 240) + repeated('b', 15), 2},
    BatchCase{"an_editing_key_ends_the_batch",                       false, 250, {"bcd\bef"},                       false, k_250 + "bcef",                      0},
    BatchCase{"a_batch_overwriting_in_a_full_line_is_taken",         false, 255, {k_home, repeated('b', 16)},       false, repeated('b', 16) + k_full.substr(16), 0},
    BatchCase{"a_batch_partly_past_a_full_line_enters_what_fits",    false, 255, {"\x1d\x1d", repeated('b', 3)},    false, k_full.substr(0, 253) + "bb",        1},
    BatchCase{"redirected_input_is_handled_byte_by_byte",            true,  0,   {repeated('a', 300)},              false, k_full,                              45}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(LineEditor, AnEditingKeyAfterABatchActsAfterIt) {
    Editing editing;
    // Nothing here is followed by a pause, so all of it is waiting when reading starts. Home must
    // end the batch "abc" and act before X is entered, which then replaces the a. Were characters
    // gathered across Home, the line would be "abcX".
    editing.fake.type("abc");
    editing.fake.type_key(k_home);
    editing.fake.type("X\r");
    std::string line;
    EXPECT_EQ(editing.read(line), std::nullopt);
    EXPECT_EQ(line, "Xbc");
}

TEST(LineEditor, WaitsForAKeyWhenNoneIsReadyAfterDrawingTheEcho) {
    Editing editing;
    editing.fake.type("ab");
    std::string line;
    // The fake ends the run when a test leaves the editor waiting for ever.
    EXPECT_EQ(editing.read(line), -1);
    // Both keys were ready, so the single wait comes once the queue is empty. The row checked next
    // shows that the echo was drawn although no further key came.
    EXPECT_EQ(editing.fake.waits, 1);
    EXPECT_EQ(editing.fake.row_trimmed(0), "ab");
}

struct EndCase {
    const char* name;
    // Editing takes a copy of this host, so the keys queued by a test do not end up in the table.
    FakeHost host;
    // Called with the copy inside Editing, once the console has started.
    std::function<void(FakeHost&)> type;
    // 130 for a break, 62 for input that runs out before a carriage return.
    int status;
    const char* first_row;  // the typed text, and "*Break*" right after it
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndsAtAPrompt : public testing::TestWithParam<EndCase> {};

TEST_P(EndsAtAPrompt, MovesPastTheLineThenEnds) {
    Editing editing(GetParam().host);
    GetParam().type(editing.fake);
    // Answers a wait for input with a space. With no key to give, the fake would end the run with
    // -1 in place of the status under test.
    editing.fake.keys_on_wait.push_back({platform::KeyEvent::key, " "});
    // No case types this text, so finding it afterwards shows that an ended run hands back no
    // partial line.
    std::string line = "untouched";
    EXPECT_EQ(editing.read(line), GetParam().status);
    EXPECT_EQ(line, "untouched");
    // In the break cases Home has put the cursor on the a, so it must go behind the c before
    // "*Break*" is written. Written at the cursor, those seven characters would cover "abc".
    EXPECT_EQ(editing.fake.row_trimmed(0), GetParam().first_row);
}

INSTANTIATE_TEST_SUITE_P(LineEditor, EndsAtAPrompt,
                         testing::Values(EndCase{"ctrl_c_breaks", FakeHost(),
                                                 [](FakeHost& fake) {
                                                     fake.type("abc");
                                                     fake.type_key(k_home);
                                                     // Ctrl+C comes in as an ordinary key text, while the
                                                     // next case queues a break event; both have to end
                                                     // alike.
                                                     fake.type("\x03");
                                                 },
                                                 130, "abc*Break*"},
                                         EndCase{"ctrl_break_breaks", FakeHost(),
                                                 [](FakeHost& fake) {
                                                     fake.type("abc");
                                                     fake.type_key(k_home);
                                                     fake.type_break();
                                                 },
                                                 130, "abc*Break*"},
                                         EndCase{"redirected_input_running_out_is_input_past_end",
                                                 FakeHost(80, 25, false, true),
                                                 [](FakeHost& fake) {
                                                     // The two moves left put the cursor at 1, inside the
                                                     // line. No carriage return follows, so the three
                                                     // characters are not accepted as an answer.
                                                     fake.type("abc\x1d\x1d");
                                                     fake.end_input();
                                                 },
                                                 62, "abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineEditor, RedirectedInputAcceptsAtCarriageReturnOnly) {
    Editing editing(FakeHost(80, 25, false, true));
    // The length is given because a plain literal would end at the NUL; 8 counts five letters, the
    // line feed, the NUL and the carriage return. Line feed and NUL must pass without effect.
    editing.fake.type(std::string("ab\ncd\0e\r", 8));
    std::string line;
    EXPECT_EQ(editing.read(line), std::nullopt);
    EXPECT_EQ(line, "abcde");
    EXPECT_EQ(editing.fake.row_trimmed(0), "abcde");
}

}  // namespace
