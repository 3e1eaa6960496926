#pragma once
// The console: a coloured text screen with a cursor, written line by line,
// or plain bytes when standard output is redirected; and the keyboard. What
// the line editor alone needs of it is in services/console_screen.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/call_site.h"

namespace services {

struct ConsoleState {
    int width = 80;
    int height = 25;
    int cursor_row = 1;     // 1-based, inside the text area
    int cursor_column = 1;  // 1 to width + 1; width + 1 is wrap pending
    int foreground = 7;     // 0 to 31; 16 to 31 blink
    int background = 0;
    bool output_redirected = false;
    bool input_redirected = false;
    int output_column = 1;
};

ConsoleState& console();

// Decides the redirection flags and the screen size once, from the host.
void start_console();

void clear_screen();
void set_text_colour(int foreground, CallSite where = {__builtin_FILE(), __builtin_LINE()});
void print_line(std::string_view text, CallSite where = {__builtin_FILE(), __builtin_LINE()});
// The end of redirected input ends the run without a report, charged to the caller.
std::string poll_key(CallSite where = {__builtin_FILE(), __builtin_LINE()});
// Blocks until a key may be waiting (or a signal came); never spins.
void wait_for_key();

// Character output at the cursor (or into redirected output) without a line
// break, and the line break alone: used by the prompts and the error report.
void write_characters(std::string_view text, CallSite where = {__builtin_FILE(), __builtin_LINE()});
void write_line_break(CallSite where = {__builtin_FILE(), __builtin_LINE()});

}  // namespace services
