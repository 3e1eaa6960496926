#pragma once
// Computes the bytes that turn the frame last sent to the terminal into the
// current grid: changed cells only, SGR only where the attribute changes,
// recorded scrolls through the terminal's scroll region, cursor moves as
// short as the terminal allows.
#include <string>

#include "platform/grid.h"

namespace platform {

struct RenderState {
    Grid last_sent;            // what the terminal shows now, as far as we know
    bool full_repaint = true;  // start and after a resize: erase and draw all
    int terminal_rows = 25;    // cells outside the terminal are not drawn
    int terminal_cols = 80;
    // Current terminal state as left by the bytes already sent.
    int sgr_attr = -1;  // -1: unknown
    int term_row = -1;  // -1: unknown
    int term_col = -1;  // terminal_cols: wrap pending after the last column
    int shape = -1;     // a CursorShape, -1: unknown
    // The terminal's scroll region, 0-based rows; region_bottom -1: down to
    // the terminal's last row. region_top -1: unknown (after a resize).
    int region_top = 0;
    int region_bottom = -1;
};

// Appends to `out` the bytes that bring the terminal from state.last_sent to
// `grid`, and updates `state`; clears grid.scrolls and grid.erase_pending.
// A blank cell shows only its background, so its foreground and blink are
// not kept on the terminal.
void render(RenderState& state, Grid& grid, std::string& out);

// After a resize: the next render erases the whole terminal and draws the
// grid again, trusting nothing the terminal showed or was set to.
void request_repaint(RenderState& state, int terminal_rows, int terminal_cols);

// The bytes that leave the terminal as a shell expects it: SGR reset, whole
// scroll region, default cursor shape, cursor visible at the grid's cursor.
void render_restore(const RenderState& state, const Grid& grid, std::string& out);

}  // namespace platform
