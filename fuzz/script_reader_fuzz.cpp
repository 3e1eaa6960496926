// Any bytes as a fade script, cut into lines at LF as the preview reads a
// file: the reader never crashes; a fault names a line it took and stays;
// the blocks it hands on are the steps 1, 2, ... and then the final block,
// which comes only when the script is accepted and is the script's end; its
// step count is the number of step blocks; and the blocks written out again
// in the script's own format are read back as the same blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fade/script_reader.h"

namespace {

bool same_block(const fade::ScriptBlock& a, const fade::ScriptBlock& b) {
    return a.step == b.step && a.palette.components == b.palette.components &&
           a.wait_text == b.wait_text;
}

// Feeds a block to `reader` as the script writer writes it: sixteen colour
// lines, then the wait line of a step block, with CRLF line ends.
void write_block(fade::ScriptReader& reader, const fade::ScriptBlock& block) {
    for (std::size_t c = 0; c < 16; ++c) {
        std::string line = "set color " + std::to_string(c);
        for (std::int16_t component : block.palette.colour(static_cast<int>(c)))
            line += ' ' + std::to_string(component);
        if (!reader.take_line(line + '\r')) std::abort();
    }
    if (block.step != 0 && !reader.take_line("wait " + block.wait_text + '\r')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::optional<fade::ScriptBlock> read_again;
    fade::ScriptReader again([&](const fade::ScriptBlock& block) {
        read_again = block;
        return std::string();
    });

    std::int64_t step_blocks = 0;
    bool final_block = false;
    fade::ScriptReader reader([&](const fade::ScriptBlock& block) {
        if (final_block || block.wait_text.size() > fade::k_longest_line) std::abort();
        if (block.step == 0)
            final_block = true;
        else if (block.step != ++step_blocks)
            std::abort();
        read_again.reset();
        write_block(again, block);
        if (block.step == 0 && !again.finish()) std::abort();
        if (!read_again || !same_block(*read_again, block)) std::abort();
        return std::string();
    });

    std::int64_t lines = 0;
    bool taken = true;
    for (std::size_t at = 0; taken && at < size; ++lines) {
        std::size_t stop = std::min(text.find('\n', at), size);
        taken = reader.take_line(text.substr(at, stop - at));
        at = stop + 1;
    }
    const bool accepted = taken && reader.finish();

    if (accepted != final_block || reader.step_count() != step_blocks) std::abort();
    // An accepted script is its blocks and nothing else: 17 lines a step, 16 at the end.
    if (accepted && lines != 17 * step_blocks + 16) std::abort();
    if (!accepted) {
        const fade::ScriptFault fault = reader.fault();
        if (fault.what.empty() || fault.line < 0 || fault.line > lines) std::abort();
        if (fault.line == 0 && lines != 0) std::abort();
        if (reader.take_line("set color 0 0 0 0") || reader.finish()) std::abort();
        if (reader.fault().line != fault.line || reader.fault().what != fault.what) std::abort();
    }
    return 0;
}
