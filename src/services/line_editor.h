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

// The line being edited: an empty line in overwrite mode to begin with.
struct LineEditor {
    std::string line;
    int cursor = 0;  // 0 to the line's length
    EditMode mode = EditMode::overwrite;
};

// What a key did. The key actions only edit; read_line rings the bell for a
// refusal and draws the line after every key.
enum class Edit : std::uint8_t {
    changed,   // the key did its work, which may have left the line as it was
    refused,   // the key, or the part of it past the limit, was refused
    accepted,  // Enter: the line is the answer
    broken,    // Ctrl+C or Ctrl+Break: the program ends
};

// A key text that goes into the line as it is, not an editing key.
bool is_typed_character(std::string_view key);

// One key text: its action from the key table, or the typed character.
Edit apply_key(LineEditor& line, std::string_view key);

// Typed characters entered together. Those that would grow the line past the
// limit are refused, all of them at once; so the line ends as typing them one
// by one would leave it. Characters that land on existing ones in overwrite
// mode do not grow it.
Edit enter_characters(LineEditor& line, std::string_view characters);

// What the screen shows of the line, and where the line's first character
// goes (column width + 1 when the prompt filled its row).
struct LineEcho {
    bool on = false;
    std::string shown;
    int start_row = 1;
    int start_column = 1;
};

// The echo of a new line at the console cursor, on whenever there is a screen.
LineEcho start_echo();

// Redraws the line from its first position that differs from what the screen
// shows, blanks what has gone from its end, and puts the cursor in place.
void echo_line(LineEcho& echo, const LineEditor& line);

// Reads keys until a line is accepted; then ends it with a line break on the
// screen, and writes it to standard output when that is redirected. A break
// ends the program through break_program, the end of redirected input
// through error 62.
std::string read_line(CallSite where);

}  // namespace services
