#pragma once
// What the dialogue collects, once per run.
#include <cstdint>
#include <string>

namespace fade {

struct FadeSettings {
    std::string source_name;
    bool target_is_white = false;
    std::string target_name;  // stays empty for a white target
    std::int16_t step_count = 0;
    std::string wait_text;
    std::string output_name;
};

}  // namespace fade
