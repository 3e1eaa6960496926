#pragma once
// The message table: numbered errors (category 0x10) and the texts of the
// dialogue, the error report and the ends (category 0x80).
#include <string_view>

namespace services {

constexpr int k_redo_from_start = 0x8000;
constexpr int k_hit_any_key = 0x8007;
constexpr int k_in = 0x8008;
constexpr int k_module = 0x800B;
constexpr int k_at_address = 0x800C;
constexpr int k_break = 0x800D;

// A number below 256 is an error number; a number without a row gives
// "Unprintable error".
std::string_view message_text(int message_number);

}  // namespace services
