#pragma once
// What the theme files' parsers are handed and what becomes of what they
// throw: a TOML text bounded and spelt so toml++ can take any of it, a JSON
// document whose number faults keep their line, and the one fault for any
// exception a parser or its tree throws.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "formats/format_reading.h"

namespace fade::format_reading {

// The parts a TOML key or table header may have: toml++ walks its tables by
// recursion, so a key of many thousand parts would overflow the stack. Each
// level of its nesting limit (256 arrays and inline tables) may hold such a
// key, and the deepest of those trees still fits the smallest stack.
inline constexpr std::size_t k_most_key_parts = 16;

// The TOML text as toml++ is given it: each character it would ask about and
// cannot classify (one from outside ASCII outside a string or a comment, or
// after a backslash in a multi-line string) read as U+FFFD, so every line
// and column stands. What toml++ would assert it never sees (a table header
// without a key, a '}' where an array's value begins) and a key of more
// parts than the limit are refused by a throw that parser_fault reads.
std::string toml_text_for_parser(std::string_view text);

// The JSON document, comments allowed. A number too large to hold is a
// colour fault at its line, under the key it is the value of.
nlohmann::json json_document(std::string_view text);

// A binary property list as libplist may be given it: libplist copies an
// object for every reference to it, so a few objects that each refer many
// times to the next would take it years. Refused by the same throw where
// the tree it would build has more than k_most_plist_objects objects or is
// nested deeper than k_most_plist_depth; a list it cannot walk is left for
// libplist to refuse.
inline constexpr std::size_t k_most_plist_objects = 100000;
inline constexpr std::size_t k_most_plist_depth = 32;
void bound_binary_plist(std::string_view bytes);

// Called inside a catch: the fault of the exception in flight, at the line
// of `bytes` that it names, its text cut short where a file gave it.
Fault parser_fault(std::string_view bytes);

}  // namespace fade::format_reading
