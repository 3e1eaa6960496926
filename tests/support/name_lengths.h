#pragma once
// Names of a chosen length, for the limit on resolved paths.
#include <cstddef>
#include <string>

namespace testing_support {

// A name of valid short components, exactly length characters long.
inline std::string name_of_length(std::size_t length) {
    std::string name;
    while (length > 12) {
        name += "ABCDEFGH\\";
        length -= 9;
    }
    return name + std::string("ABCDEFGH.XYZ").substr(0, length);
}

}  // namespace testing_support
