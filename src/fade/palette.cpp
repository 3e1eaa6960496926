#include "fade/palette.h"

#include "services/file_access.h"

namespace fade {

Palette load_palette_file(std::string_view name) {
    Palette palette;
    services::open_record_file(name, 1, 1);
    for (std::int16_t n = 1; n <= 48; ++n) {
        std::uint8_t record = 0;
        services::read_record(1, n, &record, 1);
        palette.components[static_cast<std::size_t>(n - 1)] = record;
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
