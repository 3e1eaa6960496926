#pragma once
// What every mode says of a command line it cannot take: one status, and one
// wording for an argument no mode knows.
#include <string>
#include <string_view>

namespace fade {

inline constexpr int k_usage_status = 2;

// "unknown argument 'X' (try 'tarnvel --help')", for after the program's prefix.
std::string unknown_argument(std::string_view argument);

}  // namespace fade
