#pragma once
// Every allocation of a program that links this is counted, so a test or a
// benchmark can tell a step that allocates from one that does not.
#include <cstddef>

namespace support {

std::size_t allocation_count();

}  // namespace support
