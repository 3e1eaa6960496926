#pragma once
// The console's screen and keys as the line editor alone needs them: the
// screen writer itself, the cursor and the next key event as the host gives it.
#include "platform/grid.h"
#include "platform/host.h"

namespace services {

// The screen writer itself, for the line editor: its echo shows on the
// screen whenever there is one, even while standard output is redirected.
// Both writers return how many rows the text area scrolled, so the editor
// can follow the start of its answer up the screen.
bool has_screen();
int write_screen_characters(std::string_view text);
int write_screen_line_break();
// Puts the console cursor at a place of the text area (column width + 1 is
// wrap pending) and the visible cursor there, in the given shape.
void move_cursor(int row, int column,
                 platform::CursorShape shape = platform::CursorShape::underline);
// The next key event as the host gives it; the line editor treats Ctrl+Break
// and the end of input its own way. On the terminal it never waits.
platform::Key read_key_event();

}  // namespace services
