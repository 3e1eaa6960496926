#pragma once
// The answer rules: taking one text item or one integer item from an
// accepted line. Pure functions; the prompts act on the outcome.
//
// A blank is the space character only: the line editor turns Tab into
// spaces, so no other byte stands for one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/messages.h"

namespace services {

enum class AnswerOutcome : std::uint8_t {
    accepted,
    redo,           // leftover text: "Redo from start" without a message
    overflow,       // "Overflow", then redo
    type_mismatch,  // "Type mismatch", then redo
};

// The error shown above "Redo from start" for an outcome, if any.
[[nodiscard]] std::optional<Error> redo_error(AnswerOutcome outcome);

// text is the item when accepted, empty otherwise.
struct TextAnswer {
    AnswerOutcome outcome;
    std::string text;
};

// value is the item when accepted, 0 otherwise.
struct IntegerAnswer {
    AnswerOutcome outcome;
    std::int16_t value;
};

// Leading blanks skipped; a double quote opens a text running to the next
// quote or the line's end, and only blanks may follow it; otherwise the text
// runs to the first comma (a redo) or the end, trailing blanks removed.
[[nodiscard]] TextAnswer take_text_answer(std::string_view line);

// A number in decimal (sign, up to 18 significant digits, one point, an E or
// D exponent, blanks inside skipped) or &H hex, &O or & octal (a 16-bit
// pattern), with one optional suffix % & ! # touching it. A number that
// cannot be held rejects with its message before any leftover is looked at;
// leftovers other than blanks are a redo. A number without digits is 0.
[[nodiscard]] IntegerAnswer take_integer_answer(std::string_view line);

}  // namespace services
