#include "platform/renderer.h"

namespace platform {

// Placeholder until the renderer lands.
void render(RenderState& state, Grid& grid, std::string&) {
    state.last_sent = grid;
    grid.scrolls.clear();
    grid.erase_pending = false;
}

void render_restore(const RenderState&, const Grid&, std::string&) {}

}  // namespace platform
