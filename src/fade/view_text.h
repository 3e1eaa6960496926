#pragma once
// Text laid out for a terminal of a given width, for the modes that show a
// file: measured in cells, cut with an ellipsis, and wrapped at blanks; and
// the numbers and blanks of the texts every mode reads and writes.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fade {

// Cells a UTF-8 text takes: one for each character.
std::size_t cells(std::string_view text);
// A UTF-8 text cut to `width` cells, ending in an ellipsis when it was longer.
std::string fitted(std::string_view text, std::size_t width);
// A text broken at blanks into lines of at most `width` cells. A number
// stays on the line of the word after it ("40 steps"), where they fit on one
// line together; a word longer than a line is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width);

// A whole number in decimal, as messages, headers and tables write it; any
// integer type, so a count or a position needs no cast on the way.
template <std::integral Number>
std::string number_text(Number value) {
    return std::to_string(value);
}
// A blank between the words of a line: a space or a tab.
bool is_blank(char c);
// The text without the blanks before and after it.
std::string_view trimmed(std::string_view text);

}  // namespace fade
