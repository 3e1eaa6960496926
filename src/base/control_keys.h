#pragma once
// The control keys the program takes, as the key decoder gives them: each
// the one byte the terminal sends for it in raw mode.
#include <string_view>

namespace base {

inline constexpr std::string_view k_esc_key = "\x1b";
inline constexpr std::string_view k_ctrl_c_key = "\x03";
inline constexpr std::string_view k_ctrl_backslash_key = "\x1c";
inline constexpr std::string_view k_ctrl_z_key = "\x1a";

}  // namespace base
