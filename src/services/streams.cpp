/*
 * Builds terminal text in a new string that platform helpers append to, so empty PC bytes give an
 * empty string.
 */
#include "services/streams.h"

#include "platform/colour_sequences.h"
#include "platform/cp437.h"

namespace services {

std::string swatches(std::span<const Rgb> colours, int width, bool gaps, bool direct_colour) {
    std::string out;
    platform::append_swatches(out, colours, width, gaps, direct_colour);
    return out;
}

std::string pc_characters(std::string_view bytes) {
    std::string out;
    // The cast keeps bytes from 0x80 up positive where char is signed.
    for (char c : bytes)
        platform::append_utf8(out, platform::cp437_code_point(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace services
