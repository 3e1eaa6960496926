#pragma once
// The whole run: the start screen, the dialogue, the palettes and the script.
#include <cstdint>
#include <string>

namespace fade {

struct FadeSettings {
    std::string source_name;
    std::int16_t target_is_white = 0;
    std::string target_name;
    std::int16_t step_count = 0;
    std::string wait_text;
    std::string output_name;
};

[[noreturn]] void run_main_sequence();

}  // namespace fade
