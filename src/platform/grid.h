#pragma once
// The screen in memory, laid out like PC text video memory: a byte of the
// PC character set and an attribute byte per cell. The services draw here;
// the renderer brings the terminal to match.
#include <cstdint>
#include <vector>

namespace platform {

// The attribute byte: bits 0-3 the foreground colour (0 to 15), bits 4-6 the
// background colour (0 to 7), bit 7 blink.
constexpr std::uint8_t make_attribute(int foreground, int background, bool blinks) {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                     (blinks ? 0x80 : 0));
}
constexpr int foreground(std::uint8_t attr) {
    return attr & 0x0F;
}
constexpr int background(std::uint8_t attr) {
    return (attr >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attr) {
    return (attr & 0x80) != 0;
}

// Light grey on black, as the PC starts.
constexpr std::uint8_t k_default_attribute = make_attribute(7, 0, false);

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = k_default_attribute;
    bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t { underline, block };

// A block of rows moved up by one, recorded so the renderer can let the
// terminal's own scroll region do the work instead of repainting.
struct ScrollUp {
    int first_row;  // 0-based, inclusive
    int last_row;
    std::uint8_t attr;  // of the blank row brought in
};

// A place of the cursor, 0-based.
struct GridPlace {
    int row;
    int col;
};

struct Grid {
    int width = 80;
    int height = 25;
    std::vector<Cell> cells;  // row-major, width * height
    int cursor_row = 0;       // 0-based, where the visible cursor stands
    int cursor_col = 0;
    CursorShape cursor_shape = CursorShape::underline;
    std::vector<ScrollUp> scrolls;  // since the last render, oldest first
    // Set by erase_screen: the whole terminal, outside the grid too, is
    // erased in this attribute's background before the cells are drawn.
    bool erase_pending = false;
    std::uint8_t erase_attr = k_default_attribute;
    // The places at the first column the cursor has taken since the last
    // render, oldest first (a line break's, a wrap's), so a window follows it
    // through a write and not only to where it ended: a message written from
    // the first column is seen.
    std::vector<GridPlace> passed;
};

void reset_grid(Grid& grid, int width, int height);
Cell& cell_at(Grid& grid, int row, int col);
const Cell& cell_at(const Grid& grid, int row, int col);
void blank_rows(Grid& grid, int first_row, int last_row, std::uint8_t attr);
void scroll_up(Grid& grid, int first_row, int last_row, std::uint8_t attr);
void erase_screen(Grid& grid, std::uint8_t attr);  // every cell, and the terminal beyond
// Moves the cursor; a place at the first column is noted among those passed.
void place_cursor(Grid& grid, int row, int col);

}  // namespace platform
