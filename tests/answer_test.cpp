/*
 * Checks how typed answers become integers or text, with two tables of answer, expected outcome
 * and expected result, and a sweep over the 256 byte values that can follow a digit. Each table
 * row is passed to the services' function by itself, so rows share no state and their order means
 * nothing. The tables compare the result of refused answers as well, which holds a refusal to a
 * zero or an empty text.
 */
#include "services/answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using services::AnswerOutcome;
using enum services::AnswerOutcome;

// Gives outcomes as words, so that a failed comparison prints "redo" against "overflow" rather
// than raw enum values. A new outcome needs a case here, or it shows as "unknown".
std::string outcome_name(AnswerOutcome outcome) {
    switch (outcome) {
        case accepted:
            return "accepted";
        case redo:
            return "redo";
        case overflow:
            return "overflow";
        case type_mismatch:
            return "type_mismatch";
    }
    return "unknown";
}

std::string zeros(std::size_t count) {
    // The parentheses pick the constructor that repeats a character; braces would take the two
    // arguments as a list of characters.
    return std::string(count, '0');
}

struct IntegerCase {
    std::string answer;
    AnswerOutcome outcome;
    std::int16_t value;
};

// The value is rounded before its range is checked: 32767.5 ties to 32768 and overflows, while
// -32768.5 ties to -32768 and fits. Blanks between decimal digits vanish, so "1E3 4" is 1E34.
// Range and suffix errors win over left-over text: "99999abc" overflows where "12abc" is a redo. A
// 1 in the eighteenth digit lifts 2.5 off its tie and gives 3; in the nineteenth it is dropped and
// the tie goes to 2. &HFFFF is a 16-bit pattern, -1, but with the & suffix it is 65535, which does
// not fit.
const std::vector<IntegerCase> integer_cases = {
    // The answers every user meets.
    {"2.5", accepted, 2},
    {"3.5", accepted, 4},
    {"-2.5", accepted, -2},
    {"32767.4", accepted, 32767},
    {"32767.5", overflow, 0},
    {"-32768", accepted, -32768},
    {"32768", overflow, 0},
    {"1E3", accepted, 1000},
    {"1E9", overflow, 0},
    {"&h7fff", accepted, 32767},
    {"&HFFFF", accepted, -1},
    {"&H10000", overflow, 0},
    {"&17", accepted, 15},
    {"12%", accepted, 12},
    {"12.5%", type_mismatch, 0},
    {"40000%", type_mismatch, 0},
    {"40000", overflow, 0},
    {"1 2 3", accepted, 123},
    {"12 13", accepted, 1213},
    {"5.0%", type_mismatch, 0},
    {".5", accepted, 0},
    {"1.2.3", redo, 0},
    {"&H1 F", redo, 0},
    {"12abc", redo, 0},
    {"99999abc", overflow, 0},
    {"5,6", redo, 0},
    {"1,000", redo, 0},
    {"ten", redo, 0},

    // No digit at all is 0; a word is left over.
    {"", accepted, 0},
    {"   ", accepted, 0},
    {"-", accepted, 0},
    {"+", accepted, 0},
    {".", accepted, 0},
    {"+.", accepted, 0},
    {"abc", redo, 0},
    {"E5", redo, 0},
    {".E5", redo, 0},

    // Signs and blanks.
    {"- 5", accepted, -5},
    {"+ 5", accepted, 5},
    {"  -  5 0  ", accepted, -50},
    {"--5", redo, 0},
    {"+-5", redo, 0},
    {"5-", redo, 0},

    // Ties go to the even neighbour, also after exponent scaling.
    {"1.5", accepted, 2},
    {"4.5", accepted, 4},
    {"-0.5", accepted, 0},
    {"0.6", accepted, 1},
    {"-0.6", accepted, -1},
    {"-32768.4", accepted, -32768},
    {"-32768.5", accepted, -32768},
    {"-32768.6", overflow, 0},
    {"25E-1", accepted, 2},
    {"35D-1", accepted, 4},
    {"15e-1", accepted, 2},
    {"-25E-1", accepted, -2},
    {"5E-1", accepted, 0},
    {"3.2767E4", accepted, 32767},
    {"3.27675E4", overflow, 0},
    {"-3.27685E4", accepted, -32768},

    // Exponents.
    {"1E", accepted, 1},
    {"1E+", accepted, 1},
    {"1e-", accepted, 1},
    {"1d3", accepted, 1000},
    {"1D-3", accepted, 0},
    {"1 E 3", accepted, 1000},
    {"1E 3", accepted, 1000},
    {"1E3 4", overflow, 0},
    {"-1E4", accepted, -10000},
    {"1E4932", overflow, 0},
    {"1E-400", accepted, 0},
    {"-1E-400", accepted, 0},
    {"0E99999", accepted, 0},
    {"1E99999999999999999999", overflow, 0},
    {"1E-99999999999999999999", accepted, 0},

    // Only 18 significant digits count; the rest keep the magnitude alone.
    {"2.50000000000000001", accepted, 3},
    {"2.500000000000000001", accepted, 2},
    {"2.5000000000000000001", accepted, 2},
    {"0.50000000000000001", accepted, 1},
    {"0.5000000000000000001", accepted, 0},
    {"1234567890123456789E-15", accepted, 1235},
    {"1" + zeros(21) + "E-21", accepted, 1},
    {"327665" + zeros(16) + "1E-18", accepted, 32766},
    {"000000000000000000001", accepted, 1},
    {zeros(30) + "32767", accepted, 32767},
    {"0." + zeros(22) + "25E23", accepted, 2},
    {"0." + zeros(100000) + "7E100001", accepted, 7},
    {zeros(100000) + "7", accepted, 7},
    {"1" + zeros(100000), overflow, 0},

    // Suffixes at the edges of their ranges.
    {"-32768%", accepted, -32768},
    {"32767%", accepted, 32767},
    {"32768%", type_mismatch, 0},
    {"-32769%", type_mismatch, 0},
    {"000000000000000000000012%", accepted, 12},
    {"1" + zeros(250) + "%", type_mismatch, 0},
    {"2147483647&", overflow, 0},
    {"2147483648&", type_mismatch, 0},
    {"-2147483648&", overflow, 0},
    {"-2147483649&", type_mismatch, 0},
    {"12&", accepted, 12},
    {"-12&", accepted, -12},
    {"1E3%", type_mismatch, 0},
    {"1E3&", type_mismatch, 0},
    {"1E3!", accepted, 1000},
    {"2.5#", accepted, 2},
    {"%", accepted, 0},
    {".%", type_mismatch, 0},
    {"12 %", redo, 0},
    {"12%%", redo, 0},
    {"12%abc", redo, 0},
    {"12.5%abc", type_mismatch, 0},

    // Too large to be a number at all is "Overflow" before any suffix rule.
    {"1E4000%", type_mismatch, 0},
    {"1.18973149535723176E4932%", type_mismatch, 0},
    {"1.18973149535723177E4932%", overflow, 0},
    {"1E5000!", overflow, 0},
    {"1" + zeros(100000) + "%", overflow, 0},

    // Hex and octal: a 16-bit pattern, no blanks inside.
    {"&H0", accepted, 0},
    {"&H8000", accepted, -32768},
    {"&H7FFF", accepted, 32767},
    {"&hAbC", accepted, 2748},
    {"  &H10  ", accepted, 16},
    {"&H" + zeros(30) + "1", accepted, 1},
    {"&H" + std::string(100000, 'F'), overflow, 0},
    {"&O177777", accepted, -1},
    {"&o17", accepted, 15},
    {"&O200000", overflow, 0},
    {"&177777", accepted, -1},
    {"&", accepted, 0},
    {"&H", accepted, 0},
    {"&O", accepted, 0},
    {"&8", redo, 0},
    {"&O8", redo, 0},
    {"&HG", redo, 0},
    {"& H1", redo, 0},
    {"&H 1", redo, 0},
    {"-&H5", redo, 0},
    {"&H7FFF&", accepted, 32767},
    {"&HFFFF&", overflow, 0},
    {"&H8000&", overflow, 0},
    {"&HFFFF%", accepted, -1},
    {"&HFFFF!", accepted, -1},
    {"&H10000%", overflow, 0},
    {"&H10000abc", overflow, 0},
};

TEST(IntegerAnswer, TableOfAnswers) {
    for (const IntegerCase& c : integer_cases) {
        // Some rows run past 100000 characters, so the trace shows the first 40 and an ellipsis;
        // the whole answer is still what gets tested.
        const std::string shown = c.answer.size() > 40 ? c.answer.substr(0, 40) + "..." : c.answer;
        SCOPED_TRACE("answer: \"" + shown + "\"");
        const services::IntegerAnswer answer = services::take_integer_answer(c.answer);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one run shows
        // every row that disagrees.
        EXPECT_EQ(outcome_name(answer.outcome), outcome_name(c.outcome));
        EXPECT_EQ(answer.value, c.value);
    }
}

// Only digits, the point, the exponent letters, the suffixes and the blank
// may follow a number; every other byte, tab and bytes above 127 included,
// is left over.
TEST(IntegerAnswer, EveryByteAfterANumber) {
    // Each of these may end a number without changing it: "1.", "1E" and "1%" are all 1. Digits
    // are not listed because the test below takes them first.
    const std::string continues = " .EeDd%&!#";
    // The counter is an int because an 8-bit one would wrap before reaching 256 and never end the
    // loop.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        SCOPED_TRACE("byte " + std::to_string(code));
        // Braces make a string of exactly the two characters, a zero byte included; parentheses
        // would take '1' as a repeat count.
        const services::IntegerAnswer answer = services::take_integer_answer(std::string{'1', c});
        if (c >= '0' && c <= '9') {
            EXPECT_EQ(answer.outcome, accepted);
            // A digit extends the number: after 1, the byte '7' makes "17", and 10 + 7 is 17.
            EXPECT_EQ(answer.value, 10 + (c - '0'));
        } else if (continues.find(c) != std::string::npos) {
            EXPECT_EQ(answer.outcome, accepted);
            EXPECT_EQ(answer.value, 1);
        } else {
            EXPECT_EQ(answer.outcome, redo);
        }
    }
}

struct TextCase {
    std::string answer;
    AnswerOutcome outcome;
    std::string text;
};

// Blanks around an answer go, but a tab stays as text. A quote that opens the answer protects
// blanks and commas up to the closing quote, or to the end when there is none, as in the "open,
// shut" row. After a closing quote only blanks may follow, so three quotes in a row are a redo:
// the third is left over. A quote further in, as in A"B", is an ordinary character.
const std::vector<TextCase> text_cases = {
    {"", accepted, ""},
    {"   ", accepted, ""},
    {"\"\"", accepted, ""},
    {"  MY FILE.PAL  ", accepted, "MY FILE.PAL"},
    {"MixedCase.Pal", accepted, "MixedCase.Pal"},
    {"A ", accepted, "A"},
    {"A,B", redo, ""},
    {"A ,", redo, ""},
    {",", redo, ""},
    {"\"A,B\"", accepted, "A,B"},
    {"  \"A\"", accepted, "A"},
    {"\"A\"  ", accepted, "A"},
    {"\"  open, shut", accepted, "  open, shut"},
    {"\"A\"B", redo, ""},
    {"\"A\" B", redo, ""},
    {"\"A\",", redo, ""},
    {"\"\"\"", redo, ""},
    {"A\"B\"", accepted, "A\"B\""},
    {"\tA\t", accepted, "\tA\t"},
    {"\x01\xE4\xFF", accepted, "\x01\xE4\xFF"},
    {std::string(255, 'x'), accepted, std::string(255, 'x')},
};

TEST(TextAnswer, TableOfAnswers) {
    for (const TextCase& c : text_cases) {
        // Shown uncut, unlike the integer rows, as the longest answer here has 255 characters.
        SCOPED_TRACE("answer: \"" + c.answer + "\"");
        const services::TextAnswer answer = services::take_text_answer(c.answer);
        EXPECT_EQ(outcome_name(answer.outcome), outcome_name(c.outcome));
        // Compared for refused rows too: "A,B" must give an empty text, not the "A" before the
        // comma.
        EXPECT_EQ(answer.text, c.text);
    }
}

}  // namespace
