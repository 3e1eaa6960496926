#pragma once
// Palettes in their makers' formats, built by the tests from lists of 8-bit
// colours, and the 48-byte palette file each should read as.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palette_fixtures {

// The PC's sixteen colours, in its order, as 8-bit RRGGBB.
inline constexpr std::string_view k_pc_colours =
    "000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa "
    "555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff";

// A list of RRGGBB colours, one blank between two.
inline std::vector<std::uint32_t> packed_colours(std::string_view list) {
    std::vector<std::uint32_t> colours;
    for (std::size_t at = 0; at < list.size(); at += 7)
        colours.push_back(
            static_cast<std::uint32_t>(std::stoul(std::string(list.substr(at, 6)), nullptr, 16)));
    return colours;
}

// A component of 0-255 on the 0-63 scale, rounded, computed apart from the
// program's own integer rule.
inline std::int16_t six_bit_of(std::uint32_t value) {
    return static_cast<std::int16_t>(std::lround(static_cast<double>(value) * 63 / 255));
}

// The 48 bytes of the palette file of a list; the colours it lacks are 0.
inline std::string palette_file_of(std::string_view list) {
    std::string bytes(48, '\0');
    const std::vector<std::uint32_t> colours = packed_colours(list);
    for (std::size_t c = 0; c < colours.size() && c < 16; ++c)
        for (std::size_t k = 0; k < 3; ++k)
            bytes[3 * c + k] = static_cast<char>(six_bit_of(colours[c] >> (16 - 8 * k) & 255));
    return bytes;
}

inline std::string little_endian(std::uint32_t value, int width) {
    std::string bytes;
    for (int n = 0; n < width; ++n) bytes += static_cast<char>(value >> (8 * n) & 255);
    return bytes;
}

// Each colour of a list as its three bytes and then `after`.
inline std::string rgb_bytes(std::string_view list, std::string_view after = "") {
    std::string bytes;
    for (std::uint32_t colour : packed_colours(list)) {
        for (int shift : {16, 8, 0}) bytes += static_cast<char>(colour >> shift & 255);
        bytes += after;
    }
    return bytes;
}

// A RIFF chunk whose header says `size` bytes, padded to an even length.
inline std::string chunk(std::string_view id, std::string_view body, std::uint32_t size) {
    return std::string(id) + little_endian(size, 4) + std::string(body) +
           (body.size() % 2 ? std::string(1, '\0') : "");
}

inline std::string chunk(std::string_view id, std::string_view body) {
    return chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

inline std::string riff(std::string_view chunks) {
    return "RIFF" + little_endian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "PAL " +
           std::string(chunks);
}

// A data chunk's body: the version, the count, then R, G, B and flags.
inline std::string riff_data(std::string_view list, std::uint32_t count) {
    return std::string("\0\3", 2) + little_endian(count, 2) + rgb_bytes(list, std::string(1, '\0'));
}

// An Adobe table: the listed colours, then grey to fill 256, and the count
// of the longer form when one is given.
inline std::string act(std::string_view list, int count = -1) {
    std::string bytes = rgb_bytes(list);
    bytes.resize(768, '\x11');
    if (count >= 0)
        bytes += std::string{static_cast<char>(count >> 8), static_cast<char>(count & 255), '\xff',
                             '\xff'};
    return bytes;
}

}  // namespace palette_fixtures
