#pragma once
// Computes the bytes that turn the frame last sent to the terminal into the
// current grid: changed cells only, SGR only where the attribute changes,
// recorded scrolls through the terminal's scroll region.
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
    int term_col = -1;
    int shape = -1;
    bool scroll_region_set = false;
};

// Appends to `out` the bytes that bring the terminal from state.last_sent to
// `grid`, and updates `state`; clears grid.scrolls and grid.erase_pending.
void render(RenderState& state, Grid& grid, std::string& out);

// The bytes that leave the terminal as a shell expects it: SGR reset, whole
// scroll region, default cursor shape, cursor visible at its last place.
void render_restore(const RenderState& state, const Grid& grid, std::string& out);

}  // namespace platform
