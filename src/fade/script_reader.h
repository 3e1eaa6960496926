#pragma once
// The reader of fade scripts: it checks a script line by line, as the player
// would take it, and hands on each block once it is whole; and the one read
// of a script from the road that every mode that reads a script takes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fade/palette.h"
#include "fade/shown_file.h"
#include "services/file_road.h"

namespace fade {

// One block of a script: a step block with its wait text, or the final block.
struct ScriptBlock {
    std::int64_t step = 0;  // 1, 2, ... for the step blocks; 0 for the final block
    Palette palette;        // the colours the block sets, on the 0-63 scale
    std::string wait_text;
};

struct ScriptFault {
    std::int64_t line = 0;  // from 1; 0 when the fault is the file as a whole
    std::string what;
};

// A wait line with the longest wait text a script can carry.
inline constexpr std::size_t k_longest_line = 5 + 32767;

// The most blocks a script tarnvel writes has: 32,767 steps and the final
// block.
inline constexpr std::int64_t k_most_blocks = 32768;

// What a mode makes of a whole block: empty when it takes it, else what is
// wrong with it, a fault of the block's last line.
using BlockTaker = std::function<std::string(const ScriptBlock&)>;

// Checks a script line by line and hands on each block once it is whole.
class ScriptReader {
  public:
    explicit ScriptReader(BlockTaker on_block);
    // A line as read with its LF removed; a CR before the LF is part of the
    // line end. False on a fault, after which no more lines are taken.
    bool take_line(std::string_view line);
    // The script has ended: its final block must be whole.
    bool finish();
    const ScriptFault& fault() const { return fault_; }
    std::int64_t step_count() const { return steps_; }

  private:
    bool take_colour_line(std::string_view fields);
    // The numbers of a colour line of any spelling, or the fault named.
    bool colour_fields(std::string_view fields, std::array<int, 4>& values);
    bool take_wait_line(std::string_view text);
    bool fail(std::string what);

    BlockTaker on_block_;
    ScriptBlock block_;
    int colours_in_block_ = 0;
    std::int64_t line_ = 0;
    std::int64_t steps_ = 0;
    bool failed_ = false;
    ScriptFault fault_;
};

// One pass over a script opened on the road (`name` as the user gave it),
// line by line through the reader, to its end or until `stop` says so after
// a line. Every mode's limit: more than k_most_blocks blocks, or more bytes
// than the longest script tarnvel writes, is "longer than any fade script",
// so a pipe that never ends is refused before it fills memory. Success, or
// the fault: the road's for the file, 65 for what the script holds.
Outcome read_script(services::FileRoad& file, std::string_view name, ScriptReader& reader,
                    const std::function<bool()>& stop = {});

// A piece of a line for a message: printable ASCII as it is, the rest as
// \xHH, in quotes, so a stray control byte cannot reach the terminal.
std::string quoted(std::string_view text);

}  // namespace fade
