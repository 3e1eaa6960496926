#pragma once
// What the modes that only print (a script, a palette, --help) need of the
// machine: the file, standard output and what kind of stream it is, standard
// error, and the text of colours and PC characters for a terminal. One
// interface, so the modes run against a file and streams in memory in tests;
// the real side is in services/real_preview_io.h, for main.cpp alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/terminal_colours.h"

namespace services {

enum class LineRead : std::uint8_t { line, end, failed };

struct OutputFacts {
    bool terminal = false;  // standard output is a terminal
    int columns = 80;       // its size, or 80 by 24 when it tells none
    int rows = 24;
    bool direct_colour = false;  // it takes 24-bit colour
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

class PreviewIo {
  public:
    virtual ~PreviewIo() = default;

    // Opens the file, or standard input, for reading; false when it cannot.
    virtual bool open(const std::string& path) = 0;
    virtual bool open_standard_input() = 0;
    // The next line, without its LF; one longer than `keep` bytes comes back
    // cut to that length and the rest of it as the next line.
    virtual LineRead next_line(std::string& line, std::size_t keep) = 0;
    // Up to `most` bytes from where the reading stands; fewer at the end.
    virtual bool read_bytes(std::string& bytes, std::size_t most) = 0;
    // Back to the first line, for a second pass.
    virtual bool rewind() = 0;
    // Why the last open, read, rewind or write failed.
    virtual std::string error_text() const = 0;
    // The input cannot seek, so what is read is kept for the second pass.
    virtual bool input_kept() const { return false; }

    virtual OutputFacts output_facts() = 0;
    // All of the bytes to standard output; false when it refuses them.
    virtual bool write_output(std::string_view bytes) = 0;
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

// A file name as the user gave it, found as the dialogue finds a typed
// name (the short-name rules with any case, then the name whole); the name
// itself when neither reaches a file, so the host says why.
std::string host_name_of(std::string_view typed);
// Whether two names reach the same file (device and inode) on the host.
bool same_file(std::string_view typed, std::string_view other);

}  // namespace services
