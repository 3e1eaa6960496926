/*
 * Measures, cuts and wraps UTF-8 text by one notion of width: a cell for each byte that does not
 * continue a character. Wrapping splits at spaces, cuts each word to the width and fills lines
 * greedily, opening a new one when the next word would not fit.
 */
#include "fade/view_text.h"

#include <algorithm>

namespace fade {

namespace {

bool is_number(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= text.size()) {
        // Without a further space min() turns npos into the end of the text. Two spaces in a row
        // give an empty word between them, and an empty text gives one empty word.
        std::size_t stop = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return words;
}

}  // namespace

std::size_t cells(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string fitted(std::string_view text, std::size_t width) {
    if (cells(text) <= width) return std::string(text);
    if (width == 0) return {};
    std::string out;
    std::size_t taken = 0;
    for (char c : text) {
        bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // Stops where character number `width` starts, which leaves its cell for the ellipsis:
        // "abcdef" cut to 4 gives three letters and the ellipsis.
        if (starts && ++taken == width) break;
        out += c;
    }
    return out + "\u2026";
}

std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines(1);
    auto place = [&](const std::string& word) {
        if (!lines.back().empty() && cells(lines.back()) + 1 + cells(word) > width)
            lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
    };
    std::vector<std::string_view> words = words_of(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = fitted(words[i], width);
        if (is_number(words[i]) && i + 1 < words.size()) {
            // Placed as if it were one word, so no line break can fall between the number and what
            // it counts.
            std::string pair = word + " " + std::string(words[i + 1]);
            if (cells(pair) <= width) {
                place(pair);
                ++i;
                continue;
            }
        }
        place(word);
    }
    return lines;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace fade
