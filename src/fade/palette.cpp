#include "fade/palette.h"

#include <cstddef>

#include "services/file_access.h"

namespace fade {

Palette load_palette_file(std::string_view name) {
    Palette palette;
    services::open_record_file(name, 1, 1);
    for (std::int32_t record = 1; record <= 48; ++record) {
        std::uint8_t byte = 0;
        services::read_record(1, record, &byte, 1);
        palette.components[static_cast<std::size_t>(record - 1)] = byte;
    }
    services::close_file(1);
    return palette;
}

Palette white_palette() {
    Palette palette;
    palette.components.fill(63);
    return palette;
}

}  // namespace fade
