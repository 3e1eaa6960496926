#pragma once
// The line editor: one answer typed at the console cursor, edited with the
// keys of the key table, echoed on the screen whenever there is one.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/call_site.h"

namespace services {

constexpr int k_answer_limit = 255;
// Typed characters already waiting are entered together, this many at most.
constexpr int k_batch_limit = 16;

enum class EditMode : std::uint8_t { overwrite, insert };

struct LineEditor {
    std::string line;
    int cursor = 0;  // 0 to the line's length
    EditMode mode = EditMode::overwrite;
    // The echo: what the screen shows of the line, and where the line's first
    // character goes (column width + 1 when the prompt filled its row).
    bool echo = false;
    std::string shown;
    int start_row = 1;
    int start_column = 1;
};

enum class EditStep : std::uint8_t { editing, accepted, broken };

// An empty line in overwrite mode at the console cursor.
LineEditor start_line_editor();

// A key text that goes into the line as it is, not an editing key.
bool is_typed_character(std::string_view key);

// One key text: its action from the key table, then the echo. Ctrl+C
// reports the break; the caller ends the program.
EditStep edit_key(LineEditor& editor, std::string_view key);

// Typed characters entered together and echoed once. When the line would
// grow past the limit the whole batch is refused with one bell; characters
// that land on existing ones in overwrite mode do not grow it.
void enter_characters(LineEditor& editor, std::string_view characters);

// Reads keys until a line is accepted; then ends it with a line break on the
// screen, and writes it to standard output when that is redirected. A break
// ends the program through break_program, the end of redirected input
// through error 62.
std::string read_line(CallSite where);

}  // namespace services
