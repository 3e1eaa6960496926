#pragma once
// The answer rules: taking one text item or one integer item from an
// accepted line. Pure functions; the prompts act on the outcome.
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

enum class AnswerOutcome : std::uint8_t {
    accepted,
    redo,           // leftover text: "Redo from start" without a message
    overflow,       // "Overflow", then redo
    type_mismatch,  // "Type mismatch", then redo
};

struct TextAnswer {
    AnswerOutcome outcome;
    std::string text;
};

struct IntegerAnswer {
    AnswerOutcome outcome;
    std::int16_t value;
};

TextAnswer take_text_answer(std::string_view line);
IntegerAnswer take_integer_answer(std::string_view line);

}  // namespace services
