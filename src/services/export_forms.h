#pragma once
// The forms a fade leaves tarnvel in, each made in memory for the file
// services to write: an animated GIF (giflib), a still picture as PNG
// (libpng) and a shell script that plays it anywhere. The mode lays the
// pictures out; these only encode them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/player_io.h"
#include "services/streams.h"

namespace services {

// A picture of colour numbers 0-15, row after row.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A picture of 8-bit colours, row after row.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// The longest delay one GIF frame holds, in 1/100 s.
inline constexpr std::int64_t k_longest_gif_delay = 65535;

// A GIF89a palette animation that loops for ever: one picture, its raster
// compressed once and written again for every frame, each frame with a
// local colour table of its own 16 colours, its delay and a comment.
class PaletteAnimation {
  public:
    explicit PaletteAnimation(const IndexedPicture& picture);
    ~PaletteAnimation();
    PaletteAnimation(const PaletteAnimation&) = delete;
    PaletteAnimation& operator=(const PaletteAnimation&) = delete;

    // `centiseconds` from 0 to k_longest_gif_delay; `comment` is plain text.
    void add_frame(const StepColours& colours, std::int64_t centiseconds, std::string_view comment);
    // The file's bytes; none when the library could not make them (memory).
    std::optional<std::string> finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A PNG of the picture with `description` as its Description text; none
// when the library could not make it (memory).
std::optional<std::string> png_file(const RgbPicture& picture, std::string_view description);

// A block of a fade for the shell script: its colours in PC order and the
// wait after it in milliseconds.
struct ShellBlock {
    StepColours colours{};
    std::int64_t wait_ms = 0;
};

// The script that plays the blocks in turn; `about` heads it as comments.
std::string shell_script(std::span<const ShellBlock> blocks, std::string_view about);

}  // namespace services
