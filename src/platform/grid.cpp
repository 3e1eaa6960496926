/*
 * Changes the in-memory screen and logs beside its cells what a renderer needs to catch up:
 * scrolls, a pending erase and the cursor's first-column places. Rows and columns are not checked
 * here, so callers keep them inside the grid. reset_grid sizes the cells, so it comes before any
 * drawing.
 */
#include "platform/grid.h"

#include <algorithm>

namespace platform {

// The cursor shape carries over.
void reset_grid(Grid& grid, int width, int height) {
    grid.width = width;
    grid.height = height;
    grid.cells.assign(static_cast<std::size_t>(width * height), Cell{});
    grid.cursor_row = 0;
    grid.cursor_col = 0;
    grid.scrolls.clear();
    grid.passed.clear();
    grid.erase_pending = false;
}

Cell& cell_at(Grid& grid, int row, int col) {
    return grid.cells[static_cast<std::size_t>(row * grid.width + col)];
}

const Cell& cell_at(const Grid& grid, int row, int col) {
    return grid.cells[static_cast<std::size_t>(row * grid.width + col)];
}

void blank_rows(Grid& grid, int first_row, int last_row, std::uint8_t attr) {
    auto first = grid.cells.begin() + first_row * grid.width;
    auto last = grid.cells.begin() + (last_row + 1) * grid.width;
    std::fill(first, last, Cell{' ', attr});
}

void scroll_up(Grid& grid, int first_row, int last_row, std::uint8_t attr) {
    auto first = grid.cells.begin() + first_row * grid.width;
    auto last = grid.cells.begin() + (last_row + 1) * grid.width;
    // Copying forward is sound for this overlap, as the target starts earlier: at width 80, rows 2
    // to 5 move cells 240-479 to 160-399.
    std::move(first + grid.width, last, first);
    blank_rows(grid, last_row, last_row, attr);
    grid.scrolls.push_back({first_row, last_row, attr});
}

void erase_screen(Grid& grid, std::uint8_t attr) {
    blank_rows(grid, 0, grid.height - 1, attr);
    // The erase precedes the drawing of cells, leaving earlier scrolls nothing to move.
    grid.scrolls.clear();
    grid.erase_pending = true;
    grid.erase_attr = attr;
}

namespace {

// A screen no renderer shows notes no more places than this.
constexpr std::size_t k_most_places = 4096;

// Down the first column, the window passes every row between the first and
// the last of a run, so the last stands for the rest.
void note_first_column(Grid& grid, int row) {
    std::vector<GridPlace>& passed = grid.passed;
    const std::size_t count = passed.size();
    // Rows 3, 4, 5 are kept as 3, 5; going up to 1 then starts a new run.
    if (count >= 2 && passed[count - 2].row <= passed[count - 1].row &&
        passed[count - 1].row <= row) {
        passed.back().row = row;
        return;
    }
    // Dropping the older half at once keeps the costly shift rare.
    if (count == k_most_places) passed.erase(passed.begin(), passed.begin() + count / 2);
    passed.push_back({row, 0});
}

}  // namespace

void place_cursor(Grid& grid, int row, int col) {
    if (col == 0) note_first_column(grid, row);
    grid.cursor_row = row;
    grid.cursor_col = col;
}

}  // namespace platform
