#include "services/answer.h"

namespace services {

// Placeholder until the answer rules land.
TextAnswer take_text_answer(std::string_view line) {
    return {AnswerOutcome::accepted, std::string(line)};
}

IntegerAnswer take_integer_answer(std::string_view line) {
    int value = 0;
    for (char c : line)
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    return {AnswerOutcome::accepted, static_cast<std::int16_t>(value)};
}

}  // namespace services
