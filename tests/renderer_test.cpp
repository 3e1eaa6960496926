#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "allocation_count.h"
#include "platform/cp437.h"
#include "screen_checks.h"
#include "vterm_screen.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::Grid;
using platform::RenderState;
using testing_support::CursorStyle;
using testing_support::VtermScreen;

std::string shown_text(std::uint8_t ch) {
    std::string text;
    platform::append_utf8(text, platform::cp437_code_point(ch));
    return text;
}

using platform::background;
using platform::blinks;
using platform::foreground;

// The grid row and column a terminal shows at its top-left.
struct WindowPlace {
    int top = 0;
    int left = 0;
};

// Where the window of a terminal of this size stands once the grid's cursor
// has moved, from where it stood: a terminal with fewer rows than the text
// area, or fewer columns than the grid, shows the window that follows the
// cursor through every place it took, moving only as the cursor needs.
WindowPlace follow_cursor(WindowPlace from, const Grid& grid,
                          const std::vector<platform::GridPlace>& passed, int term_rows,
                          int term_cols) {
    using testing_support::window_follows;
    WindowPlace to = from;
    for (platform::GridPlace place : passed) {
        if (term_rows < grid.height - 1)
            to.top = window_follows(to.top, place.row, term_rows, grid.height);
        to.left = window_follows(to.left, place.col, term_cols, grid.width);
    }
    if (term_rows < grid.height - 1)
        to.top = window_follows(to.top, grid.cursor_row, term_rows, grid.height);
    else
        to.top = 0;
    to.left = window_follows(to.left, grid.cursor_col, term_cols, grid.width);
    return to;
}

// Every cell the terminal has room for shows the grid's character, colours
// and blink (a blank shows only its background) through the window at
// `place`; the terminal beside and below the grid stays blank in the
// background it was erased to; the cursor stands at the grid's cursor,
// clipped to the terminal, in the grid's shape.
testing::AssertionResult shows_grid(const VtermScreen& term, const Grid& grid, WindowPlace place) {
    int top = place.top;
    int left = place.left;
    for (int row = 0; row < term.rows(); ++row) {
        for (int col = 0; col < term.cols(); ++col) {
            testing_support::ScreenCell got = term.cell(row, col);
            auto where = [&] {
                return testing::AssertionFailure()
                       << "cell " << row << "," << col << " shows '" << got.text << "' fg "
                       << got.fg << " bg " << got.bg << " blink " << got.blink << ": ";
            };
            if (top + row >= grid.height || left + col >= grid.width) {
                if (got.text != " " || got.bg != background(grid.erase_attr))
                    return where() << "beside the grid, wanted a blank in bg "
                                   << background(grid.erase_attr);
                continue;
            }
            const Cell& want = platform::cell_at(grid, top + row, left + col);
            std::string text = shown_text(want.ch);
            bool blank = text == " ";
            if (got.text != text || got.bg != background(want.attr) ||
                (!blank && (got.fg != foreground(want.attr) || got.blink != blinks(want.attr))))
                return where() << "wanted '" << text << "' attr " << int{want.attr};
        }
    }
    int cursor_row = std::min(grid.cursor_row - top, std::min(grid.height, term.rows()) - 1);
    int cursor_col = std::min(grid.cursor_col - left, std::min(grid.width, term.cols()) - 1);
    if (term.cursor_row() != cursor_row || term.cursor_col() != cursor_col)
        return testing::AssertionFailure()
               << "cursor at " << term.cursor_row() << "," << term.cursor_col() << ", wanted "
               << cursor_row << "," << cursor_col;
    CursorStyle style =
        grid.cursor_shape == CursorShape::block ? CursorStyle::block : CursorStyle::underline;
    if (term.cursor_style() != style || !term.cursor_blink() || !term.cursor_visible())
        return testing::AssertionFailure() << "cursor not shown in the grid's shape";
    return testing::AssertionSuccess();
}

// A grid, the renderer's state and the terminal its bytes go to.
struct Screen {
    Screen(int grid_cols, int grid_rows, int term_rows, int term_cols)
        : term(term_rows, term_cols) {
        platform::reset_grid(grid, grid_cols, grid_rows);
        state.terminal_rows = term_rows;
        state.terminal_cols = term_cols;
        // What the shell left on the terminal.
        term.feed("$ tarnvel\r\n\x1b[33;44mleft over\x1b[m\r\n");
    }
    // Renders a frame and feeds it to the terminal; the bytes it took.
    std::string frame() {
        std::string out;
        const std::vector<platform::GridPlace> passed = grid.passed;  // the render forgets them
        platform::render(state, grid, out);
        window_moved(passed);
        if (!cr_before_lf) {
            term.feed(out);
            return out;
        }
        for (char c : out)
            term.feed(c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1));
        return out;
    }
    void write(int row, int col, std::string_view text, std::uint8_t attr) {
        for (char c : text)
            platform::cell_at(grid, row, col++) = {static_cast<std::uint8_t>(c), attr};
    }
    // Where the window stands after a frame, for a frame rendered here.
    void window_moved(const std::vector<platform::GridPlace>& passed) {
        window = follow_cursor(window, grid, passed, term.rows(), term.cols());
    }
    testing::AssertionResult shows() const { return shows_grid(term, grid, window); }

    Grid grid;
    RenderState state;
    VtermScreen term;
    WindowPlace window;
    bool cr_before_lf = false;  // the terminal's output processing adds CR to LF
};

// One change of the kind the console makes, picked at random.
void change_at_random(Grid& grid, std::mt19937& random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto attr = [&] {
        int kind = pick(0, 3);
        return static_cast<std::uint8_t>(kind == 0 ? 0x07 : kind == 1 ? 0x0F : pick(0, 255));
    };
    auto ch = [&] { return static_cast<std::uint8_t>(pick(0, 1) ? pick(32, 126) : pick(0, 255)); };
    int last_text_row = grid.height - 2;
    switch (pick(0, 11)) {
        case 0:
        case 1: {  // a run of text in one colour, as printing writes it
            int row = pick(0, grid.height - 1);
            int col = pick(0, grid.width - 1);
            int length = pick(1, std::min(30, grid.width - col));
            std::uint8_t a = attr();
            for (int i = 0; i < length; ++i) platform::cell_at(grid, row, col + i) = {ch(), a};
            platform::place_cursor(grid, row, std::min(col + length, grid.width - 1));
            break;
        }
        case 2:
            platform::cell_at(grid, pick(0, grid.height - 1), pick(0, grid.width - 1)) = {ch(),
                                                                                          attr()};
            break;
        case 3: {
            int first = pick(0, grid.height - 1);
            platform::blank_rows(grid, first, pick(first, grid.height - 1), attr());
            break;
        }
        case 4:
        case 5: {  // a line printed on the last row of the text area, then the line break
            std::uint8_t a = attr();
            int length = pick(0, grid.width);
            for (int i = 0; i < length; ++i) platform::cell_at(grid, last_text_row, i) = {ch(), a};
            platform::scroll_up(grid, 0, last_text_row, a);
            platform::place_cursor(grid, last_text_row, 0);
            break;
        }
        case 6:
            platform::scroll_up(grid, 0, last_text_row, attr());
            break;
        case 7: {
            int first = pick(0, grid.height - 1);
            platform::scroll_up(grid, first, pick(first, grid.height - 1), attr());
            break;
        }
        case 8:
            if (pick(0, 9) == 0) platform::erase_screen(grid, attr());
            break;
        case 9:
        case 10:
            platform::place_cursor(grid, pick(0, grid.height - 1), pick(0, grid.width - 1));
            break;
        default:
            grid.cursor_shape = grid.cursor_shape == CursorShape::block ? CursorShape::underline
                                                                        : CursorShape::block;
            break;
    }
}

struct TerminalCase {
    const char* name;
    int grid_cols;
    int grid_rows;
    int term_rows;
    int term_cols;
    bool cr_before_lf = false;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererOnTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(RendererOnTerminal, TerminalShowsTheGridAfterEveryFrame) {
    const TerminalCase& c = GetParam();
    Screen screen(c.grid_cols, c.grid_rows, c.term_rows, c.term_cols);
    screen.cr_before_lf = c.cr_before_lf;
    std::mt19937 random(4711);
    ASSERT_TRUE((screen.frame(), screen.shows()));
    for (int change = 0; change < 6000; ++change) {
        change_at_random(screen.grid, random);
        if (std::uniform_int_distribution<int>(0, 4)(random) != 0) continue;
        screen.frame();
        ASSERT_TRUE(screen.shows()) << "after change " << change;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RendererOnTerminal,
    testing::Values(TerminalCase{"same_size", 80, 25, 25, 80},
                    TerminalCase{"one_row_short", 80, 25, 24, 80},
                    TerminalCase{"forty_columns", 80, 25, 25, 40},
                    TerminalCase{"smaller_both_ways", 80, 25, 20, 60},
                    TerminalCase{"larger", 80, 25, 30, 100},
                    TerminalCase{"forty_column_screen", 40, 25, 25, 40},
                    TerminalCase{"fifty_rows", 80, 50, 50, 80},
                    TerminalCase{"output_adds_cr_to_lf", 80, 25, 25, 80, true},
                    TerminalCase{"window_of_rows", 80, 25, 12, 80},
                    TerminalCase{"window_both_ways", 40, 25, 10, 30},
                    TerminalCase{"window_of_rows_and_cr", 40, 25, 15, 40, true},
                    TerminalCase{"window_beside_a_wider_terminal", 40, 25, 8, 60},
                    TerminalCase{"one_cell", 80, 25, 1, 1},
                    TerminalCase{"window_of_fifty_rows", 80, 50, 30, 80}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

TEST(Renderer, ResizeRedrawsTheGridOnWhateverTheTerminalWasLeftIn) {
    struct Size {
        int rows;
        int cols;
    };
    Screen screen(80, 25, 25, 80);
    std::mt19937 random(99);
    for (Size size : {Size{24, 80}, Size{30, 120}, Size{10, 30}, Size{25, 80}}) {
        for (int change = 0; change < 300; ++change) {
            change_at_random(screen.grid, random);
            if (change % 7 == 0) screen.frame();
        }
        screen.frame();
        screen.term.resize(size.rows, size.cols);
        // Whatever the terminal did on the resize: a scroll region, colours, a hidden cursor.
        screen.term.feed("\x1b[3;7r\x1b[35;42mjunk\x1b[5 q\x1b[?25l");
        platform::request_repaint(screen.state, size.rows, size.cols);
        screen.frame();
        ASSERT_TRUE(screen.shows()) << size.rows << "x" << size.cols;
    }
}

struct AttributeCase {
    int foreground;
    int background;
    bool blinks;
    std::uint8_t byte;
};

TEST(Renderer, AttributeByteKeepsThePcLayout) {
    for (AttributeCase c : {AttributeCase{7, 0, false, 0x07}, AttributeCase{14, 1, true, 0x9E},
                            AttributeCase{0, 7, false, 0x70}, AttributeCase{15, 7, true, 0xFF},
                            AttributeCase{0, 0, true, 0x80}, AttributeCase{9, 4, false, 0x49}}) {
        EXPECT_EQ(platform::make_attribute(c.foreground, c.background, c.blinks), c.byte);
        EXPECT_EQ(foreground(c.byte), c.foreground) << int{c.byte};
        EXPECT_EQ(background(c.byte), c.background) << int{c.byte};
        EXPECT_EQ(blinks(c.byte), c.blinks) << int{c.byte};
    }
}

TEST(Renderer, EveryAttributeShowsItsColoursAndBlink) {
    Screen screen(80, 25, 25, 80);
    for (int attr = 0; attr < 256; ++attr)
        platform::cell_at(screen.grid, attr / 16, attr % 16 * 2) = {
            'A', static_cast<std::uint8_t>(attr)};
    screen.frame();
    EXPECT_TRUE(screen.shows());
}

TEST(Renderer, EveryCharacterShowsAsItsPcGlyph) {
    Screen screen(80, 25, 25, 80);
    for (int ch = 0; ch < 256; ++ch)
        platform::cell_at(screen.grid, ch / 64, ch % 64) = {static_cast<std::uint8_t>(ch), 0x07};
    screen.frame();
    EXPECT_TRUE(screen.shows());
    EXPECT_EQ(screen.term.cell(0, 3).text, "\u2665");
    EXPECT_EQ(screen.term.cell(3, 0x3F).text, "\u00A0");
}

TEST(Renderer, FullScreenOfTextDoesNotScrollAtTheBottomRightCell) {
    for (int term_rows : {25, 24}) {
        Screen screen(80, 25, term_rows, 80);
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col)
                platform::cell_at(screen.grid, row, col) = {static_cast<std::uint8_t>('a' + row),
                                                            0x1E};
        screen.frame();
        EXPECT_TRUE(screen.shows()) << term_rows << " rows";
    }
}

TEST(Renderer, UnchangedGridSendsNothing) {
    Screen screen(80, 25, 25, 80);
    screen.write(0, 0, "Palette fade", 0x0E);
    screen.frame();
    EXPECT_EQ(screen.frame(), "");
}

TEST(Renderer, RestoreLeavesTheShellAPlainTerminalWithTheScreenAsItWas) {
    Screen screen(80, 25, 25, 80);
    screen.grid.cursor_shape = CursorShape::block;
    for (int line = 1; line <= 30; ++line) {
        screen.write(23, 0, "line " + std::to_string(line), 0x0F);
        platform::scroll_up(screen.grid, 0, 23, 0x0F);
        platform::place_cursor(screen.grid, 23, 0);
        screen.frame();
    }
    ASSERT_TRUE(screen.state.terminal.region);
    ASSERT_EQ(screen.state.terminal.region->top, 0);
    ASSERT_EQ(screen.state.terminal.region->bottom, 23);

    std::string out;
    platform::render_restore(screen.state, screen.grid, out);
    screen.term.feed(out);
    EXPECT_NE(out.find("\x1b[0 q"), std::string::npos);
    EXPECT_EQ(screen.term.row_text(22), "line 30");
    EXPECT_EQ(screen.term.cursor_row(), 23);
    EXPECT_EQ(screen.term.cursor_col(), 0);
    EXPECT_TRUE(screen.term.cursor_visible());
    // The shell's next text is uncoloured, and its line feeds scroll the whole terminal.
    screen.term.feed("\x1b[25H$\n");
    EXPECT_EQ(screen.term.row_text(23), "$");
    EXPECT_EQ(screen.term.cell(23, 0).fg, testing_support::default_colour);
    EXPECT_EQ(screen.term.cell(23, 0).bg, testing_support::default_colour);
    EXPECT_EQ(screen.term.row_text(21), "line 30");
}

// The costs a user feels most: the echo of a typed key and the scroll of a
// printed line. Exact counts of this renderer's output.
TEST(Renderer, TypedCharacterCostsAFewBytes) {
    Screen screen(80, 25, 25, 80);
    platform::erase_screen(screen.grid, 0x0F);
    screen.write(0, 0, "title", 0x0E);
    screen.write(2, 0, "Source file? ", 0x0F);
    platform::place_cursor(screen.grid, 2, 13);
    screen.frame();

    screen.write(2, 13, "a", 0x0F);
    platform::place_cursor(screen.grid, 2, 14);
    EXPECT_EQ(screen.frame().size(), 1u);  // the character, nothing else

    screen.write(24, 0, "status", 0x0E);
    screen.frame();
    screen.write(2, 14, "b", 0x0F);
    platform::place_cursor(screen.grid, 2, 15);
    EXPECT_EQ(screen.frame().size(), 6u);  // SGR 97 first

    screen.write(2, 79, "z", 0x0F);
    platform::place_cursor(screen.grid, 2, 79);
    EXPECT_EQ(screen.frame().size(), 11u);  // a move there, and back from the wrap pending
    EXPECT_TRUE(screen.shows());
}

// The frame buffer and the renderer's state are reused, so once they have
// grown (after more frames than the text area has rows) a frame like the
// one before allocates nothing: neither a printed line that scrolls, nor a
// typed key, nor a cleared and redrawn screen.
TEST(Renderer, FrameLikeTheOneBeforeAllocatesNothing) {
    struct FrameCase {
        const char* name;
        void (*change)(Screen&, int frame);
        int term_rows = 25;
    };
    const FrameCase cases[] = {
        {"printed_line_scrolls",
         [](Screen& screen, int frame) {
             screen.write(23, 0, "line " + std::to_string(frame), frame % 2 ? 0x0F : 0x1E);
             platform::scroll_up(screen.grid, 0, 23, 0x0F);
             platform::place_cursor(screen.grid, 23, 0);
         }},
        {"typed_key_and_colour",
         [](Screen& screen, int frame) {
             screen.write(2, 13 + frame, "k", static_cast<std::uint8_t>(0x80 | frame));
             screen.write(24, 70 - frame, "status", 0x4E);
             platform::place_cursor(screen.grid, 2, 14 + frame);
             screen.grid.cursor_shape = frame % 2 ? CursorShape::block : CursorShape::underline;
         }},
        {"screen_cleared_and_redrawn",
         [](Screen& screen, int frame) {
             platform::erase_screen(screen.grid, frame % 2 ? 0x17 : 0x07);
             for (int row = 0; row < 20; row += 3) screen.write(row, row, "Palette fade", 0x0E);
             platform::place_cursor(screen.grid, 21, 5);
         }},
        {"window_moves_down_a_row",
         [](Screen& screen, int frame) {
             int row = 11 + frame % 13;
             screen.write(row, 0, "line " + std::to_string(frame), 0x0F);
             platform::place_cursor(screen.grid, row, 0);
         },
         12},
    };
    for (const FrameCase& c : cases) {
        Screen screen(80, 25, c.term_rows, 80);
        std::string out;
        for (int frame = 0; frame < 32; ++frame) {
            c.change(screen, frame);
            out.clear();
            const std::vector<platform::GridPlace> passed = screen.grid.passed;
            std::size_t before = support::allocation_count();
            platform::render(screen.state, screen.grid, out);
            screen.window_moved(passed);
            if (frame >= 30) {
                EXPECT_EQ(support::allocation_count(), before) << c.name << ", frame " << frame;
            }
            screen.term.feed(out);
        }
        EXPECT_TRUE(screen.shows()) << c.name;
    }
}

struct ScrollCost {
    int term_rows;
    std::size_t first;   // the scroll region is set then
    std::size_t steady;  // it stays set
};

void PrintTo(const ScrollCost& c, std::ostream* os) {
    *os << c.term_rows << " rows";
}

class ScrollingOnTerminal : public testing::TestWithParam<ScrollCost> {};

TEST_P(ScrollingOnTerminal, PrintedLineCostsItsTextAndAFewBytes) {
    Screen screen(80, 25, GetParam().term_rows, 80);
    screen.write(2, 0, "Source file? ", 0x0F);
    screen.frame();
    for (int line = 1; line <= 30; ++line) {
        std::string text = "line " + std::to_string(line);
        screen.write(23, 0, text, 0x0F);
        platform::scroll_up(screen.grid, 0, 23, 0x0F);
        platform::place_cursor(screen.grid, 23, 0);
        std::size_t cost = screen.frame().size() - text.size();
        EXPECT_EQ(cost, line == 1 ? GetParam().first : GetParam().steady) << "line " << line;
        ASSERT_TRUE(screen.shows());
    }
}

INSTANTIATE_TEST_SUITE_P(TextArea, ScrollingOnTerminal,
                         testing::Values(ScrollCost{25, 14, 2}, ScrollCost{24, 7, 2}));

TEST(Renderer, RelativeMovesNeverCrossTheScrollRegionsMargins) {
    // Terminals stop cursor-up and cursor-down at the margins of the region
    // the cursor is in, so leaving it takes an absolute position.
    Screen screen(80, 25, 25, 80);
    for (int row = 5; row <= 20; ++row) screen.write(row, 0, "row " + std::to_string(row), 0x07);
    screen.frame();
    platform::scroll_up(screen.grid, 5, 20, 0x07);
    platform::place_cursor(screen.grid, 12, 40);
    screen.frame();
    ASSERT_TRUE(screen.state.terminal.region);
    ASSERT_EQ(screen.state.terminal.region->top, 5);
    ASSERT_EQ(screen.state.terminal.region->bottom, 20);

    screen.write(2, 40, "#", 0x07);
    EXPECT_EQ(screen.frame().substr(0, 7), "\x1b[3;41H");
    screen.write(22, 40, "#", 0x07);
    EXPECT_EQ(screen.frame().substr(0, 8), "\x1b[23;41H");
    EXPECT_TRUE(screen.shows());
}

}  // namespace

// The dialogue on a short terminal: lines printed one under the other move
// the window down the grid a row at a time, then the text area scrolls
// under it. Each frame costs its text and a few bytes, not a repaint.
struct WindowCost {
    int grid_cols;
    int term_rows;
    int term_cols;
};

void PrintTo(const WindowCost& c, std::ostream* os) {
    *os << c.term_rows << "x" << c.term_cols;
}

class WindowOnTerminal : public testing::TestWithParam<WindowCost> {};

TEST_P(WindowOnTerminal, PrintedLinesMoveTheWindowForTheirTextAndAFewBytes) {
    const WindowCost& c = GetParam();
    for (int per_frame : {1, 2}) {
        Screen screen(c.grid_cols, 25, c.term_rows, c.term_cols);
        screen.frame();
        int row = 0;
        for (int frame = 1; frame <= 20; ++frame) {
            std::size_t text_size = 0;
            int moves = 0;  // lines that move the terminal's rows: the window's or the grid's
            for (int line = 0; line < per_frame; ++line) {
                std::string text = "line " + std::to_string(frame) + "." + std::to_string(line);
                screen.write(row, 0, text, 0x0F);
                text_size += text.size();
                if (row < 23)
                    ++row;
                else
                    platform::scroll_up(screen.grid, 0, 23, 0x0F);
                moves += row >= c.term_rows ? 1 : 0;
            }
            platform::place_cursor(screen.grid, row, 0);
            std::size_t cost = screen.frame().size() - text_size;
            // A line break each (CR LF), and the first line's colour. When
            // both lines of a frame move the rows, the second is drawn after
            // the scroll: a line feed and a cursor up more, as the grid's own
            // scrolls cost on a terminal of full height.
            std::size_t wanted = 2 * static_cast<std::size_t>(per_frame) + (frame == 1 ? 5 : 0) +
                                 (moves == 2 ? 4 : 0);
            EXPECT_EQ(cost, wanted) << per_frame << " a frame, frame " << frame;
            ASSERT_TRUE(screen.shows()) << per_frame << ", frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShortTerminals, WindowOnTerminal,
                         testing::Values(WindowCost{80, 12, 80}, WindowCost{40, 10, 30},
                                         WindowCost{40, 15, 60}));

// A terminal narrower than the grid, the cursor a column past either edge
// of the window on each frame, as typing and the arrows take it: the window
// moves a column, each row of text is shifted along by the terminal, and
// only the column brought in is drawn: a shift, a move and a character a
// row, where drawing the row again takes its 60 characters.
TEST(Renderer, WindowMovesAColumnForAFewBytesARow) {
    constexpr int text_rows = 20;
    Screen screen(80, 25, 25, 60);
    for (int row = 0; row < text_rows; ++row) {
        std::string text;
        for (int col = 0; col < 80; ++col) text += static_cast<char>('!' + (row * 7 + col) % 90);
        screen.write(row, 0, text, 0x0F);
    }
    platform::place_cursor(screen.grid, text_rows - 1, 59);
    screen.frame();
    // Right to the grid's last column, then left to its first.
    for (int col = 60; col <= 79; ++col) {
        platform::place_cursor(screen.grid, text_rows - 1, col);
        EXPECT_LE(screen.frame().size(), 14u * text_rows) << "to column " << col;
        ASSERT_TRUE(screen.shows()) << "to column " << col;
    }
    for (int col = 78; col >= 0; --col) {
        platform::place_cursor(screen.grid, text_rows - 1, col);
        EXPECT_LE(screen.frame().size(), 14u * text_rows) << "to column " << col;
        ASSERT_TRUE(screen.shows()) << "to column " << col;
    }
}

// The bytes of a short dialogue on a terminal with room for the text area,
// pinned: the window of a shorter terminal changes nothing here.
TEST(Renderer, BytesOfADialogueOnATerminalWithRoomForTheTextArea) {
    struct Pinned {
        int term_rows;
        std::vector<std::string> frames;  // then the farewell
    };
    const std::string start =
        "\x1b[?25h\x1b[0;37;40m\x1b[2J\x1b[H\x1b[93mQuorvane\x1b[5H\x1b[97mFROM: \x1b[3 q";
    const std::string lines =
        "\x1b[37mline 7\r\nline 8\r\nline 9\r\nline 10\r\nline 11\r\nline 12\r\nline 13\r\n"
        "line 14\r\nline 15\r\nline 16\r\nline 17\r\nline 18\r\nline 19\r\nline 20\r\nline "
        "21\r\nline 22\r\nline 23\r\n\x1b[97mFROM: \x1b[1 q";
    const Pinned cases[] = {
        {25,
         {start, "A", "\r\nRedo from start\r\nFROM: ", "\x1b[1;24r\x1b[8H" + lines,
          "\x1b[0m\x1b[r\x1b[24;7H\x1b[0 q\x1b[?25h"}},
        {24,
         {start, "A", "\r\nRedo from start\r\nFROM: ", "\r\n" + lines, "\x1b[0m\x1b[0 q\x1b[?25h"}},
    };
    for (const Pinned& c : cases) {
        Screen screen(80, 25, c.term_rows, 80);
        std::vector<std::string> sent;
        platform::erase_screen(screen.grid, 0x07);
        screen.write(0, 0, "Quorvane", 0x0E);
        screen.write(4, 0, "FROM: ", 0x0F);
        platform::place_cursor(screen.grid, 4, 6);
        sent.push_back(screen.frame());
        screen.write(4, 6, "A", 0x0F);
        platform::place_cursor(screen.grid, 4, 7);
        sent.push_back(screen.frame());
        screen.write(5, 0, "Redo from start", 0x0F);
        screen.write(6, 0, "FROM: ", 0x0F);
        platform::place_cursor(screen.grid, 6, 6);
        sent.push_back(screen.frame());
        for (int row = 7; row <= 23; ++row)
            screen.write(row, 0, "line " + std::to_string(row), 0x07);
        platform::scroll_up(screen.grid, 0, 23, 0x07);
        screen.write(23, 0, "FROM: ", 0x0F);
        platform::place_cursor(screen.grid, 23, 6);
        screen.grid.cursor_shape = CursorShape::block;
        sent.push_back(screen.frame());
        sent.emplace_back();
        platform::render_restore(screen.state, screen.grid, sent.back());
        ASSERT_EQ(sent.size(), c.frames.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(testing_support::printable(sent[i]), testing_support::printable(c.frames[i]))
                << c.term_rows << " rows, frame " << i;
    }
}

// The cursor a row up from the window's top, as the line editor takes it
// back over a wrapped answer, and a row down from its bottom: the window
// follows it each way by scrolling the terminal, and draws only the row it
// brings in. Within the window the cursor moves alone.
TEST(Renderer, WindowFollowsTheCursorUpAndDownARowForTheRowItBringsIn) {
    Screen screen(80, 25, 12, 80);
    for (int row = 0; row < 24; ++row) screen.write(row, 0, "row " + std::to_string(row), 0x07);
    platform::place_cursor(screen.grid, 23, 0);
    screen.frame();
    struct Step {
        int cursor_row;
        std::string bytes;
    };
    const Step steps[] = {
        {12, "\x1b[;6H"},         // the window's top row: nothing moves
        {11, "\r\x1bMrow 11\b"},  // a reverse index at the top
        {10, "\r\x1bMrow 10\b"},  // and again
        {21, "\x1b[11B"},         // the window's bottom row
        {22, "\r\nrow 22\b"},     // a line feed at the bottom
        {23, "\r\nrow 23\b"},
    };
    for (const Step& step : steps) {
        platform::place_cursor(screen.grid, step.cursor_row, 5);
        EXPECT_EQ(testing_support::printable(screen.frame()),
                  testing_support::printable(step.bytes))
            << "cursor on row " << step.cursor_row;
        ASSERT_TRUE(screen.shows()) << "cursor on row " << step.cursor_row;
    }
}

// An answer of 12 rows on a terminal of 10, the cursor taken to its end, its
// start and across its rows as End, Home and the arrows take it: the window
// moves only when the cursor would leave it, and then by the least.
TEST(Renderer, WindowOverATallAnswerMovesByTheLeast) {
    Screen screen(80, 25, 10, 80);
    // Each row in a letter of its own: the answer on rows 2 to 13, text around it.
    for (int row = 0; row < 24; ++row)
        screen.write(row, 0, std::string(80, static_cast<char>('a' + row)), 0x07);
    struct Step {
        const char* key;
        int cursor_row;
        int cursor_col;
        int top;  // the grid row the terminal shows at its top
    };
    const Step steps[] = {
        {"start", 2, 10, 0}, {"End", 13, 50, 4},  {"Home", 2, 10, 2},
        {"Right", 3, 0, 2},  {"End", 13, 50, 4},  {"Left", 4, 79, 4},
        {"Left", 3, 79, 3},  {"Right", 12, 0, 3}, {"Right", 13, 0, 4},
    };
    for (const Step& step : steps) {
        platform::place_cursor(screen.grid, step.cursor_row, step.cursor_col);
        screen.frame();
        EXPECT_EQ(screen.term.row_text(0), std::string(80, static_cast<char>('a' + step.top)))
            << step.key << " to row " << step.cursor_row;
        ASSERT_TRUE(screen.shows()) << step.key << " to row " << step.cursor_row;
    }
}

// A cursor that wanders a row or two at a time, with text and scrolls on
// the way, as the dialogue and its line editor move it: after every frame
// the short terminal shows the window around it.
TEST(Renderer, WindowFollowsAWanderingCursor) {
    struct Size {
        int grid_cols;
        int rows;
        int cols;
    };
    for (Size size : {Size{80, 12, 80}, Size{40, 10, 30}, Size{40, 5, 60}, Size{80, 25, 41}}) {
        Screen screen(size.grid_cols, 25, size.rows, size.cols);
        std::mt19937 random(2024);
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        for (int frame = 0; frame < 3000; ++frame) {
            Grid& grid = screen.grid;
            int row = std::clamp(grid.cursor_row + pick(-2, 2), 0, 23);
            int col = pick(0, grid.width - 1);
            if (pick(0, 3) == 0)
                platform::scroll_up(grid, 0, 23,
                                    static_cast<std::uint8_t>(pick(0, 1) ? 0x07 : 0x17));
            std::string text(static_cast<std::size_t>(pick(0, grid.width - col)), 'a');
            for (char& c : text) c = static_cast<char>(pick('a', 'z'));
            screen.write(row, col, text, static_cast<std::uint8_t>(pick(0, 1) ? 0x0F : 0x1E));
            platform::place_cursor(grid, row,
                                   std::min(col + static_cast<int>(text.size()), grid.width - 1));
            screen.frame();
            ASSERT_TRUE(screen.shows()) << size.rows << "x" << size.cols << ", frame " << frame;
        }
    }
}

namespace {

// A narrow window to the right of the grid's first column, and a write that
// goes on from the first column of the next rows: the window follows the
// cursor through that column, so the whole write is in view where it ends.
TEST(Renderer, WindowFollowsTheCursorThroughTheFirstColumnOfAWrite) {
    for (int cols : {60, 41}) {
        Screen screen(80, 25, 25, cols);
        screen.write(4, 0, "Enter the name of the .PAL file to fade FROM: ", 0x0F);
        screen.write(4, 46, "a-very-long-palette-name-one.pal", 0x0F);
        platform::place_cursor(screen.grid, 4, 78);
        screen.frame();
        ASSERT_EQ(screen.window.left, 79 - cols) << cols;
        screen.write(5, 0, "*Break*", 0x0F);
        platform::place_cursor(screen.grid, 5, 0);
        platform::place_cursor(screen.grid, 5, 7);
        screen.write(6, 0, "Hit any key to return to system", 0x0F);
        platform::place_cursor(screen.grid, 6, 0);
        platform::place_cursor(screen.grid, 6, 31);
        screen.frame();
        EXPECT_EQ(screen.window.left, 0) << cols;
        EXPECT_TRUE(screen.shows()) << cols;
        EXPECT_EQ(screen.term.row_text(5).substr(0, 7), "*Break*") << cols;
    }
}

}  // namespace
