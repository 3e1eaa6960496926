// The views on terminals of common sizes: every line fits the width, the
// whole view fits the height with a row left for the shell's prompt (so
// nothing it shows scrolls away), and the numbers it shows stay readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fake_mode_io.h"
#include "mode_runs.h"
#include "modes/palette_view.h"
#include "modes/preview.h"

namespace {

using FakeIo = testing_support::FakeModeIo;

struct Size {
    int cols;
    int rows;
};

const std::vector<Size> k_sizes = {{80, 25}, {60, 20}, {40, 15}, {80, 12}};

// The lines the terminal shows: colour sequences taken out.
std::vector<std::string> shown_lines(const std::string& output) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b')
            i = output.find('m', i);
        else if (output[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += output[i];
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::size_t cells(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    for (char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

bool is_number(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Fits the terminal: no line wider, and a row left below the view.
testing::AssertionResult fits(const std::vector<std::string>& lines, Size size) {
    if (static_cast<int>(lines.size()) > size.rows - 1)
        return testing::AssertionFailure() << lines.size() << " lines on " << size.rows << " rows";
    for (const std::string& line : lines)
        if (static_cast<int>(cells(line)) > size.cols)
            return testing::AssertionFailure() << "wider than " << size.cols << ": " << line;
    return testing::AssertionSuccess();
}

// The header's lines, wrapped at words: none ends in a number whose noun
// went to the next line.
testing::AssertionResult wraps_at_words(const std::vector<std::string>& header) {
    for (std::size_t i = 0; i + 1 < header.size(); ++i) {
        std::vector<std::string> last = words(header[i]);
        if (!last.empty() && is_number(last.back()))
            return testing::AssertionFailure() << "a number ends the line: " << header[i];
    }
    return testing::AssertionSuccess();
}

// Bytes 0 to 47 of a palette, or 255 each, so values run to three digits.
std::string palette_bytes(bool beyond_63) {
    std::string bytes;
    for (int i = 0; i < 48; ++i) bytes += static_cast<char>(beyond_63 ? 255 : i);
    return bytes;
}

TEST(ViewFit, PaletteShowsEveryColourAndItsValuesWithinTheTerminal) {
    for (bool beyond_63 : {false, true}) {
        for (Size size : k_sizes) {
            FakeIo io(palette_bytes(beyond_63));
            io.facts = {true, size.cols, size.rows, false};
            ASSERT_EQ(testing_support::run_palette({"VGA.PAL"}, io), 0);
            std::vector<std::string> lines = shown_lines(io.output);
            std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows) +
                                (beyond_63 ? ", values beyond 63" : "");
            EXPECT_TRUE(fits(lines, size)) << where;
            std::string text;
            for (const std::string& line : lines) text += line + "\n";
            EXPECT_NE(text.find("256-colour swatches"), std::string::npos) << where;
            // Each colour's number starts an entry followed by its values as
            // in the file: colour c holds bytes 3c to 3c+2.
            for (int c = 0; c < 16; ++c) {
                bool found = false;
                for (const std::string& line : lines) {
                    std::vector<std::string> w = words(line);
                    for (std::size_t i = 0; i + 3 < w.size() && !found; ++i) {
                        if (w[i] != std::to_string(c)) continue;
                        std::size_t at = i + 1;
                        if (!is_number(w[at])) ++at;  // the swatch, shown as blanks, is no word
                        int first = beyond_63 ? 255 : 3 * c;
                        found = at + 2 < w.size() && w[at] == std::to_string(first) &&
                                w[at + 1] == std::to_string(beyond_63 ? 255 : first + 1) &&
                                w[at + 2] == std::to_string(beyond_63 ? 255 : first + 2);
                    }
                }
                EXPECT_TRUE(found) << where << ": colour " << c << " and its values\n" << text;
            }
            if (beyond_63) {
                EXPECT_NE(text.find("outside 0-63"), std::string::npos) << where;
            }
        }
    }
}

TEST(ViewFit, PaletteHeaderWrapsAtAWord) {
    FakeIo io(std::string(10, '\x01'));
    io.facts = {true, 40, 15, false};
    ASSERT_EQ(testing_support::run_palette({"SUNSET.PAL"}, io), 0);
    std::vector<std::string> lines = shown_lines(io.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SUNSET.PAL: 48-byte palette file,");
    EXPECT_EQ(lines[1], "10 bytes, the rest 0, shown as");
    EXPECT_EQ(lines[2], "256-colour swatches");
}

// A script of n steps, each with its wait line.
std::string script(int steps) {
    std::string text;
    auto block = [&](int value) {
        for (int c = 0; c < 16; ++c)
            text += "set color " + std::to_string(c) + " " + std::to_string(c) + " " +
                    std::to_string(value) + " 0\r\n";
    };
    for (int step = 1; step <= steps; ++step) {
        block(step % 64);
        text += "wait 5\r\n";
    }
    block(63);
    return text;
}

TEST(ViewFit, PreviewShowsTheRowsItPromisesWithinTheTerminal) {
    for (Size size : k_sizes) {
        FakeIo io(script(40));
        io.facts = {true, size.cols, size.rows, false};
        ASSERT_EQ(testing_support::run_preview({"FADE.TXT"}, io), 0);
        std::vector<std::string> lines = shown_lines(io.output);
        std::string where = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        EXPECT_TRUE(fits(lines, size)) << where;
        // The header, up to the colour numbers' line; the rows it promises follow.
        auto numbers = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return words(line).size() > 1 && words(line)[0] == "step";
        });
        ASSERT_NE(numbers, lines.end()) << where;
        std::vector<std::string> header(lines.begin(), numbers);
        EXPECT_TRUE(wraps_at_words(header)) << where;
        std::string said;
        for (const std::string& line : header) said += line + " ";
        std::vector<std::string> w = words(said);
        auto rows = std::find(w.begin(), w.end(), "rows");
        ASSERT_NE(rows, w.end()) << where << ": " << said;
        int promised = std::stoi(*(rows - 1));
        int step_rows = static_cast<int>(std::count_if(numbers + 1, lines.end(), [](auto& line) {
            std::vector<std::string> row = words(line);
            return !row.empty() && is_number(row[0]);
        }));
        EXPECT_EQ(step_rows, promised) << where;
        EXPECT_TRUE(std::any_of(numbers + 1, lines.end(), [](auto& line) {
            return line.starts_with("final");
        })) << where;
        // The colour numbers stand apart: each a colour of its own.
        std::vector<std::string> labels = words(*numbers);
        for (std::size_t i = 1; i < labels.size(); ++i)
            if (labels[i] != "wait" && labels[i] != "wa\u2026") {
                EXPECT_LE(std::stoi(labels[i]), 15) << where << ": " << *numbers;
            }
    }
}

}  // namespace
