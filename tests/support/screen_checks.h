#pragma once
// What the terminal tests ask of a VtermScreen, and the raw bytes written
// out readably when a check fails.
#include <algorithm>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vterm_screen.h"

namespace testing_support {

// A text as a screen row shows it: trailing blanks are not kept.
inline std::string screen_row(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The screen shows these rows from the top and the cursor at this place
// (rows and columns from 0).
inline std::function<bool(const VtermScreen&)> shows(std::vector<std::string> rows, int cursor_row,
                                                     int cursor_col) {
    return [=](const VtermScreen& screen) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (screen.row_text(static_cast<int>(r)) != screen_row(rows[r])) return false;
        return screen.cursor_row() == cursor_row && screen.cursor_col() == cursor_col;
    };
}

// The first cell of a window of `shown` cells onto `size`, along one
// direction, after the cursor went to `cursor`: where it was, moved only
// when the cursor would leave it, by the least that brings it back.
inline int window_follows(int start, int cursor, int shown, int size) {
    if (shown >= size) return 0;
    if (cursor < start)
        start = cursor;
    else if (cursor >= start + shown)
        start = cursor - shown + 1;
    return std::clamp(start, 0, size - shown);
}

// Escape as \e, other control bytes and bytes from 127 as \xNN.
inline std::string printable(std::string_view bytes) {
    std::ostringstream text;
    for (char ch : bytes) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte == 0x1b)
            text << "\\e";
        else if (byte < 32 || byte >= 127)
            text << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte)
                 << std::dec;
        else
            text << ch;
    }
    return text.str();
}

}  // namespace testing_support
