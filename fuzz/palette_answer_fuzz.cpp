// Any bytes from a terminal after the colour question, fed whole and fed in
// pieces split where the input says: the reader never crashes, and both
// give the same colours, the same DA1 replies and the same other bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal_palette.h"

namespace {

struct Read {
    platform::ReportedPalette colours;
    int da1_replies;
    std::string other;
};

Read read(std::string_view bytes, std::string_view splits) {
    platform::PaletteAnswerReader reader;
    std::string other;
    std::size_t split = 0;
    while (!bytes.empty()) {
        std::size_t length = bytes.size();
        if (split < splits.size())
            length = std::min<std::size_t>(bytes.size(),
                                           1 + static_cast<unsigned char>(splits[split++]) % 64);
        reader.feed(bytes.substr(0, length));
        other += reader.take_other();
        bytes.remove_prefix(length);
    }
    reader.settle();
    other += reader.take_other();
    return {reader.colours(), reader.da1_replies(), other};
}

}  // namespace

// The first byte says how many of the next bytes give the pieces' lengths.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t split_count = std::min<std::size_t>(data[0], size - 1);
    const std::string_view splits(reinterpret_cast<const char*>(data + 1), split_count);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + split_count),
                                 size - 1 - split_count);
    const Read whole = read(bytes, {});
    const Read pieces = read(bytes, splits);
    if (whole.colours != pieces.colours || whole.da1_replies != pieces.da1_replies ||
        whole.other != pieces.other)
        std::abort();
    return 0;
}
