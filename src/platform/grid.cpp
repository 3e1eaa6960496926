/*
 * Edits the in-memory screen, whose cells run row after row, and keeps the record the renderer
 * needs to catch up. Scrolling and erasing both clear cells through blank_rows, then leave a
 * scroll entry or a pending erase. Rows and columns must lie inside the grid.
 */
#include "platform/grid.h"

#include <algorithm>

namespace platform {

void reset_grid(Grid& grid, int width, int height) {
    grid.width = width;
    grid.height = height;
    grid.cells.assign(static_cast<std::size_t>(width * height), Cell{});
    grid.cursor_row = 0;
    grid.cursor_col = 0;
    grid.scrolls.clear();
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
    // With width 80 and rows 2 to 5, cells 240 to 479 move to 160 to 399; the ranges overlap,
    // which a forward move allows towards lower cells.
    std::move(first + grid.width, last, first);
    blank_rows(grid, last_row, last_row, attr);
    grid.scrolls.push_back({first_row, last_row, attr});
}

void erase_screen(Grid& grid, std::uint8_t attr) {
    blank_rows(grid, 0, grid.height - 1, attr);
    // Earlier scrolls moved text that is now gone.
    grid.scrolls.clear();
    grid.erase_pending = true;
    grid.erase_attr = attr;
}

void place_cursor(Grid& grid, int row, int col) {
    grid.cursor_row = row;
    grid.cursor_col = col;
}

}  // namespace platform
