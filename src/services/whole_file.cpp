/*
 * Reads a file from its start into one string, a chunk at a time, until the limit or the end of
 * the file, then frees the file number.
 */
#include "services/whole_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "services/file_access.h"

namespace services {

std::string read_whole_file(std::string_view name, int file_number, std::size_t most,
                            std::size_t most_of_a_device, CallSite where) {
    open_record_file(name, file_number, 1, where);
    if (is_character_device(file_number)) most = std::min(most, most_of_a_device);
    std::string bytes;
    std::array<std::uint8_t, 65536> chunk;
    while (bytes.size() < most) {
        // Asking for no more than what is left keeps the result within the limit: with most at
        // 70000, a full first chunk of 65536 leaves 4464 to ask for.
        const std::size_t got = read_file_bytes(file_number, chunk.data(),
                                                std::min(chunk.size(), most - bytes.size()), where);
        if (got == 0) break;
        bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
    }
    close_file(file_number, where);
    return bytes;
}

}  // namespace services
