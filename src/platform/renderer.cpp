#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace platform {

namespace {

// PC colour n shown as the terminal's own colour, so the user's theme applies.
constexpr std::array<int, 16> foreground_sgr = {30, 34, 32, 36, 31, 35, 33, 37,
                                                90, 94, 92, 96, 91, 95, 93, 97};
constexpr std::array<int, 8> background_sgr = {40, 44, 42, 46, 41, 45, 43, 47};
constexpr int blink_on_sgr = 5;
constexpr int blink_off_sgr = 25;
constexpr int background_bits = 0x70;

int foreground(int attr) {
    return attr & 0x0F;
}
int background(int attr) {
    return (attr & background_bits) >> 4;
}
bool blinks(int attr) {
    return (attr & 0x80) != 0;
}

bool is_blank(const Cell& cell) {
    return cp437_code_point(cell.ch) == U' ';
}

// A blank shows nothing of its foreground or blink.
bool looks_same(const Cell& a, const Cell& b) {
    if (is_blank(a) && is_blank(b)) return background(a.attr) == background(b.attr);
    return a == b;
}

std::string csi(std::string_view params, char final) {
    std::string sequence = "\x1b[";
    sequence += params;
    sequence += final;
    return sequence;
}

// A count of 1 is the default and goes unsaid.
std::string csi_count(int count, char final) {
    return csi(count == 1 ? std::string() : std::to_string(count), final);
}

std::string cursor_position(int row, int col) {
    std::string params = row > 0 ? std::to_string(row + 1) : std::string();
    if (col > 0) params += ';' + std::to_string(col + 1);
    return csi(params, 'H');
}

std::string sgr(const std::vector<int>& params) {
    std::string list;
    for (int param : params) {
        if (!list.empty()) list += ';';
        list += std::to_string(param);
    }
    return csi(list, 'm');
}

// From a known attribute only the differences need saying, when that is shorter.
std::string sgr_change(int from, int to) {
    std::vector<int> full = {0};
    if (blinks(to)) full.push_back(blink_on_sgr);
    full.push_back(foreground_sgr[static_cast<std::size_t>(foreground(to))]);
    full.push_back(background_sgr[static_cast<std::size_t>(background(to))]);
    std::string best = sgr(full);
    if (from < 0) return best;
    std::vector<int> changes;
    if (blinks(from) != blinks(to)) changes.push_back(blinks(to) ? blink_on_sgr : blink_off_sgr);
    if (foreground(from) != foreground(to))
        changes.push_back(foreground_sgr[static_cast<std::size_t>(foreground(to))]);
    if (background(from) != background(to))
        changes.push_back(background_sgr[static_cast<std::size_t>(background(to))]);
    std::string incremental = sgr(changes);
    return incremental.size() < best.size() ? incremental : best;
}

void keep_shorter(std::string& best, std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
}

struct Region {
    int top;
    int bottom;
};

// The terminal can replay the frame's scrolls when they all move the same
// rows, at least two of them on the terminal, and the part of a wider
// terminal beside the grid (which scrolls too) keeps its background.
std::optional<Region> replayable_region(const RenderState& state, const Grid& grid) {
    int rows = std::min(grid.height, state.terminal_rows);
    if (grid.scrolls.empty() || grid.scrolls.size() > static_cast<std::size_t>(rows))
        return std::nullopt;
    const ScrollUp& first = grid.scrolls.front();
    Region region{first.first_row, std::min(first.last_row, rows - 1)};
    if (region.top >= region.bottom) return std::nullopt;
    bool beside_grid = state.terminal_cols > grid.width;
    int beside = background(state.last_sent.erase_attr);
    for (const ScrollUp& scroll : grid.scrolls) {
        if (scroll.first_row != first.first_row || scroll.last_row != first.last_row)
            return std::nullopt;
        if (beside_grid && background(scroll.attr) != beside) return std::nullopt;
    }
    return region;
}

// Writes into `out` what brings the terminal described by `s` to `grid`,
// keeping `s` true to what the terminal then shows.
class Painter {
  public:
    Painter(RenderState& state, const Grid& grid, std::string& out)
        : s_(state),
          grid_(grid),
          out_(out),
          rows_(std::min(grid.height, state.terminal_rows)),
          cols_(std::min(grid.width, state.terminal_cols)) {}

    void erase_all() {
        if (s_.full_repaint) {
            if (s_.region_top < 0) set_region(0, s_.terminal_rows - 1);
            out_ += "\x1b[?25h";
            s_.full_repaint = false;
        }
        set_background(grid_.erase_attr);
        out_ += "\x1b[2J";
        reset_grid(s_.last_sent, grid_.width, grid_.height);
        blank_rows(s_.last_sent, 0, grid_.height - 1, grid_.erase_attr);
        s_.last_sent.erase_attr = grid_.erase_attr;
    }

    // The rows that end up scrolled are drawn where they stand before the
    // terminal scrolls them into place, so text printed on the last row and
    // then scrolled costs its characters and a line feed.
    void replay_scrolls(Region region) {
        set_region(region.top, region.bottom);
        shift_ = {region.top, region.bottom, static_cast<int>(grid_.scrolls.size())};
        draw_changes();
        shift_ = {};
        for (const ScrollUp& scroll : grid_.scrolls) {
            move_to(region.bottom, 0);
            set_background(scroll.attr);
            out_ += '\n';
            scroll_up(s_.last_sent, region.top, region.bottom, scroll.attr);
        }
        s_.last_sent.scrolls.clear();
    }

    void draw_changes() {
        for (int row = 0; row < rows_; ++row) {
            if (scrolled_away(row)) continue;
            for (int col = 0; col < cols_; ++col) {
                if (looks_same(cell_at(s_.last_sent, row, col), wanted(row, col))) continue;
                if (erase_rest_of_row(row, col)) break;
                draw(row, col);
            }
        }
    }

    void place_cursor() {
        if (rows_ <= 0 || cols_ <= 0) return;
        move_to(std::clamp(grid_.cursor_row, 0, rows_ - 1),
                std::clamp(grid_.cursor_col, 0, cols_ - 1));
        int shape = static_cast<int>(grid_.cursor_shape);
        if (shape == s_.shape) return;
        out_ += grid_.cursor_shape == CursorShape::block ? "\x1b[1 q" : "\x1b[3 q";
        s_.shape = shape;
    }

  private:
    // The rows top to bottom are to move up by count: terminal row r is to
    // show grid row r - count, and rows that will leave the top need nothing.
    struct Shift {
        int top = 0;
        int bottom = -1;
        int count = 0;
    };
    bool scrolled_away(int row) const {
        return row >= shift_.top && row <= shift_.bottom && row - shift_.count < shift_.top;
    }
    const Cell& wanted(int row, int col) const {
        bool shifted = row >= shift_.top && row <= shift_.bottom;
        return cell_at(grid_, shifted ? row - shift_.count : row, col);
    }

    bool wrap_pending() const { return s_.term_col == s_.terminal_cols; }
    int region_bottom() const {
        return s_.region_bottom < 0 ? s_.terminal_rows - 1 : s_.region_bottom;
    }

    void set_sgr(int attr) {
        if (attr == s_.sgr_attr) return;
        out_ += sgr_change(s_.sgr_attr, attr);
        s_.sgr_attr = attr;
    }

    // Blanks, erased and scrolled-in cells take only the background.
    void set_background(int attr) {
        if (s_.sgr_attr < 0)
            set_sgr(attr);
        else if (background(s_.sgr_attr) != background(attr))
            set_sgr((s_.sgr_attr & ~background_bits) | (attr & background_bits));
    }

    bool current_sgr_shows(const Cell& cell) const {
        if (s_.sgr_attr < 0) return false;
        return is_blank(cell) ? background(s_.sgr_attr) == background(cell.attr)
                              : s_.sgr_attr == cell.attr;
    }

    void set_region(int top, int bottom) {
        if (top == s_.region_top && bottom == region_bottom()) return;
        bool whole = top == 0 && bottom == s_.terminal_rows - 1;
        out_ += whole ? csi("", 'r')
                      : csi(std::to_string(top + 1) + ';' + std::to_string(bottom + 1), 'r');
        s_.region_top = top;
        s_.region_bottom = whole ? -1 : bottom;
        s_.term_row = 0;  // setting the region homes the cursor
        s_.term_col = 0;
    }

    // Relative moves stop at the scroll region's margins and a line feed
    // scrolls there, so neither may cross one. Line feeds only from column 0,
    // where an output translation to CR LF changes nothing.
    std::optional<std::string> vertical(int from, int to, bool at_column_zero) const {
        if (to > from) {
            if (from <= region_bottom() && to > region_bottom()) return std::nullopt;
            std::string down = csi_count(to - from, 'B');
            if (at_column_zero)
                keep_shorter(down, std::string(static_cast<std::size_t>(to - from), '\n'));
            return down;
        }
        if (to < from) {
            if (from >= s_.region_top && to < s_.region_top) return std::nullopt;
            return csi_count(from - to, 'A');
        }
        return std::string();
    }

    static std::string horizontal(int from, int to) {
        if (to > from) return csi_count(to - from, 'C');
        std::string left(static_cast<std::size_t>(from - to), '\b');
        if (to < from) keep_shorter(left, csi_count(from - to, 'D'));
        return left;
    }

    std::string cheapest_move(int row, int col) const {
        std::string best = cursor_position(row, col);
        if (s_.term_row < 0) return best;
        if (s_.term_col >= 0 && !wrap_pending()) {
            if (auto v = vertical(s_.term_row, row, s_.term_col == 0))
                keep_shorter(best, *v + horizontal(s_.term_col, col));
        }
        if (auto v = vertical(s_.term_row, row, true))
            keep_shorter(best, '\r' + *v + horizontal(0, col));
        if (auto v = vertical(s_.term_row, row, false))
            keep_shorter(best, *v + csi_count(col + 1, 'G'));
        return best;
    }

    // Writing the cells up to `col` again, when the current SGR shows them
    // as they are, can be shorter than a move.
    std::optional<std::string> reprint(int row, int col, std::size_t limit) const {
        if (row != s_.term_row || s_.term_col < 0 || s_.term_col >= col) return std::nullopt;
        std::string text;
        for (int c = s_.term_col; c < col; ++c) {
            const Cell& cell = wanted(row, c);
            if (!current_sgr_shows(cell)) return std::nullopt;
            append_utf8(text, cp437_code_point(cell.ch));
            if (text.size() >= limit) return std::nullopt;
        }
        return text;
    }

    void move_to(int row, int col) {
        if (row == s_.term_row && col == s_.term_col) return;
        std::string move = cheapest_move(row, col);
        if (auto text = reprint(row, col, move.size())) {
            move = std::move(*text);
            for (int c = s_.term_col; c < col; ++c) cell_at(s_.last_sent, row, c) = wanted(row, c);
        }
        out_ += move;
        s_.term_row = row;
        s_.term_col = col;
    }

    void draw(int row, int col) {
        const Cell& cell = wanted(row, col);
        move_to(row, col);
        if (is_blank(cell))
            set_background(cell.attr);
        else
            set_sgr(cell.attr);
        append_utf8(out_, cp437_code_point(cell.ch));
        cell_at(s_.last_sent, row, col) = cell;
        s_.term_col = col + 1;  // terminal_cols: the terminal holds the wrap pending
    }

    // An erase to the end of the line beats four or more blanks; it reaches
    // beside the grid on a wider terminal, so only in the background there.
    bool erase_rest_of_row(int row, int col) {
        const Cell& first = wanted(row, col);
        if (!is_blank(first)) return false;
        if (s_.terminal_cols > cols_ &&
            background(first.attr) != background(s_.last_sent.erase_attr))
            return false;
        int changed = 0;
        for (int c = col; c < cols_; ++c) {
            const Cell& cell = wanted(row, c);
            if (!is_blank(cell) || background(cell.attr) != background(first.attr)) return false;
            if (!looks_same(cell_at(s_.last_sent, row, c), cell)) ++changed;
        }
        constexpr int erase_line_length = 3;
        if (changed <= erase_line_length) return false;
        move_to(row, col);
        set_background(first.attr);
        out_ += csi("", 'K');
        for (int c = col; c < cols_; ++c) cell_at(s_.last_sent, row, c) = wanted(row, c);
        return true;
    }

    RenderState& s_;
    const Grid& grid_;
    std::string& out_;
    int rows_;  // the part of the grid the terminal shows
    int cols_;
    Shift shift_;
};

void paint(RenderState& state, const Grid& grid, std::string& out, std::optional<Region> replay) {
    Painter painter(state, grid, out);
    if (replay) painter.replay_scrolls(*replay);
    painter.draw_changes();
    painter.place_cursor();
}

}  // namespace

void render(RenderState& state, Grid& grid, std::string& out) {
    if (state.full_repaint || grid.erase_pending || state.last_sent.width != grid.width ||
        state.last_sent.height != grid.height)
        Painter(state, grid, out).erase_all();

    // Replaying the scrolls pays when the rows they move need not be drawn
    // again; when it does not, drawing the changes alone is shorter.
    if (auto region = replayable_region(state, grid)) {
        RenderState scrolled = state;
        std::string scrolled_out;
        paint(scrolled, grid, scrolled_out, region);
        RenderState drawn = state;
        std::string drawn_out;
        paint(drawn, grid, drawn_out, std::nullopt);
        bool replay = scrolled_out.size() < drawn_out.size();
        state = std::move(replay ? scrolled : drawn);
        out += replay ? scrolled_out : drawn_out;
    } else {
        paint(state, grid, out, std::nullopt);
    }

    grid.scrolls.clear();
    grid.erase_pending = false;
    state.last_sent = grid;
}

void request_repaint(RenderState& state, int terminal_rows, int terminal_cols) {
    state.full_repaint = true;
    state.terminal_rows = terminal_rows;
    state.terminal_cols = terminal_cols;
    state.sgr_attr = -1;
    state.term_row = -1;
    state.term_col = -1;
    state.shape = -1;
    state.region_top = -1;
    state.region_bottom = -1;
}

void render_restore(const RenderState& state, const Grid& grid, std::string& out) {
    out += "\x1b[0m";
    if (state.region_top != 0 || state.region_bottom != -1) {
        out += "\x1b[r";  // homes the cursor: put it back where the program left it
        int rows = std::min(grid.height, state.terminal_rows);
        int cols = std::min(grid.width, state.terminal_cols);
        if (rows > 0 && cols > 0)
            out += cursor_position(std::clamp(grid.cursor_row, 0, rows - 1),
                                   std::clamp(grid.cursor_col, 0, cols - 1));
    }
    out += "\x1b[0 q\x1b[?25h";
}

}  // namespace platform
