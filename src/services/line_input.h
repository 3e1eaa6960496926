#pragma once
// Prompted line input: a prompt, one line typed with the line editor, one
// item taken from it, and "Redo from start" until the answer is acceptable.
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

std::string prompt_text(std::string_view prompt);
std::int16_t prompt_integer(std::string_view prompt);

}  // namespace services
