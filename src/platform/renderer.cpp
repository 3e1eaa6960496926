#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/escape_sequences.h"
#include "platform/terminal_palette.h"

namespace platform {

namespace {

// With a count, at the row's first column: the row shifted left (delete
// characters) or right (insert blanks), blanks in the background set.
constexpr char delete_characters_final = 'P';
constexpr char insert_blanks_final = '@';

// PC colour n shown as the terminal's own colour, so the user's theme
// applies: the PC counts blue, green, red where the terminal counts red,
// green, blue, and colours 8 to 15 are the bright ones.
constexpr int first_foreground_sgr = 30;
constexpr int first_bright_foreground_sgr = 90;
constexpr int first_background_sgr = 40;
constexpr int blink_on_sgr = 5;
constexpr int blink_off_sgr = 25;

int foreground_sgr(int colour) {
    int first = colour < 8 ? first_foreground_sgr : first_bright_foreground_sgr;
    return first + k_entry_of_pc_colour[static_cast<std::size_t>(colour % 8)];
}

int background_sgr(int colour) {
    return first_background_sgr + k_entry_of_pc_colour[static_cast<std::size_t>(colour)];
}

std::size_t digits(int number) {
    std::size_t count = 1;
    for (; number >= 10; number /= 10) ++count;
    return count;
}

void append_number(std::string& out, int number) {
    std::array<char, 12> text;
    auto result = std::to_chars(text.data(), text.data() + text.size(), number);
    out.append(text.data(), result.ptr);
}

bool is_blank(const Cell& cell) {
    return cp437_code_point(cell.ch) == U' ';
}

// A blank shows nothing of its foreground or blink.
bool looks_same(const Cell& a, const Cell& b) {
    if (is_blank(a) && is_blank(b)) return background(a.attr) == background(b.attr);
    return a == b;
}

// The parameters of one SGR sequence, priced before it is written.
struct SgrParams {
    std::array<int, 4> values{};
    std::size_t count = 0;

    void add(int value) { values[count++] = value; }
    std::span<const int> list() const { return {values.data(), count}; }
};

std::size_t sgr_length(const SgrParams& params) {
    std::size_t length = k_csi.size() + 1 + (params.count > 0 ? params.count - 1 : 0);
    for (int value : params.list()) length += digits(value);
    return length;
}

SgrParams whole_sgr(std::uint8_t to) {
    SgrParams params;
    params.add(0);
    if (blinks(to)) params.add(blink_on_sgr);
    params.add(foreground_sgr(foreground(to)));
    params.add(background_sgr(background(to)));
    return params;
}

SgrParams changed_sgr(std::uint8_t from, std::uint8_t to) {
    SgrParams params;
    if (blinks(from) != blinks(to)) params.add(blinks(to) ? blink_on_sgr : blink_off_sgr);
    if (foreground(from) != foreground(to)) params.add(foreground_sgr(foreground(to)));
    if (background(from) != background(to)) params.add(background_sgr(background(to)));
    return params;
}

// The SGR sequence with these parameters, ESC [ p;p... m.
void append_sgr(std::string& out, std::span<const int> params) {
    out += k_csi;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out += ';';
        append_number(out, params[i]);
    }
    out += 'm';
}

// From a known attribute only the differences need saying, when that is shorter.
void append_sgr_change(std::string& out, std::optional<std::uint8_t> from, std::uint8_t to) {
    SgrParams whole = whole_sgr(to);
    if (from) {
        SgrParams changes = changed_sgr(*from, to);
        if (sgr_length(changes) < sgr_length(whole)) return append_sgr(out, changes.list());
    }
    append_sgr(out, whole.list());
}

// One leg of a relative cursor move: a control byte said count times (line
// feeds, backspaces), or a CSI with a count, where a count of 1 goes unsaid.
struct Leg {
    enum class Kind : std::uint8_t { none, repeat, csi };
    Kind kind = Kind::none;
    char byte = 0;  // the byte repeated, or the CSI's final
    int count = 0;
};

Leg repeated(char byte, int count) {
    return {Leg::Kind::repeat, byte, count};
}

Leg csi_count(int count, char final) {
    return {Leg::Kind::csi, final, count};
}

std::size_t leg_length(Leg leg) {
    switch (leg.kind) {
        case Leg::Kind::none:
            return 0;
        case Leg::Kind::repeat:
            return static_cast<std::size_t>(leg.count);
        case Leg::Kind::csi:
            return k_csi.size() + 1 + (leg.count == 1 ? 0 : digits(leg.count));
    }
    return 0;
}

void append_leg(std::string& out, Leg leg) {
    switch (leg.kind) {
        case Leg::Kind::none:
            return;
        case Leg::Kind::repeat:
            out.append(static_cast<std::size_t>(leg.count), leg.byte);
            return;
        case Leg::Kind::csi:
            out += k_csi;
            if (leg.count != 1) append_number(out, leg.count);
            out += leg.byte;
            return;
    }
}

// Ties keep the first.
Leg shorter(Leg first, Leg second) {
    return leg_length(second) < leg_length(first) ? second : first;
}

// A relative cursor move: a carriage return or not, then up or down, then
// along the row.
struct Move {
    bool carriage_return = false;
    Leg vertical;
    Leg horizontal;
};

std::size_t move_length(const Move& move) {
    return (move.carriage_return ? 1 : 0) + leg_length(move.vertical) + leg_length(move.horizontal);
}

void append_move(std::string& out, const Move& move) {
    if (move.carriage_return) out += '\r';
    append_leg(out, move.vertical);
    append_leg(out, move.horizontal);
}

// A cursor position leaves row and column 1 unsaid.
std::size_t position_length(int row, int col) {
    return k_csi.size() + (row > 0 ? digits(row + 1) : 0) + (col > 0 ? 1 + digits(col + 1) : 0) + 1;
}

void append_position(std::string& out, int row, int col) {
    out += k_csi;
    if (row > 0) append_number(out, row + 1);
    if (col > 0) {
        out += ';';
        append_number(out, col + 1);
    }
    out += 'H';
}

void append_region(std::string& out, int top, int bottom) {
    out += k_csi;
    append_number(out, top + 1);
    out += ';';
    append_number(out, bottom + 1);
    out += 'r';
}

bool is_whole_terminal(const std::optional<ScrollRegion>& region) {
    return region && region->top == 0 && !region->bottom;
}

// The grid's cursor clipped to the part of the grid the terminal shows;
// none when the terminal shows none of it.
std::optional<TerminalCursor> visible_cursor(const Grid& grid, Window window, int rows, int cols) {
    if (rows <= 0 || cols <= 0) return std::nullopt;
    return TerminalCursor{std::clamp(grid.cursor_row - window.top, 0, rows - 1),
                          std::clamp(grid.cursor_col - window.left, 0, cols - 1)};
}

int shown_rows(const RenderState& state, const Grid& grid) {
    return std::min(grid.height, state.terminal_rows);
}

int shown_cols(const RenderState& state, const Grid& grid) {
    return std::min(grid.width, state.terminal_cols);
}

// The terminal rows a frame moves, where the terminal can replay it: by the
// window's own move first (up the terminal as the window moves down the
// grid; a negative count moves them down), then up by the grid's scrolls.
struct ScrolledRows {
    int top;
    int bottom;
    int window_lines = 0;
    bool with_scrolls = true;
};

// The rows first_row to last_row moved down by one, a blank row in at the top.
void scroll_down(Grid& grid, int first_row, int last_row, std::uint8_t attr) {
    auto first = grid.cells.begin() + first_row * grid.width;
    auto last = grid.cells.begin() + (last_row + 1) * grid.width;
    std::move_backward(first, last - grid.width, last);
    blank_rows(grid, first_row, first_row, attr);
}

// The terminal can replay the frame's scrolls when they all move the same
// rows, at least two of them on the terminal, and the part of a wider
// terminal beside the grid (which scrolls too) keeps its background. A
// window that moves up or down the grid with no scroll, or down within rows
// that all scroll, is replayed as a scroll of the whole terminal; one that
// moves along its rows is drawn again.
std::optional<ScrolledRows> replayable_rows(const RenderState& state, const Grid& grid,
                                            Window window) {
    int rows = shown_rows(state, grid);
    int moved = window.top - state.window.top;
    if (window.left != state.window.left) return std::nullopt;
    if (grid.scrolls.empty()) {
        if (moved == 0 || std::abs(moved) > rows || rows < 2) return std::nullopt;
        return ScrolledRows{0, rows - 1, moved, false};
    }
    if (moved < 0) return std::nullopt;
    if (grid.scrolls.size() + static_cast<std::size_t>(moved) > static_cast<std::size_t>(rows))
        return std::nullopt;
    const ScrollUp& first = grid.scrolls.front();
    bool beside_grid = state.terminal_cols > grid.width;
    int beside = background(state.terminal.last_sent.erase_attr);
    for (const ScrollUp& scroll : grid.scrolls) {
        if (scroll.first_row != first.first_row || scroll.last_row != first.last_row)
            return std::nullopt;
        if (beside_grid && background(scroll.attr) != beside) return std::nullopt;
    }
    if (moved > 0) {
        bool holds_both =
            first.first_row <= state.window.top && first.last_row >= window.top + rows - 1;
        if (!holds_both) return std::nullopt;
        return ScrolledRows{0, rows - 1, moved, true};
    }
    ScrolledRows region{std::max(first.first_row - window.top, 0),
                        std::min(first.last_row - window.top, rows - 1)};
    if (region.top >= region.bottom) return std::nullopt;
    return region;
}

// The columns the window moves along its rows (to the right where
// positive), where the terminal can replay that by shifting each row: the
// window keeps its rows, the grid scrolled nothing, and some of what the
// terminal shows stays in sight. 0 where it cannot.
int sideways_move(const RenderState& state, const Grid& grid, Window window) {
    int moved = window.left - state.window.left;
    bool keeps_rows = window.top == state.window.top && grid.scrolls.empty();
    return keeps_rows && std::abs(moved) < shown_cols(state, grid) ? moved : 0;
}

// How the terminal replays the window's move or the grid's scrolls before
// the changes are drawn.
struct Replay {
    std::optional<ScrolledRows> rows;
    int columns = 0;  // the window's move along its rows
};

// Writes into `out` what brings the terminal described by `s` to `grid`,
// keeping `s` true to what the terminal then shows.
class Painter {
  public:
    Painter(const RenderState& state, TerminalState& s, const Grid& grid, std::string& out)
        : s_(s),
          grid_(grid),
          out_(out),
          terminal_rows_(state.terminal_rows),
          terminal_cols_(state.terminal_cols),
          rows_(shown_rows(state, grid)),
          cols_(shown_cols(state, grid)),
          window_(state.window) {}

    // At the start and after a resize nothing of the terminal's own state
    // is trusted: its scroll region and whether the cursor shows.
    void erase_all(bool trust_nothing) {
        if (trust_nothing) {
            if (!s_.region) set_region(0, terminal_rows_ - 1);
            out_ += k_show_cursor;
        }
        set_background(grid_.erase_attr);
        out_ += k_erase_display;
        reset_grid(s_.last_sent, grid_.width, grid_.height);
        blank_rows(s_.last_sent, 0, grid_.height - 1, grid_.erase_attr);
        s_.last_sent.erase_attr = grid_.erase_attr;
    }

    // The rows that end up scrolled are drawn where they stand before the
    // terminal scrolls them into place, so text printed on the last row and
    // then scrolled costs its characters and a line feed.
    void replay_scrolls(ScrolledRows region) {
        set_region(region.top, region.bottom);
        int scrolls = region.with_scrolls ? static_cast<int>(grid_.scrolls.size()) : 0;
        shift_ = {region.top, region.bottom, region.window_lines + scrolls};
        draw_changes();
        shift_ = {};
        // A row the window brings in is drawn whole, so it keeps the
        // background that is set, where the terminal beside the grid allows.
        bool beside_grid = terminal_cols_ > grid_.width;
        std::uint8_t brought_in =
            beside_grid ? s_.last_sent.erase_attr : s_.sgr.value_or(s_.last_sent.erase_attr);
        for (int line = 0; line < region.window_lines; ++line) feed_line(region, brought_in);
        for (int line = 0; line > region.window_lines; --line) reverse_line(region, brought_in);
        if (region.with_scrolls)
            for (const ScrollUp& scroll : grid_.scrolls) feed_line(region, scroll.attr);
        s_.last_sent.scrolls.clear();
    }

    // Each row that then needs fewer cells drawn is shifted at its first
    // column by the columns the window moved, so only the cells it brings
    // in are drawn; the others are drawn as they are. Terminals shift no
    // row outside the scroll region.
    void shift_rows(int moved) {
        if (!s_.sgr || !s_.region) return;
        Leg shift =
            csi_count(std::abs(moved), moved > 0 ? delete_characters_final : insert_blanks_final);
        for (int row = s_.region->top; row <= std::min(region_bottom(), rows_ - 1); ++row) {
            std::size_t cost = leg_length(shift) + position_length(row, 0);
            if (changed_cells(row, moved) + cost >= changed_cells(row, 0)) continue;
            move_to(row, 0);
            append_leg(out_, shift);
            shift_row(row, moved);
        }
    }

    void draw_changes() {
        for (int row = 0; row < rows_; ++row) {
            if (scrolled_away(row)) continue;
            for (int col = 0; col < cols_; ++col) {
                if (looks_same(cell_at(s_.last_sent, row, col), target_cell(row, col))) continue;
                if (erase_rest_of_row(row, col)) break;
                draw(row, col);
            }
        }
    }

    void place_cursor() {
        std::optional<TerminalCursor> cursor = visible_cursor(grid_, window_, rows_, cols_);
        if (!cursor) return;
        move_to(cursor->row, cursor->col);
        if (s_.shape == grid_.cursor_shape) return;
        out_ += grid_.cursor_shape == CursorShape::block ? k_block_cursor : k_underline_cursor;
        s_.shape = grid_.cursor_shape;
    }

  private:
    // The rows top to bottom are to move up by count (down where it is
    // negative): terminal row r is to show what row r - count will, and rows
    // that will leave the region need nothing.
    struct Shift {
        int top = 0;
        int bottom = -1;
        int count = 0;
    };
    bool scrolled_away(int row) const {
        return row >= shift_.top && row <= shift_.bottom &&
               (row - shift_.count < shift_.top || row - shift_.count > shift_.bottom);
    }
    // The grid's cell the terminal must show at a row and column of the
    // window, once the shift the frame replays is taken into account.
    const Cell& target_cell(int row, int col) const {
        bool shifted = row >= shift_.top && row <= shift_.bottom;
        return cell_at(grid_, window_.top + (shifted ? row - shift_.count : row),
                       window_.left + col);
    }

    void feed_line(ScrolledRows region, std::uint8_t attr) {
        move_to(region.bottom, 0);
        set_background(attr);
        out_ += '\n';
        scroll_up(s_.last_sent, region.top, region.bottom, attr);
    }

    void reverse_line(ScrolledRows region, std::uint8_t attr) {
        move_to(region.top, 0);
        set_background(attr);
        out_ += k_reverse_index;
        scroll_down(s_.last_sent, region.top, region.bottom, attr);
    }

    // What terminal row `row` shows at `col` once shifted by `moved`
    // columns: a blank in the background set where the shift brings one in.
    Cell shifted_cell(int row, int col, int moved) const {
        int from = col + moved;
        if (from < 0 || from >= cols_) return {static_cast<std::uint8_t>(' '), *s_.sgr};
        return cell_at(s_.last_sent, row, from);
    }

    std::size_t changed_cells(int row, int moved) const {
        std::size_t changed = 0;
        for (int col = 0; col < cols_; ++col)
            if (!looks_same(shifted_cell(row, col, moved), target_cell(row, col))) ++changed;
        return changed;
    }

    void shift_row(int row, int moved) {
        Cell* cells = &cell_at(s_.last_sent, row, 0);
        if (moved > 0) {
            for (int col = 0; col < cols_; ++col) cells[col] = shifted_cell(row, col, moved);
        } else {
            for (int col = cols_ - 1; col >= 0; --col) cells[col] = shifted_cell(row, col, moved);
        }
    }

    bool wrap_pending() const { return s_.cursor && s_.cursor->col == terminal_cols_; }
    int region_bottom() const { return s_.region->bottom.value_or(terminal_rows_ - 1); }

    void set_sgr(std::uint8_t attr) {
        if (s_.sgr == attr) return;
        append_sgr_change(out_, s_.sgr, attr);
        s_.sgr = attr;
    }

    // Blanks, erased and scrolled-in cells take only the background.
    void set_background(std::uint8_t attr) {
        if (!s_.sgr)
            set_sgr(attr);
        else if (background(*s_.sgr) != background(attr))
            set_sgr(make_attribute(foreground(*s_.sgr), background(attr), blinks(*s_.sgr)));
    }

    bool current_sgr_shows(const Cell& cell) const {
        if (!s_.sgr) return false;
        return is_blank(cell) ? background(*s_.sgr) == background(cell.attr) : *s_.sgr == cell.attr;
    }

    void set_region(int top, int bottom) {
        if (s_.region && top == s_.region->top && bottom == region_bottom()) return;
        bool whole = top == 0 && bottom == terminal_rows_ - 1;
        if (whole)
            out_ += k_whole_region;
        else
            append_region(out_, top, bottom);
        s_.region = whole ? ScrollRegion{} : ScrollRegion{top, bottom};
        s_.cursor = TerminalCursor{0, 0};  // setting the region homes the cursor
    }

    // Relative moves stop at the scroll region's margins and a line feed
    // scrolls there, so neither may cross one, nor may they go anywhere
    // while the region is unknown. Line feeds only from column 0, where an
    // output translation to CR LF changes nothing.
    std::optional<Leg> vertical(int from, int to, bool at_column_zero) const {
        if (to == from) return Leg{};
        if (!s_.region) return std::nullopt;
        if (to > from) {
            if (from <= region_bottom() && to > region_bottom()) return std::nullopt;
            Leg down = csi_count(to - from, 'B');
            return at_column_zero ? shorter(down, repeated('\n', to - from)) : down;
        }
        if (from >= s_.region->top && to < s_.region->top) return std::nullopt;
        return csi_count(from - to, 'A');
    }

    static Leg horizontal(int from, int to) {
        if (to > from) return csi_count(to - from, 'C');
        if (to == from) return Leg{};
        return shorter(repeated('\b', from - to), csi_count(from - to, 'D'));
    }

    // The shortest relative move there, when one is shorter than a cursor
    // position.
    std::optional<Move> shortest_relative_move(int row, int col) const {
        if (!s_.cursor) return std::nullopt;
        const TerminalCursor from = *s_.cursor;
        std::optional<Move> best;
        std::size_t best_length = position_length(row, col);
        auto consider = [&](bool carriage_return, std::optional<Leg> down_or_up, Leg along) {
            if (!down_or_up) return;
            Move move{carriage_return, *down_or_up, along};
            if (move_length(move) >= best_length) return;
            best = move;
            best_length = move_length(move);
        };
        if (!wrap_pending())
            consider(false, vertical(from.row, row, from.col == 0), horizontal(from.col, col));
        consider(true, vertical(from.row, row, true), horizontal(0, col));
        consider(false, vertical(from.row, row, false), csi_count(col + 1, 'G'));
        return best;
    }

    // Writing the cells up to `col` again, when the current SGR shows them
    // as they are, can be shorter than a move of `limit` bytes. Written
    // straight into the frame and taken back when it is not.
    bool reprint(int row, int col, std::size_t limit) {
        if (!s_.cursor || row != s_.cursor->row || s_.cursor->col >= col) return false;
        std::size_t start = out_.size();
        for (int c = s_.cursor->col; c < col; ++c) {
            const Cell& cell = target_cell(row, c);
            bool fits = current_sgr_shows(cell);
            if (fits) append_utf8(out_, cp437_code_point(cell.ch));
            if (!fits || out_.size() - start >= limit) {
                out_.resize(start);
                return false;
            }
        }
        for (int c = s_.cursor->col; c < col; ++c)
            cell_at(s_.last_sent, row, c) = target_cell(row, c);
        return true;
    }

    void move_to(int row, int col) {
        if (s_.cursor && row == s_.cursor->row && col == s_.cursor->col) return;
        std::optional<Move> relative = shortest_relative_move(row, col);
        std::size_t length = relative ? move_length(*relative) : position_length(row, col);
        if (!reprint(row, col, length)) {
            if (relative)
                append_move(out_, *relative);
            else
                append_position(out_, row, col);
        }
        s_.cursor = TerminalCursor{row, col};
    }

    void draw(int row, int col) {
        const Cell& cell = target_cell(row, col);
        move_to(row, col);
        if (is_blank(cell))
            set_background(cell.attr);
        else
            set_sgr(cell.attr);
        append_utf8(out_, cp437_code_point(cell.ch));
        cell_at(s_.last_sent, row, col) = cell;
        s_.cursor->col = col + 1;  // the terminal's width: it holds the wrap pending
    }

    // An erase to the end of the line beats more blanks than its own
    // length; it reaches beside the grid on a wider terminal, so only in the
    // background there.
    bool erase_rest_of_row(int row, int col) {
        const Cell& first = target_cell(row, col);
        if (!is_blank(first)) return false;
        if (terminal_cols_ > cols_ && background(first.attr) != background(s_.last_sent.erase_attr))
            return false;
        std::size_t changed = 0;
        for (int c = col; c < cols_; ++c) {
            const Cell& cell = target_cell(row, c);
            if (!is_blank(cell) || background(cell.attr) != background(first.attr)) return false;
            if (!looks_same(cell_at(s_.last_sent, row, c), cell)) ++changed;
        }
        if (changed <= k_erase_line_end.size()) return false;
        move_to(row, col);
        set_background(first.attr);
        out_ += k_erase_line_end;
        for (int c = col; c < cols_; ++c) cell_at(s_.last_sent, row, c) = target_cell(row, c);
        return true;
    }

    TerminalState& s_;
    const Grid& grid_;
    std::string& out_;
    int terminal_rows_;
    int terminal_cols_;
    int rows_;  // the part of the grid the terminal shows
    int cols_;
    Window window_;
    Shift shift_;
};

void paint(const RenderState& state, TerminalState& terminal, const Grid& grid, std::string& out,
           const Replay& replay) {
    Painter painter(state, terminal, grid, out);
    if (replay.rows) painter.replay_scrolls(*replay.rows);
    if (replay.columns != 0) painter.shift_rows(replay.columns);
    painter.draw_changes();
    painter.place_cursor();
}

// Replaying the scrolls or the window's move pays when the cells they move
// need not be drawn again; when it does not, drawing the changes alone is
// shorter, and a tie keeps the drawing.
void paint_shorter(RenderState& state, const Grid& grid, std::string& out, const Replay& replay) {
    state.trial = state.terminal;
    state.trial_bytes.clear();
    std::size_t start = out.size();
    paint(state, state.terminal, grid, out, Replay{});
    paint(state, state.trial, grid, state.trial_bytes, replay);
    if (state.trial_bytes.size() >= out.size() - start) return;
    std::swap(state.terminal, state.trial);
    out.resize(start);
    out += state.trial_bytes;
}

// At the start, after a resize, after the screen was cleared and when the
// grid changed its size, the frame starts from an erased terminal.
bool starts_erased(const RenderState& state, const Grid& grid) {
    const Grid& shown = state.terminal.last_sent;
    return state.full_repaint || grid.erase_pending || shown.width != grid.width ||
           shown.height != grid.height;
}

// Along one direction: the window's first cell, moved from `start` by the
// least that brings the cursor among the `shown` cells, within the grid's
// `size`.
int follow(int start, int cursor, int shown, int size) {
    if (cursor < start)
        start = cursor;
    else if (cursor >= start + shown)
        start = cursor - shown + 1;
    return std::clamp(start, 0, size - shown);
}

// The window moved from `from` only as far as the cursor at `place` needs.
Window followed(const RenderState& state, const Grid& grid, Window from, GridPlace place) {
    Window window;
    int rows = state.terminal_rows;
    int cols = state.terminal_cols;
    // The text area is every row but the last.
    if (rows > 0 && rows < grid.height - 1)
        window.top = follow(from.top, place.row, rows, grid.height);
    if (cols > 0 && cols < grid.width) window.left = follow(from.left, place.col, cols, grid.width);
    return window;
}

// The window a terminal of the state's size shows of `grid`: the one shown
// last, moved through every first-column place the cursor has taken since,
// in order, then to where it stands, so a message written from the first
// column is seen.
Window window_of(const RenderState& state, const Grid& grid) {
    Window window = state.window;
    for (const GridPlace& place : grid.passed) window = followed(state, grid, window, place);
    return followed(state, grid, window, {grid.cursor_row, grid.cursor_col});
}

// What the terminal now shows: the window, from its top-left. The copy
// reuses the cells of the last, so it allocates nothing.
void keep_as_sent(RenderState& state, const Grid& grid) {
    Grid& sent = state.terminal.last_sent;
    sent = grid;
    if (state.window == Window{}) return;
    int cols = shown_cols(state, grid);
    for (int row = 0; row < shown_rows(state, grid); ++row) {
        const Cell* from = &cell_at(grid, state.window.top + row, state.window.left);
        std::copy(from, from + cols, &cell_at(sent, row, 0));
    }
}

}  // namespace

void render(RenderState& state, Grid& grid, std::string& out) {
    Window window = window_of(state, grid);
    if (starts_erased(state, grid)) {
        state.window = window;  // nothing shown is kept, so nothing moves
        Painter(state, state.terminal, grid, out)
            .erase_all(std::exchange(state.full_repaint, false));
    }

    Replay replay{replayable_rows(state, grid, window), sideways_move(state, grid, window)};
    state.window = window;
    if (replay.rows || replay.columns != 0)
        paint_shorter(state, grid, out, replay);
    else
        paint(state, state.terminal, grid, out, Replay{});

    grid.scrolls.clear();
    grid.passed.clear();
    grid.erase_pending = false;
    keep_as_sent(state, grid);
}

void request_repaint(RenderState& state, int terminal_rows, int terminal_cols) {
    state.full_repaint = true;
    state.terminal_rows = terminal_rows;
    state.terminal_cols = terminal_cols;
    state.terminal.sgr.reset();
    state.terminal.cursor.reset();
    state.terminal.shape.reset();
    state.terminal.region.reset();
}

void render_restore(const RenderState& state, const Grid& grid, std::string& out) {
    out += k_colour_reset;
    if (!is_whole_terminal(state.terminal.region)) {
        out += k_whole_region;  // homes the cursor: put it back where the program left it
        if (auto cursor = visible_cursor(grid, state.window, shown_rows(state, grid),
                                         shown_cols(state, grid)))
            append_position(out, cursor->row, cursor->col);
    }
    out += k_default_cursor;
    out += k_show_cursor;
}

}  // namespace platform
