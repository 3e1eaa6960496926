#include "services/line_editor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/host.h"
#include "services/console.h"
#include "services/error_subject.h"
#include "services/program_end.h"

namespace services {

namespace {

constexpr int k_input_past_end = 62;
constexpr int k_tab_stop = 8;
constexpr std::string_view k_ctrl_c = "\x03";

int length(const LineEditor& editor) {
    return static_cast<int>(editor.line.size());
}

void ring_bell() {
    platform::host().bell();
}

bool is_word_character(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

bool fits(const LineEditor& editor, int count) {
    int grown = editor.mode == EditMode::insert ? length(editor) + count
                                                : std::max(length(editor), editor.cursor + count);
    return grown <= k_answer_limit;
}

void put(LineEditor& editor, std::string_view characters) {
    auto at = static_cast<std::size_t>(editor.cursor);
    if (editor.mode == EditMode::insert)
        editor.line.insert(at, characters);
    else
        editor.line.replace(at, std::min(characters.size(), editor.line.size() - at), characters);
    editor.cursor += static_cast<int>(characters.size());
}

// A blank entered as a typed character, by Right at the end and by Tab.
bool type_blank(LineEditor& editor) {
    if (!fits(editor, 1)) {
        ring_bell();
        return false;
    }
    put(editor, " ");
    return true;
}

// The key actions. The line is echoed after each, so they only edit.

EditStep accept(LineEditor& editor) {
    editor.cursor = length(editor);
    return EditStep::accepted;
}

EditStep break_off(LineEditor& editor) {
    editor.cursor = length(editor);
    return EditStep::broken;
}

EditStep delete_left(LineEditor& editor) {
    if (editor.line.empty()) return EditStep::editing;
    // At position 0 there is nothing to the left: the character under the
    // cursor goes instead.
    if (editor.cursor > 0) --editor.cursor;
    editor.line.erase(static_cast<std::size_t>(editor.cursor), 1);
    return EditStep::editing;
}

EditStep delete_under(LineEditor& editor) {
    if (editor.cursor < length(editor))
        editor.line.erase(static_cast<std::size_t>(editor.cursor), 1);
    return EditStep::editing;
}

EditStep move_left(LineEditor& editor) {
    if (editor.cursor > 0) --editor.cursor;
    return EditStep::editing;
}

EditStep move_right(LineEditor& editor) {
    if (editor.cursor < length(editor))
        ++editor.cursor;
    else
        type_blank(editor);
    return EditStep::editing;
}

EditStep move_home(LineEditor& editor) {
    editor.cursor = 0;
    return EditStep::editing;
}

EditStep move_end(LineEditor& editor) {
    editor.cursor = length(editor);
    return EditStep::editing;
}

EditStep word_left(LineEditor& editor) {
    auto at = [&] { return editor.line[static_cast<std::size_t>(editor.cursor - 1)]; };
    while (editor.cursor > 0 && !is_word_character(at())) --editor.cursor;
    while (editor.cursor > 0 && is_word_character(at())) --editor.cursor;
    return EditStep::editing;
}

EditStep word_right(LineEditor& editor) {
    auto at = [&] { return editor.line[static_cast<std::size_t>(editor.cursor)]; };
    while (editor.cursor < length(editor) && is_word_character(at())) ++editor.cursor;
    while (editor.cursor < length(editor) && !is_word_character(at())) ++editor.cursor;
    return EditStep::editing;
}

EditStep delete_to_end(LineEditor& editor) {
    editor.line.resize(static_cast<std::size_t>(editor.cursor));
    return EditStep::editing;
}

EditStep clear_line(LineEditor& editor) {
    editor.line.clear();
    editor.cursor = 0;
    return EditStep::editing;
}

// Tab stops count from the answer's first character, not the screen edge.
EditStep tab(LineEditor& editor) {
    int blanks = k_tab_stop - editor.cursor % k_tab_stop;
    for (int i = 0; i < blanks; ++i)
        if (!type_blank(editor)) break;
    return EditStep::editing;
}

EditStep switch_mode(LineEditor& editor) {
    editor.mode = editor.mode == EditMode::insert ? EditMode::overwrite : EditMode::insert;
    return EditStep::editing;
}

EditStep nothing(LineEditor&) {
    return EditStep::editing;
}

EditStep bell_only(LineEditor&) {
    ring_bell();
    return EditStep::editing;
}

enum class KeyKind : std::uint8_t { control, extended };

// A control character or an extended key's scan code, or a range of them.
struct KeyBinding {
    KeyKind kind;
    int first_code;
    int last_code;
    EditStep (*action)(LineEditor&);
    bool ends_insert;
};

constexpr KeyBinding control(int code, EditStep (*action)(LineEditor&), bool ends_insert) {
    return {KeyKind::control, code, code, action, ends_insert};
}

constexpr KeyBinding extended(int first, int last, EditStep (*action)(LineEditor&),
                              bool ends_insert) {
    return {KeyKind::extended, first, last, action, ends_insert};
}

constexpr bool ends = true;
constexpr bool keeps = false;

constexpr std::array key_table{
    control(13, accept, ends),                // Enter, Ctrl+M
    control(8, delete_left, keeps),           // Backspace, Ctrl+H
    extended(83, 83, delete_under, keeps),    // Del
    extended(75, 75, move_left, ends),        // Left
    control(29, move_left, ends),             // Ctrl+]
    extended(77, 77, move_right, ends),       // Right
    control(28, move_right, ends),            // Ctrl+\ (backslash)
    extended(71, 71, move_home, ends),        // Home
    control(11, move_home, ends),             // Ctrl+K
    extended(79, 79, move_end, ends),         // End
    control(14, move_end, ends),              // Ctrl+N
    extended(115, 115, word_left, ends),      // Ctrl+Left
    control(2, word_left, ends),              // Ctrl+B
    extended(116, 116, word_right, ends),     // Ctrl+Right
    control(6, word_right, ends),             // Ctrl+F
    extended(117, 117, delete_to_end, ends),  // Ctrl+End
    control(5, delete_to_end, ends),          // Ctrl+E
    control(27, clear_line, ends),            // Esc
    control(21, clear_line, ends),            // Ctrl+U
    control(9, tab, keeps),                   // Tab, Ctrl+I
    extended(82, 82, switch_mode, keeps),     // Ins
    control(18, switch_mode, keeps),          // Ctrl+R
    control(3, break_off, ends),              // Ctrl+C; Ctrl+Break arrives as it
    control(10, nothing, ends),               // Ctrl+J
    control(20, nothing, keeps),              // Ctrl+T
    extended(72, 72, bell_only, keeps),       // Up
    control(30, bell_only, keeps),            // Ctrl+^
    extended(80, 80, bell_only, keeps),       // Down
    control(31, bell_only, keeps),            // Ctrl+_
    extended(119, 119, bell_only, keeps),     // Ctrl+Home
    control(12, bell_only, keeps),            // Ctrl+L
    control(7, bell_only, keeps),             // Ctrl+G
    extended(73, 73, bell_only, keeps),       // PgUp
    extended(81, 81, bell_only, keeps),       // PgDn
    extended(132, 132, bell_only, keeps),     // Ctrl+PgUp
    extended(118, 118, bell_only, keeps),     // Ctrl+PgDn
    extended(15, 15, bell_only, keeps),       // Shift+Tab
    extended(114, 114, bell_only, keeps),     // Ctrl+PrtSc
    extended(16, 25, bell_only, keeps),       // Alt+Q to Alt+P
    extended(30, 38, bell_only, keeps),       // Alt+A to Alt+L
    extended(44, 50, bell_only, keeps),       // Alt+Z to Alt+M
    extended(120, 131, bell_only, keeps),     // Alt+1 to Alt+=
    extended(84, 113, bell_only, keeps),      // Shift, Ctrl, Alt with F1 to F10
    extended(135, 140, bell_only, keeps),     // Shift, Ctrl, Alt with F11, F12
    extended(59, 68, nothing, keeps),         // F1 to F10
    extended(133, 134, nothing, keeps),       // F11, F12
};

const KeyBinding* find_binding(std::string_view key) {
    KeyKind kind = KeyKind::control;
    if (key.size() == 2 && key[0] == '\0')
        kind = KeyKind::extended;
    else if (key.size() != 1)
        return nullptr;
    int code = static_cast<std::uint8_t>(key.back());
    auto row = std::find_if(key_table.begin(), key_table.end(), [&](const KeyBinding& b) {
        return b.kind == kind && code >= b.first_code && code <= b.last_code;
    });
    return row == key_table.end() ? nullptr : &*row;
}

// The echo. Line positions map onto the screen from the answer's start,
// wrapping at the right edge like any other output.

struct ScreenPlace {
    int row;
    int column;
};

ScreenPlace cell_of(const LineEditor& editor, int position) {
    int width = console().width;
    int offset = editor.start_column - 1 + position;
    return {editor.start_row + offset / width, offset % width + 1};
}

// On the character at `position` of a line of `count` characters, or where
// the screen writer stands after the line's last one.
ScreenPlace place_of(const LineEditor& editor, int position, int count) {
    if (position < count) return cell_of(editor, position);
    if (position == 0) return {editor.start_row, editor.start_column};
    ScreenPlace last = cell_of(editor, position - 1);
    return {last.row, last.column + 1};
}

platform::CursorShape shape_of(EditMode mode) {
    return mode == EditMode::insert ? platform::CursorShape::block
                                    : platform::CursorShape::underline;
}

// Redraws from the first position that differs from what the screen shows,
// blanks what has gone from the end, and follows a scroll of the text area.
void echo(LineEditor& editor) {
    if (!editor.echo) return;
    const std::string& shown = editor.shown;
    const std::string& line = editor.line;
    std::size_t common = std::min(shown.size(), line.size());
    std::size_t first = 0;
    while (first < common && shown[first] == line[first]) ++first;
    if (first < std::max(shown.size(), line.size())) {
        ScreenPlace from =
            place_of(editor, static_cast<int>(first), static_cast<int>(shown.size()));
        move_cursor(from.row, from.column, shape_of(editor.mode));
        editor.start_row -= write_screen_characters(std::string_view(line).substr(first));
        if (shown.size() > line.size())
            editor.start_row -=
                write_screen_characters(std::string(shown.size() - line.size(), ' '));
        editor.shown = line;
    }
    ScreenPlace at = place_of(editor, editor.cursor, length(editor));
    move_cursor(at.row, at.column, shape_of(editor.mode));
}

// Typed characters already waiting, gathered behind the first one. The key
// that ends the batch, if any, is handed back to be handled next.
std::optional<platform::Key> enter_batch(LineEditor& editor, std::string batch) {
    std::optional<platform::Key> next;
    while (batch.size() < static_cast<std::size_t>(k_batch_limit) &&
           platform::host().key_waiting()) {
        platform::Key key = read_key_event();
        if (key.event != platform::KeyEvent::key || !is_typed_character(key.text)) {
            next = std::move(key);
            break;
        }
        batch += key.text;
    }
    enter_characters(editor, batch);
    return next;
}

void finish_line(const LineEditor& editor, CallSite where) {
    if (!console().output_redirected) {
        write_line_break(where);
        return;
    }
    write_characters(editor.line, where);
    write_line_break(where);
    if (editor.echo) write_screen_line_break();
}

}  // namespace

LineEditor start_line_editor() {
    LineEditor editor;
    editor.echo = has_screen();
    editor.start_row = console().cursor_row;
    editor.start_column = console().cursor_column;
    if (editor.echo) move_cursor(editor.start_row, editor.start_column, shape_of(editor.mode));
    return editor;
}

bool is_typed_character(std::string_view key) {
    return key.size() == 1 && key[0] != '\0' && find_binding(key) == nullptr;
}

EditStep edit_key(LineEditor& editor, std::string_view key) {
    if (is_typed_character(key)) {
        enter_characters(editor, key);
        return EditStep::editing;
    }
    // A NUL alone (from redirected input) and unlisted extended keys do nothing.
    const KeyBinding* binding = find_binding(key);
    if (binding == nullptr) return EditStep::editing;
    if (binding->ends_insert) editor.mode = EditMode::overwrite;
    EditStep step = binding->action(editor);
    echo(editor);
    return step;
}

void enter_characters(LineEditor& editor, std::string_view characters) {
    if (!fits(editor, static_cast<int>(characters.size()))) {
        ring_bell();
        return;
    }
    put(editor, characters);
    echo(editor);
}

std::string read_line(CallSite where) {
    LineEditor editor = start_line_editor();
    // Redirected bytes are handled one by one; only the keyboard batches.
    bool batching = !console().input_redirected;
    std::optional<platform::Key> held;
    for (;;) {
        platform::Key key = held ? std::move(*held) : read_key_event();
        held.reset();
        EditStep step = EditStep::editing;
        switch (key.event) {
            case platform::KeyEvent::none:
                wait_for_key();
                continue;
            case platform::KeyEvent::ctrl_break:
                step = edit_key(editor, k_ctrl_c);
                break;
            case platform::KeyEvent::end_of_input:
                // Past the echo, so the report does not land on the answer.
                editor.cursor = length(editor);
                echo(editor);
                note_input_ran_out();
                raise_error(k_input_past_end, where);
            case platform::KeyEvent::key:
                if (batching && is_typed_character(key.text)) {
                    held = enter_batch(editor, std::move(key.text));
                    continue;
                }
                step = edit_key(editor, key.text);
                break;
        }
        if (step == EditStep::broken) break_program(where);
        if (step == EditStep::accepted) {
            finish_line(editor, where);
            return editor.line;
        }
    }
}

}  // namespace services
