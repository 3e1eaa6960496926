#pragma once
// The standard streams as every mode has them, and as the modes that print
// (--preview, --palette, --help, --version) use them: standard output and
// what kind of stream it is, standard error, the terminal's own colours,
// and the text of colours and PC characters for a terminal. One interface,
// so the modes run against streams in memory in tests; the real side is in
// services/real_streams.h, for main.cpp alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/colour.h"
#include "services/terminal_colours.h"

namespace services {

struct OutputFacts {
    bool terminal = false;  // standard output is a terminal
    int columns = 80;       // its size, or 80 by 24 when it tells none
    int rows = 24;
    bool direct_colour = false;  // it takes 24-bit colour
};

using Rgb = base::Rgb;

class Streams {
  public:
    virtual ~Streams() = default;

    virtual OutputFacts output_facts() = 0;
    // All of the bytes to standard output; false when it refuses them.
    virtual bool write_output(std::string_view bytes) = 0;
    // Why standard output refused the last bytes.
    virtual std::string output_refusal() const = 0;
    // The last refusal was standard output's reader having gone.
    virtual bool output_reader_gone() const { return false; }
    virtual void write_error(std::string_view text) = 0;
    // The terminal's own colours, asked for as terminal_colours asks.
    virtual TerminalAnswer terminal_colours() { return {}; }
};

// A row of swatches `width` cells wide, a blank between two when `gaps`, in
// 24-bit colour or the nearest of the 256-colour set; it leaves the
// terminal's own colours on.
std::string swatches(std::span<const Rgb> colours, int width, bool gaps, bool direct_colour);
// Bytes as the PC showed them: each its code page 437 character, in UTF-8.
std::string pc_characters(std::string_view bytes);

}  // namespace services
