#pragma once
// The whole run: the start screen, the dialogue, the palettes and the script.
#include <cstdint>
#include <string>

namespace fade {

// What the dialogue collects, once per run.
struct FadeSettings {
    std::string source_name;
    std::int16_t target_is_white = 0;
    std::string target_name;  // stays empty for a white target
    std::int16_t step_count = 0;
    std::string wait_text;
    std::string output_name;
};

// The program's entry; every way out of it ends the program.
[[noreturn]] void run_main_sequence();

}  // namespace fade
