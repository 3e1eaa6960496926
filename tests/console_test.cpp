/*
 * Drives the console services against a simulated host and checks what reaches its screen grid,
 * its redirected output and its key queue. Each test builds a Console, which installs the fake
 * host and starts the services on it; later calls act on that shared state, and the checks read it
 * back from the fake or from services::console(). Layout, colour, redirection and key polling are
 * tables of cases run by one parameterised test each. Rows and columns count from 1 in the console
 * and from 0 in the grid.
 */
#include "services/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_host.h"

namespace {

using platform::Key;
using platform::KeyEvent;
using testing_support::end_status;
using testing_support::FakeHost;

// A fake host installed and the console started on it.
struct Console {
    FakeHost fake;
    // The member is installed, not the parameter, which has been moved from. Tests change the fake
    // after this and the services see the change, so the Console has to stay in scope while they
    // are used. The host goes in before the start because starting reads the screen size and
    // cursor from it.
    explicit Console(FakeHost host) : fake(std::move(host)) {
        platform::install_host(fake);
        services::start_console();
    }
};

// The arguments are columns, rows, whether input is a terminal and whether output is one.
FakeHost screen_only() {
    return FakeHost(80, 25, true, true);
}
FakeHost no_screen() {
    return FakeHost(0, 0, false, false);
}

// Each line ends with a line break, so the cursor is left at the start of the row after the last
// line, scrolling if there is no room.
void print_numbered_lines(int count) {
    for (int n = 1; n <= count; ++n) services::print_line("line " + std::to_string(n));
}

std::string repeated(char ch, int count) {
    return std::string(static_cast<std::size_t>(count), ch);
}

struct ScreenCase {
    const char* name;
    std::function<void()> run;
    std::vector<std::pair<int, std::string>> rows;  // 0-based row, trailing blanks dropped
    int cursor_row;                                 // console cursor, 1-based
    int cursor_column;
    // Given separately because it is not always the console's column less one: after exactly 80
    // characters the console is at column 81 while the visible cursor stays at 79.
    int visible_column;  // the grid's cursor column, 0-based
};

// GoogleTest finds this through the argument's type and prints the name in a failure message
// instead of the raw bytes of the object.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenLayout : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenLayout, ShowsTheRowsAndTheCursor) {
    Console console(screen_only());
    // Gives each case an empty screen with the cursor at row 1, column 1, which the expected
    // positions count from.
    services::clear_screen();
    GetParam().run();
    for (const auto& [row, text] : GetParam().rows)
        EXPECT_EQ(console.fake.row_trimmed(row), text) << "row " << row;
    EXPECT_EQ(services::console().cursor_row, GetParam().cursor_row);
    EXPECT_EQ(services::console().cursor_column, GetParam().cursor_column);
    EXPECT_EQ(console.fake.grid.cursor_row, GetParam().cursor_row - 1);
    EXPECT_EQ(console.fake.grid.cursor_col, GetParam().visible_column);
}

INSTANTIATE_TEST_SUITE_P(
    Console, ScreenLayout,
    testing::Values(
        ScreenCase{"thirty_lines_scroll_the_first_seven_away",
                   [] { print_numbered_lines(30); },
                   {{0, "line 8"}, {1, "line 9"}, {22, "line 30"}, {23, ""}, {24, ""}},
                   24,
                   1,
                   0},
        ScreenCase{"a_full_width_line_advances_one_row",
                   [] {
                       // Filling all 80 columns and then ending the line moves down once, not
                       // twice, so "next" stands directly below with no blank row between.
                       services::print_line(repeated('a', 80));
                       services::print_line("next");
                   },
                   {{0, repeated('a', 80)}, {1, "next"}, {2, ""}},
                   3,
                   1,
                   0},
        ScreenCase{"a_text_longer_than_the_room_starts_a_new_line",
                   [] {
                       // Column 49 leaves room for 31 characters. A text of 40 does not fit, so it
                       // moves to a new row whole instead of being split at the edge.
                       services::write_characters(repeated('x', 49));
                       services::print_line(repeated('y', 40));
                   },
                   {{0, repeated('x', 49)}, {1, repeated('y', 40)}},
                   3,
                   1,
                   0},
        ScreenCase{"a_text_that_fits_the_room_stays_on_the_line",
                   [] {
                       // The boundary: 49 and 31 make exactly 80, so the text stays, and ending
                       // the line then moves only to row 2.
                       services::write_characters(repeated('x', 49));
                       services::print_line(repeated('y', 31));
                   },
                   {{0, repeated('x', 49) + repeated('y', 31)}, {1, ""}},
                   2,
                   1,
                   0},
        ScreenCase{"the_empty_text_only_moves_to_the_next_row",
                   [] {
                       services::write_characters("ab");
                       services::print_line("");
                   },
                   {{0, "ab"}, {1, ""}},
                   2,
                   1,
                   0},
        ScreenCase{"wrap_pending_keeps_the_cursor_in_the_last_column",
                   [] { services::write_characters(repeated('a', 80)); },
                   {{0, repeated('a', 80)}, {1, ""}},
                   1,
                   81,
                   79},
        ScreenCase{"a_long_text_wraps_onto_the_next_row",
                   [] { services::print_line(repeated('b', 100)); },
                   {{0, repeated('b', 80)}, {1, repeated('b', 20)}},
                   3,
                   1,
                   0},
        ScreenCase{
            "wrapping_on_the_last_text_row_scrolls",
            [] {
                print_numbered_lines(23);
                services::write_characters(repeated('z', 85));
            },
            {{0, "line 2"}, {21, "line 23"}, {22, repeated('z', 80)}, {23, "zzzzz"}, {24, ""}},
            24,
            6,
            5},
        ScreenCase{"clear_screen_blanks_all_and_homes_the_cursor",
                   [] {
                       print_numbered_lines(30);
                       services::clear_screen();
                   },
                   {{0, ""}, {23, ""}, {24, ""}},
                   1,
                   1,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
    int colour;
    std::uint8_t attribute;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "colour " << c.colour;
}

class Colours : public testing::TestWithParam<ColourCase> {};

TEST_P(Colours, ClearAndTextTakeTheAttribute) {
    Console console(screen_only());
    // The colour is set before clearing because clearing fills the screen with the current one.
    // Cells that never receive text, down to the last corner, are checked for that reason.
    services::set_text_colour(GetParam().colour);
    services::clear_screen();
    services::print_line("x");
    const platform::Grid& grid = console.fake.grid;
    EXPECT_EQ(platform::cell_at(grid, 0, 0), (platform::Cell{'x', GetParam().attribute}));
    EXPECT_EQ(platform::cell_at(grid, 0, 1).attr, GetParam().attribute);
    EXPECT_EQ(platform::cell_at(grid, 24, 79).attr, GetParam().attribute);
    EXPECT_TRUE(grid.erase_pending);
    EXPECT_EQ(grid.erase_attr, GetParam().attribute);
}

// Bit 16 of the colour moves to the attribute's top bit and the low four bits stay: 31 is 16 + 15
// and gives 0x8F, 16 gives 0x80, and 14 stays 0x0E.
INSTANTIATE_TEST_SUITE_P(Console, Colours,
                         testing::Values(ColourCase{7, 0x07}, ColourCase{14, 0x0E},
                                         ColourCase{15, 0x0F}, ColourCase{0, 0x00},
                                         ColourCase{31, 0x8F}, ColourCase{16, 0x80}),
                         [](const auto& info) {
                             return "colour_" + std::to_string(info.param.colour);
                         });

TEST(Console, TextKeepsTheColourItWasWrittenIn) {
    Console console(screen_only());
    services::clear_screen();
    services::set_text_colour(14);
    print_numbered_lines(3);
    services::set_text_colour(15);
    services::print_line("white");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(platform::cell_at(console.fake.grid, row, 0).attr, 0x0E);
    EXPECT_EQ(platform::cell_at(console.fake.grid, 3, 0).attr, 0x0F);
}

TEST(Console, ScrollingBringsInARowOfTheCurrentColourAndLeavesTheBottomRow) {
    Console console(screen_only());
    services::clear_screen();
    services::set_text_colour(14);
    print_numbered_lines(24);
    const platform::Grid& grid = console.fake.grid;
    EXPECT_EQ(console.fake.row_trimmed(22), "line 24");
    EXPECT_EQ(platform::cell_at(grid, 23, 40), (platform::Cell{' ', 0x0E}));
    EXPECT_EQ(platform::cell_at(grid, 24, 40), (platform::Cell{' ', 0x07}));
    // Must stop the test if it fails, since taking the last element of an empty list is undefined.
    ASSERT_FALSE(grid.scrolls.empty());
    EXPECT_EQ(grid.scrolls.back().first_row, 0);
    EXPECT_EQ(grid.scrolls.back().last_row, 23);
}

class IllegalColour : public testing::TestWithParam<int> {};

TEST_P(IllegalColour, EndsWithIllegalFunctionCallAndKeepsTheColour) {
    Console console(screen_only());
    console.fake.keys_on_wait.push_back({platform::KeyEvent::key, " "});
    EXPECT_EQ(end_status([] { services::set_text_colour(GetParam()); }), 5);
    // The colour is refused before it is stored, so the starting value 7 is still in place.
    EXPECT_EQ(services::console().foreground, 7);
}

// 32 is one above the highest colour accepted in the table above, -1 is below the range, and 256
// would pass as 0 if it were cut to a byte before the check.
INSTANTIATE_TEST_SUITE_P(Console, IllegalColour, testing::Values(32, -1, 256));

struct RedirectedCase {
    const char* name;
    std::function<void()> run;
    std::string bytes;
};

void PrintTo(const RedirectedCase& c, std::ostream* os) {
    *os << c.name;
}

class RedirectedOutput : public testing::TestWithParam<RedirectedCase> {};

TEST_P(RedirectedOutput, WritesPlainBytes) {
    Console console(no_screen());
    GetParam().run();
    EXPECT_EQ(console.fake.output, GetParam().bytes);
}

// With no screen the column is still counted against a width of 80: 49 and 40 characters are
// parted by a line break, 49 and 31 are not. A single text that is too long goes out whole, since
// only the start of a text can bring a line break.
INSTANTIATE_TEST_SUITE_P(
    Console, RedirectedOutput,
    testing::Values(RedirectedCase{"a_line_ends_with_cr_lf", [] { services::print_line("done."); },
                                   "done.\r\n"},
                    RedirectedCase{"clear_and_colour_write_nothing",
                                   [] {
                                       services::clear_screen();
                                       services::set_text_colour(14);
                                   },
                                   ""},
                    RedirectedCase{"a_text_longer_than_the_room_starts_a_new_line",
                                   [] {
                                       services::write_characters(repeated('x', 49));
                                       services::print_line(repeated('y', 40));
                                   },
                                   repeated('x', 49) + "\r\n" + repeated('y', 40) + "\r\n"},
                    RedirectedCase{"a_text_that_fits_the_room_stays_on_the_line",
                                   [] {
                                       services::write_characters(repeated('x', 49));
                                       services::print_line(repeated('y', 31));
                                   },
                                   repeated('x', 49) + repeated('y', 31) + "\r\n"},
                    RedirectedCase{"a_long_line_goes_out_unwrapped",
                                   [] { services::print_line(repeated('b', 100)); },
                                   repeated('b', 100) + "\r\n"},
                    RedirectedCase{
                        "past_the_width_text_starts_a_new_line_but_the_empty_one_does_not",
                        [] {
                            // After 100 characters the column is past the width. The empty text
                            // adds only its own line end, whereas "c" does not fit and first gets
                            // a line break, so the bytes end in CR LF, "c", CR LF.
                            services::write_characters(repeated('b', 100));
                            services::print_line("");
                            services::write_characters(repeated('b', 100));
                            services::print_line("c");
                        },
                        repeated('b', 100) + "\r\n" + repeated('b', 100) + "\r\nc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Console, RefusedRedirectedOutputIsDeviceIoError) {
    Console console(no_screen());
    // Set after the start, so the refusal meets the writes alone. All three ways of writing must
    // end with the same status.
    console.fake.refuse_output = true;
    EXPECT_EQ(end_status([] { services::print_line("done."); }), 57);
    EXPECT_EQ(end_status([] { services::write_characters("x"); }), 57);
    EXPECT_EQ(end_status([] { services::write_line_break(); }), 57);
}

TEST(Console, RedirectedOutputLeavesTheScreenToTheEcho) {
    // Input is a terminal and a screen exists, but output goes elsewhere.
    Console console(FakeHost(80, 25, true, false));
    services::print_line("before");
    services::clear_screen();
    services::print_line("after");
    EXPECT_EQ(console.fake.output, "before\r\nafter\r\n");
    EXPECT_TRUE(console.fake.grid.erase_pending);
    EXPECT_EQ(console.fake.row_trimmed(0), "");
    // The clearing homes the cursor, and "after", printed later, does not move it: redirected text
    // leaves the screen's position alone.
    EXPECT_EQ(services::console().cursor_row, 1);
    EXPECT_EQ(services::console().cursor_column, 1);
}

TEST(Console, StartTakesTheSizeFromTheScreenAndKeepsTheCursorOffTheBottomRow) {
    FakeHost narrow(40, 25);
    // Row 24 of the grid is the bottom row, kept free of text. The start moves the cursor up to
    // row 24 counted from 1, grid row 23, and keeps its column, 10 becoming 11.
    platform::place_cursor(narrow.grid, 24, 10);
    Console console(std::move(narrow));
    EXPECT_EQ(services::console().width, 40);
    EXPECT_EQ(services::console().height, 25);
    EXPECT_EQ(services::console().cursor_row, 24);
    EXPECT_EQ(services::console().cursor_column, 11);
    EXPECT_FALSE(services::console().output_redirected);

    // The second Console installs its own host over the first, so the checks from here on describe
    // a start with no screen, whose size of 0 by 0 is replaced by 80 by 25.
    Console none(no_screen());
    EXPECT_EQ(services::console().width, 80);
    EXPECT_EQ(services::console().height, 25);
    EXPECT_TRUE(services::console().output_redirected);
    EXPECT_TRUE(services::console().input_redirected);
}

struct PollCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::string> texts;  // what successive polls give
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

class PollKey : public testing::TestWithParam<PollCase> {};

TEST_P(PollKey, GivesTheKeyTextsInOrder) {
    Console console(screen_only());
    // Keys are queued before the first poll. An expected empty text after them shows that a key is
    // handed out once and that polling an empty queue does not wait.
    for (const Key& key : GetParam().keys) console.fake.keys.push_back(key);
    for (const std::string& text : GetParam().texts) EXPECT_EQ(services::poll_key(), text);
}

Key key(std::string text) {
    return {KeyEvent::key, std::move(text)};
}

// The length 2 is needed for the F1 text, because a string built from a plain literal would stop
// at its leading NUL and be empty. A Ctrl-Break uses up one poll and gives the empty text; the "x"
// behind it comes with the next.
INSTANTIATE_TEST_SUITE_P(
    Console, PollKey,
    testing::Values(
        PollCase{"nothing_waiting_gives_empty", {}, {"", ""}},
        PollCase{"a_key_comes_once", {key("2")}, {"2", ""}},
        PollCase{"keys_come_in_typed_order", {key("1"), key("2")}, {"1", "2", ""}},
        PollCase{"f1_gives_nul_and_its_scan_code",
                 {key(std::string("\0;", 2))},
                 {std::string("\0;", 2)}},
        PollCase{"esc_gives_code_27", {key("\x1b")}, {"\x1b"}},
        PollCase{"ctrl_c_is_an_ordinary_character", {key("\x03")}, {"\x03", ""}},
        PollCase{"ctrl_break_gives_empty", {{KeyEvent::ctrl_break, {}}, key("x")}, {"", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Console, RedirectedInputEndingAtAPollEndsAsInputPastEndWithoutAReport) {
    Console console(FakeHost(80, 25, false, true));
    console.fake.type("ab");
    EXPECT_EQ(services::poll_key(), "a");
    EXPECT_EQ(services::poll_key(), "b");
    // Both bytes have been read, so the third poll meets the end of input. It ends the program
    // with a status instead of returning the empty text, which would look like no key yet.
    EXPECT_EQ(end_status([] { services::poll_key(); }), 62);
    EXPECT_EQ(console.fake.output, "");
    // It waits inside the read, so the screen was shown before each.
    EXPECT_EQ(console.fake.shows, 3);
}

}  // namespace
