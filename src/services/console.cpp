#include "services/console.h"

#include <algorithm>
#include <cstddef>

#include "services/console_screen.h"
#include "services/error_subject.h"
#include "services/program_end.h"

namespace services {

namespace {

ConsoleState state;

constexpr int k_highest_colour = 31;

// Colours 16 to 31 are 0 to 15 blinking.
std::uint8_t attribute() {
    // A foreground of 20 becomes colour 4 with the blink flag set, while 15 stays colour 15
    // without it.
    constexpr int blinking = 16;
    return platform::make_attribute(state.foreground % blinking, state.background,
                                    state.foreground >= blinking);
}

// The text area ends above the bottom row, so nothing written ever moves it.
int last_text_row() {
    // With a height of 25 the text rows are 1 to 24, and a break on row 24 scrolls instead of
    // moving down.
    return state.height - 1;
}

// Whether a text must start on a new line: it does not fit in what is left
// of the current one, unless the line is still empty.
bool fit_needs_break(int column, std::size_t length) {
    // At width 80 and column 75 the room is 6, so six characters fit and seven force a break. A
    // redirected column can run past the width, and the clamp to 0 keeps that negative room from
    // turning into a huge unsigned number.
    int room = std::max(0, state.width - column + 1);
    return column != 1 && length > static_cast<std::size_t>(room);
}

// The screen writer: cells, wrapping and scrolling, on the console cursor.

void show_cursor(platform::Grid& grid) {
    // The state counts from 1 and the grid from 0. A pending wrap at width + 1 has no cell of its
    // own, so the cursor is shown on the last column.
    platform::place_cursor(grid, state.cursor_row - 1,
                           std::min(state.cursor_column, state.width) - 1);
}

// The cursor passes the first column of the new line, where a window
// narrower than the screen must follow it.
int screen_line_break(platform::Grid* grid) {
    state.cursor_column = 1;
    int scrolled = 1;
    if (state.cursor_row < last_text_row()) {
        ++state.cursor_row;
        scrolled = 0;
    } else if (grid != nullptr) {
        platform::scroll_up(*grid, 0, last_text_row() - 1, attribute());
    }
    if (grid != nullptr) show_cursor(*grid);
    return scrolled;
}

int screen_characters(platform::Grid* grid, std::string_view text) {
    int scrolled = 0;
    for (char ch : text) {
        // The wrap waits for the next character. Eighty characters at width 80 leave the column at
        // 81 on the same row, so a line break right after them moves down one row and leaves no
        // empty line.
        if (state.cursor_column > state.width) scrolled += screen_line_break(grid);
        if (grid != nullptr)
            platform::cell_at(*grid, state.cursor_row - 1, state.cursor_column - 1) = {
                static_cast<std::uint8_t>(ch), attribute()};
        ++state.cursor_column;
    }
    return scrolled;
}

// The redirected writer: plain bytes and a column count, no wrapping. A
// refused write is raised at the caller's place.

void redirected_bytes(std::string_view bytes, CallSite where) {
    if (platform::host().write_output(bytes)) return;
    // Noted before the raise, so that the error line names standard output and not a file noted
    // earlier.
    note_standard_output_subject();
    raise_error(Error::device_io_error, where);
}

void redirected_characters(std::string_view text, CallSite where) {
    redirected_bytes(text, where);
    state.output_column += static_cast<int>(text.size());
}

void redirected_line_break(CallSite where) {
    redirected_bytes("\r\n", where);
    state.output_column = 1;
}

void output_characters(std::string_view text, CallSite where) {
    if (state.output_redirected)
        redirected_characters(text, where);
    else
        write_screen_characters(text);
}

void output_line_break(CallSite where) {
    if (state.output_redirected)
        redirected_line_break(where);
    else
        write_screen_line_break();
}

}  // namespace

ConsoleState& console() {
    return state;
}

void start_console() {
    platform::Host& host = platform::host();
    // Starts from the defaults, so no colour or column of an earlier run survives; without a
    // screen the size stays 80 by 25.
    state = ConsoleState{};
    state.output_redirected = !host.output_is_terminal();
    state.input_redirected = !host.input_is_terminal();
    if (platform::Grid* grid = host.screen()) {
        state.width = grid->width;
        state.height = grid->height;
        // A cursor left on the bottom row is taken into the text area.
        state.cursor_row = std::clamp(grid->cursor_row + 1, 1, last_text_row());
        state.cursor_column = std::clamp(grid->cursor_col + 1, 1, state.width);
        show_cursor(*grid);
    }
}

void clear_screen() {
    state.cursor_row = 1;
    state.cursor_column = 1;
    if (platform::Grid* grid = platform::host().screen()) {
        platform::erase_screen(*grid, attribute());
        show_cursor(*grid);
    }
}

void set_text_colour(int foreground, CallSite where) {
    // Checked before the store, so a refused colour leaves the old one in force.
    if (foreground < 0 || foreground > k_highest_colour)
        raise_error(Error::illegal_function_call, where);
    state.foreground = foreground;
}

void print_line(std::string_view text, CallSite where) {
    if (state.output_redirected) {
        // A text longer than a whole line also starts on a new line, but here it then runs on
        // unbroken, while the screen writer wraps it.
        if (fit_needs_break(state.output_column, text.size())) redirected_line_break(where);
        redirected_characters(text, where);
        redirected_line_break(where);
        return;
    }
    if (fit_needs_break(state.cursor_column, text.size())) write_screen_line_break();
    write_screen_characters(text);
    write_screen_line_break();
}

std::string poll_key(CallSite where) {
    platform::Key key = read_key_event();
    switch (key.event) {
        case platform::KeyEvent::key:
            return key.text;
        case platform::KeyEvent::end_of_input:
            // There is no break here because this call ends the run; the cases below answer with
            // an empty string.
            end_at_input_end(where);
        case platform::KeyEvent::none:
        case platform::KeyEvent::ctrl_break:
            break;
    }
    return {};
}

void wait_for_key() {
    platform::host().wait_for_input();
}

void write_characters(std::string_view text, CallSite where) {
    output_characters(text, where);
}

void write_line_break(CallSite where) {
    output_line_break(where);
}

bool has_screen() {
    return platform::host().screen() != nullptr;
}

int write_screen_characters(std::string_view text) {
    platform::Grid* grid = platform::host().screen();
    int scrolled = screen_characters(grid, text);
    // The visible cursor is placed once, after the whole text, and not for each character.
    if (grid != nullptr) show_cursor(*grid);
    return scrolled;
}

int write_screen_line_break() {
    platform::Grid* grid = platform::host().screen();
    int scrolled = screen_line_break(grid);
    if (grid != nullptr) show_cursor(*grid);
    return scrolled;
}

void move_cursor(int row, int column, platform::CursorShape shape) {
    // Stored as given, so the caller must pass a row inside the text area and a column from 1 to
    // width + 1.
    state.cursor_row = row;
    state.cursor_column = column;
    if (platform::Grid* grid = platform::host().screen()) {
        grid->cursor_shape = shape;
        show_cursor(*grid);
    }
}

platform::Key read_key_event() {
    // Comes before the read, so a signal that has already arrived ends the run instead of leaving
    // it waiting for input.
    end_on_termination_signal();
    platform::Host& host = platform::host();
    // Redirected input waits inside the read, so what was drawn shows first.
    if (state.input_redirected && host.screen() != nullptr) host.show_screen();
    return host.read_key();
}

}  // namespace services
