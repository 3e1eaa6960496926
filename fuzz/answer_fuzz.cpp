// Any line of up to 255 bytes: the answer rules never crash, an accepted text
// is a piece of the line as typed, and a plain decimal in range reads as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/answer.h"

namespace {

bool plain_decimal(std::string_view line, long& value) {
    if (line.empty() || line.size() > 5) return false;
    value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 32767;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 255) return -1;
    std::string_view line(reinterpret_cast<const char*>(data), size);

    services::TextAnswer text = services::take_text_answer(line);
    if (text.outcome == services::AnswerOutcome::accepted &&
        line.find(text.text) == std::string_view::npos)
        std::abort();

    services::IntegerAnswer number = services::take_integer_answer(line);
    long expected = 0;
    if (plain_decimal(line, expected) &&
        (number.outcome != services::AnswerOutcome::accepted || number.value != expected))
        std::abort();
    return 0;
}
