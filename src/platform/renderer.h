#pragma once
// Computes the bytes that turn the frame last sent to the terminal into the
// current grid: changed cells only, SGR only where the attribute changes,
// recorded scrolls through the terminal's scroll region, cursor moves as
// short as the terminal allows. A terminal shorter than the text area, or
// narrower than the grid, shows the window of the grid around the cursor;
// the terminal scrolls its rows or shifts them along to follow the window's
// moves, where that costs less than drawing them again.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/grid.h"

namespace platform {

// Where the terminal's cursor stands, 0-based. A column of the terminal's
// width is the wrap held pending after the last column.
struct TerminalCursor {
    int row;
    int col;
};

// The terminal's scroll region, 0-based rows.
struct ScrollRegion {
    int top = 0;
    std::optional<int> bottom;  // none: down to the terminal's last row
};

// The terminal as the bytes already sent left it. A field is empty where
// nothing sent tells: at the start and after a resize.
struct TerminalState {
    Grid last_sent;  // what the terminal shows now, as far as we know
    std::optional<std::uint8_t> sgr;
    std::optional<TerminalCursor> cursor;
    std::optional<CursorShape> shape;
    std::optional<ScrollRegion> region = ScrollRegion{};  // a shell leaves the whole terminal
};

// The part of the grid a terminal smaller than the text area, or narrower
// than the grid, shows, by the grid row and column at its top-left. It
// starts at 0,0 and moves only when the cursor would leave it, by the least
// that brings the cursor back; after a resize it is placed again from where
// it was. At 0,0 where the terminal has room for the text area and the
// grid's width.
struct Window {
    int top = 0;
    int left = 0;
    bool operator==(const Window&) const = default;
};

struct RenderState {
    TerminalState terminal;    // its last_sent holds the window, from its top-left
    Window window;             // the part of the grid the terminal shows
    bool full_repaint = true;  // start and after a resize: erase and draw all
    int terminal_rows = 25;    // cells outside the terminal are not drawn
    int terminal_cols = 80;
    // A frame with scrolls is drawn two ways and the shorter kept; the other
    // is drawn here, kept from frame to frame so it costs no allocation once
    // grown.
    TerminalState trial;
    std::string trial_bytes;
};

// Appends to `out` the bytes that bring the terminal from
// state.terminal.last_sent to `grid`, and updates `state`; clears
// grid.scrolls and grid.erase_pending. A blank cell shows only its
// background, so its foreground and blink are not kept on the terminal.
// Once `out` and `state` have grown to a frame's size, a frame of that size
// allocates nothing.
void render(RenderState& state, Grid& grid, std::string& out);

// After a resize: the next render erases the whole terminal and draws the
// grid again (the window placed for the new size, the cursor in it),
// trusting nothing the terminal showed or was set to.
void request_repaint(RenderState& state, int terminal_rows, int terminal_cols);

// The bytes that leave the terminal as a shell expects it: SGR reset, whole
// scroll region, default cursor shape, cursor visible at the grid's cursor.
void render_restore(const RenderState& state, const Grid& grid, std::string& out);

}  // namespace platform
