#pragma once
// Prompted line input: a prompt, one line typed with the line editor, one
// item taken from it, and "Redo from start" until the answer is acceptable.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/answer.h"
#include "services/call_site.h"

namespace services {

std::string prompt_text(std::string_view prompt,
                        CallSite where = {__builtin_FILE(), __builtin_LINE()});
std::int16_t prompt_integer(std::string_view prompt,
                            CallSite where = {__builtin_FILE(), __builtin_LINE()});

// The prompt cycle under any answer rule: asks until `check` accepts a line
// and returns that line. prompt_text and prompt_integer are it with the
// rules of answer.h.
using AnswerCheck = std::function<AnswerOutcome(std::string_view line)>;
std::string prompt_line(std::string_view prompt, const AnswerCheck& check, CallSite where);

}  // namespace services
