#include "services/line_editor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/control_keys.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "services/console.h"
#include "services/console_screen.h"
#include "services/error_subject.h"
#include "services/program_end.h"

namespace services {

namespace {

using platform::ScanCode;

constexpr int k_tab_stop = 8;

int length(const LineEditor& line) {
    return static_cast<int>(line.line.size());
}

bool is_word_character(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// How many of `count` characters entered at the cursor keep the line within
// the limit.
int room_for(const LineEditor& line, int count) {
    int room = line.mode == EditMode::insert ? k_answer_limit - length(line)
                                             : k_answer_limit - line.cursor;
    return std::clamp(room, 0, count);
}

void put(LineEditor& line, std::string_view characters) {
    auto at = static_cast<std::size_t>(line.cursor);
    if (line.mode == EditMode::insert)
        line.line.insert(at, characters);
    else
        line.line.replace(at, std::min(characters.size(), line.line.size() - at), characters);
    line.cursor += static_cast<int>(characters.size());
}

// The key actions.

Edit accept(LineEditor& line) {
    line.cursor = length(line);
    return Edit::accepted;
}

Edit break_off(LineEditor& line) {
    line.cursor = length(line);
    return Edit::broken;
}

Edit delete_left(LineEditor& line) {
    if (line.line.empty()) return Edit::changed;
    // At position 0 there is nothing to the left: the character under the
    // cursor goes instead.
    if (line.cursor > 0) --line.cursor;
    line.line.erase(static_cast<std::size_t>(line.cursor), 1);
    return Edit::changed;
}

Edit delete_under(LineEditor& line) {
    if (line.cursor < length(line)) line.line.erase(static_cast<std::size_t>(line.cursor), 1);
    return Edit::changed;
}

Edit move_left(LineEditor& line) {
    if (line.cursor > 0) --line.cursor;
    return Edit::changed;
}

// At the end of the line Right enters a blank, as if typed.
Edit move_right(LineEditor& line) {
    if (line.cursor == length(line)) return enter_characters(line, " ");
    ++line.cursor;
    return Edit::changed;
}

Edit move_home(LineEditor& line) {
    line.cursor = 0;
    return Edit::changed;
}

Edit move_end(LineEditor& line) {
    line.cursor = length(line);
    return Edit::changed;
}

Edit word_left(LineEditor& line) {
    auto at = [&] { return line.line[static_cast<std::size_t>(line.cursor - 1)]; };
    while (line.cursor > 0 && !is_word_character(at())) --line.cursor;
    while (line.cursor > 0 && is_word_character(at())) --line.cursor;
    return Edit::changed;
}

Edit word_right(LineEditor& line) {
    auto at = [&] { return line.line[static_cast<std::size_t>(line.cursor)]; };
    while (line.cursor < length(line) && is_word_character(at())) ++line.cursor;
    while (line.cursor < length(line) && !is_word_character(at())) ++line.cursor;
    return Edit::changed;
}

Edit delete_to_end(LineEditor& line) {
    line.line.resize(static_cast<std::size_t>(line.cursor));
    return Edit::changed;
}

Edit clear_line(LineEditor& line) {
    line.line.clear();
    line.cursor = 0;
    return Edit::changed;
}

// Tab enters the blanks up to the next stop, as if typed. The stops count
// from the answer's first character, not the screen edge.
Edit tab(LineEditor& line) {
    int blanks = k_tab_stop - line.cursor % k_tab_stop;
    return enter_characters(line, std::string(static_cast<std::size_t>(blanks), ' '));
}

Edit switch_mode(LineEditor& line) {
    line.mode = line.mode == EditMode::insert ? EditMode::overwrite : EditMode::insert;
    return Edit::changed;
}

Edit nothing(LineEditor&) {
    return Edit::changed;
}

Edit bell_only(LineEditor&) {
    return Edit::refused;
}

enum class KeyKind : std::uint8_t { control, extended };

// A control character or an extended key's scan code, or a block of them.
struct KeyBinding {
    KeyKind kind;
    int first_code;
    int last_code;
    Edit (*action)(LineEditor&);
    bool ends_insert;
};

constexpr KeyBinding control(int code, Edit (*action)(LineEditor&), bool ends_insert) {
    return {KeyKind::control, code, code, action, ends_insert};
}

constexpr KeyBinding extended(ScanCode first, ScanCode last, Edit (*action)(LineEditor&),
                              bool ends_insert) {
    return {KeyKind::extended, static_cast<int>(first), static_cast<int>(last), action,
            ends_insert};
}

constexpr KeyBinding extended(ScanCode code, Edit (*action)(LineEditor&), bool ends_insert) {
    return extended(code, code, action, ends_insert);
}

constexpr bool ends = true;
constexpr bool keeps = false;

constexpr std::array key_table{
    control(13, accept, ends),       // Enter, Ctrl+M
    control(8, delete_left, keeps),  // Backspace, Ctrl+H
    extended(ScanCode::del, delete_under, keeps),
    extended(ScanCode::left, move_left, ends),
    control(29, move_left, ends),  // Ctrl+]
    extended(ScanCode::right, move_right, ends),
    control(28, move_right, ends),  // Ctrl+\ (backslash)
    extended(ScanCode::home, move_home, ends),
    control(11, move_home, ends),  // Ctrl+K
    extended(ScanCode::end, move_end, ends),
    control(14, move_end, ends),  // Ctrl+N
    extended(ScanCode::ctrl_left, word_left, ends),
    control(2, word_left, ends),  // Ctrl+B
    extended(ScanCode::ctrl_right, word_right, ends),
    control(6, word_right, ends),  // Ctrl+F
    extended(ScanCode::ctrl_end, delete_to_end, ends),
    control(5, delete_to_end, ends),  // Ctrl+E
    control(27, clear_line, ends),    // Esc
    control(21, clear_line, ends),    // Ctrl+U
    control(9, tab, keeps),           // Tab, Ctrl+I
    extended(ScanCode::insert, switch_mode, keeps),
    control(18, switch_mode, keeps),  // Ctrl+R
    control(3, break_off, ends),      // Ctrl+C; Ctrl+Break arrives as it
    control(10, nothing, ends),       // Ctrl+J
    control(20, nothing, keeps),      // Ctrl+T
    extended(ScanCode::up, bell_only, keeps),
    control(30, bell_only, keeps),  // Ctrl+^
    extended(ScanCode::down, bell_only, keeps),
    control(31, bell_only, keeps),  // Ctrl+_
    extended(ScanCode::ctrl_home, bell_only, keeps),
    control(12, bell_only, keeps),  // Ctrl+L
    control(7, bell_only, keeps),   // Ctrl+G
    extended(ScanCode::page_up, bell_only, keeps),
    extended(ScanCode::page_down, bell_only, keeps),
    extended(ScanCode::ctrl_page_up, bell_only, keeps),
    extended(ScanCode::ctrl_page_down, bell_only, keeps),
    extended(ScanCode::shift_tab, bell_only, keeps),
    extended(ScanCode::ctrl_print_screen, bell_only, keeps),
    extended(ScanCode::alt_q, ScanCode::alt_p, bell_only, keeps),
    extended(ScanCode::alt_a, ScanCode::alt_l, bell_only, keeps),
    extended(ScanCode::alt_z, ScanCode::alt_m, bell_only, keeps),
    extended(ScanCode::alt_1, ScanCode::alt_equals, bell_only, keeps),
    // Shift, Ctrl and Alt with F1 to F10, one block after the other.
    extended(ScanCode::shift_f1, ScanCode::alt_f10, bell_only, keeps),
    extended(ScanCode::shift_f11, ScanCode::alt_f12, bell_only, keeps),
    extended(ScanCode::f1, ScanCode::f10, nothing, keeps),
    extended(ScanCode::f11, ScanCode::f12, nothing, keeps),
};

const KeyBinding* find_binding(std::string_view key) {
    KeyKind kind = KeyKind::control;
    int code = 0;
    if (std::optional<ScanCode> scan_code = platform::scan_code_of(key)) {
        kind = KeyKind::extended;
        code = static_cast<int>(*scan_code);
    } else if (key.size() == 1) {
        code = static_cast<std::uint8_t>(key[0]);
    } else {
        return nullptr;
    }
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

ScreenPlace cell_of(const LineEcho& echo, int position) {
    int width = console().width;
    int offset = echo.start_column - 1 + position;
    return {echo.start_row + offset / width, offset % width + 1};
}

// On the character at `position` of a line of `count` characters, or where
// the screen writer stands after the line's last one.
ScreenPlace place_of(const LineEcho& echo, int position, int count) {
    if (position < count) return cell_of(echo, position);
    if (position == 0) return {echo.start_row, echo.start_column};
    ScreenPlace last = cell_of(echo, position - 1);
    return {last.row, last.column + 1};
}

platform::CursorShape shape_of(EditMode mode) {
    return mode == EditMode::insert ? platform::CursorShape::block
                                    : platform::CursorShape::underline;
}

void ring_bell() {
    platform::host().bell();
}

// Typed characters already waiting, gathered behind the first one. The key
// that ends the batch, if any, is handed back to be handled next.
Edit enter_batch(LineEditor& line, std::string batch, std::optional<platform::Key>& next) {
    while (batch.size() < static_cast<std::size_t>(k_batch_limit) &&
           platform::host().key_waiting()) {
        platform::Key key = read_key_event();
        if (key.event != platform::KeyEvent::key || !is_typed_character(key.text)) {
            next = std::move(key);
            break;
        }
        batch += key.text;
    }
    return enter_characters(line, batch);
}

void finish_line(const LineEditor& line, const LineEcho& echo, CallSite where) {
    if (!console().output_redirected) {
        write_line_break(where);
        return;
    }
    write_characters(line.line, where);
    write_line_break(where);
    if (echo.on) write_screen_line_break();
}

}  // namespace

bool is_typed_character(std::string_view key) {
    return key.size() == 1 && key[0] != '\0' && find_binding(key) == nullptr;
}

Edit apply_key(LineEditor& line, std::string_view key) {
    if (is_typed_character(key)) return enter_characters(line, key);
    // A NUL alone (from redirected input) and unlisted extended keys do nothing.
    const KeyBinding* binding = find_binding(key);
    if (binding == nullptr) return Edit::changed;
    if (binding->ends_insert) line.mode = EditMode::overwrite;
    return binding->action(line);
}

Edit enter_characters(LineEditor& line, std::string_view characters) {
    int count = static_cast<int>(characters.size());
    int room = room_for(line, count);
    put(line, characters.substr(0, static_cast<std::size_t>(room)));
    return room < count ? Edit::refused : Edit::changed;
}

LineEcho start_echo() {
    LineEcho echo;
    echo.on = has_screen();
    echo.start_row = console().cursor_row;
    echo.start_column = console().cursor_column;
    if (echo.on) move_cursor(echo.start_row, echo.start_column, shape_of(EditMode::overwrite));
    return echo;
}

// Follows a scroll of the text area, so the answer's start stays in place.
void echo_line(LineEcho& echo, const LineEditor& line) {
    if (!echo.on) return;
    const std::string& shown = echo.shown;
    const std::string& text = line.line;
    std::size_t common = std::min(shown.size(), text.size());
    std::size_t first = 0;
    while (first < common && shown[first] == text[first]) ++first;
    if (first < std::max(shown.size(), text.size())) {
        ScreenPlace from = place_of(echo, static_cast<int>(first), static_cast<int>(shown.size()));
        move_cursor(from.row, from.column, shape_of(line.mode));
        echo.start_row -= write_screen_characters(std::string_view(text).substr(first));
        if (shown.size() > text.size())
            echo.start_row -= write_screen_characters(std::string(shown.size() - text.size(), ' '));
        echo.shown = text;
    }
    ScreenPlace at = place_of(echo, line.cursor, length(line));
    move_cursor(at.row, at.column, shape_of(line.mode));
}

std::string read_line(CallSite where) {
    LineEditor line;
    LineEcho echo = start_echo();
    // Redirected bytes are handled one by one; only the keyboard batches.
    bool batching = !console().input_redirected;
    std::optional<platform::Key> held;
    for (;;) {
        platform::Key key = held ? std::move(*held) : read_key_event();
        held.reset();
        Edit edit = Edit::changed;
        switch (key.event) {
            case platform::KeyEvent::none:
                wait_for_key();
                continue;
            case platform::KeyEvent::ctrl_break:
                edit = apply_key(line, base::k_ctrl_c_key);
                break;
            case platform::KeyEvent::end_of_input:
                // Past the echo, so the report does not land on the answer.
                line.cursor = length(line);
                echo_line(echo, line);
                note_input_ran_out();
                raise_error(Error::input_past_end, where);
            case platform::KeyEvent::key:
                edit = batching && is_typed_character(key.text)
                           ? enter_batch(line, std::move(key.text), held)
                           : apply_key(line, key.text);
                break;
        }
        if (edit == Edit::refused) ring_bell();
        echo_line(echo, line);
        if (edit == Edit::broken) break_program(where);
        if (edit == Edit::accepted) {
            finish_line(line, echo, where);
            return line.line;
        }
    }
}

}  // namespace services
