#pragma once
// The words a fade script's lines begin with: a colour line is the colour
// keyword and four numbers, a wait line the wait keyword and its text, each
// after one blank. The writer and the reader both spell them from here.
#include <string_view>

namespace fade {

inline constexpr std::string_view k_colour_keyword = "set color";
inline constexpr std::string_view k_wait_keyword = "wait";

}  // namespace fade
