#pragma once
// The preview mode: shows a fade script before it is played, one row per
// step with a swatch for each colour, or as a plain table when standard
// output is not a terminal. The file is checked whole before anything is
// drawn, and read a second time for the rows, so memory does not grow with
// the length of the script.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preview_io.h"

namespace fade {

// args: what follows "--preview": the file name and "--all", in either order.
// The exit status: 0; 2 for wrong arguments; 65 for a malformed script; 66
// for a file that cannot be read; 74 when standard output refuses the preview.
int run_preview(const std::vector<std::string>& args);
int run_preview(const std::vector<std::string>& args, platform::PreviewIo& io);

// One block of a script: a step block with its wait text, or the final block.
struct ScriptBlock {
    std::int64_t step = 0;  // 1, 2, ... for the step blocks; 0 for the final block
    // Colour c: [3c] red, [3c+1] green, [3c+2] blue, on the 0-63 scale.
    std::array<std::int16_t, 48> components{};
    std::string wait_text;
};

struct ScriptFault {
    std::int64_t line = 0;  // from 1; 0 when the fault is the file as a whole
    std::string what;
};

// A wait line with the longest wait text a script can carry.
inline constexpr std::size_t k_longest_line = 5 + 32767;

// Checks a script line by line and hands on each block once it is whole.
class ScriptReader {
  public:
    explicit ScriptReader(std::function<void(const ScriptBlock&)> on_block);
    // A line as read with its LF removed; a CR before the LF is part of the
    // line end. False on a fault, after which no more lines are taken.
    bool take_line(std::string_view line);
    // The script has ended: its final block must be whole.
    bool finish();
    const ScriptFault& fault() const { return fault_; }
    std::int64_t step_count() const { return steps_; }

  private:
    bool take_colour_line(std::string_view fields);
    bool take_wait_line(std::string_view text);
    bool fail(std::string what);

    std::function<void(const ScriptBlock&)> on_block_;
    ScriptBlock block_;
    int colours_in_block_ = 0;
    std::int64_t line_ = 0;
    std::int64_t steps_ = 0;
    bool failed_ = false;
    ScriptFault fault_;
};

// A component as the 8-bit value it shows as: scaled by 255/63 and rounded,
// clamped to 0-63 first.
std::uint8_t eight_bit(std::int16_t component);
bool in_range(std::int16_t component);  // 0 to 63
// The nearest colour of the 256-colour set's cube (16-231) and grey ramp (232-255).
int nearest_256_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Step i (from 0) of `rows` steps spread evenly over 1 to step_count, with
// the first and the last step among them.
std::int64_t shown_step(std::int64_t i, std::int64_t rows, std::int64_t step_count);

}  // namespace fade
