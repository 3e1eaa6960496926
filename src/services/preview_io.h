#pragma once
// What the modes that only show a file (a script, a palette) need of the
// machine: the file, standard output and what kind of stream it is, standard
// error, and the text of colours and PC characters for a terminal. One
// interface, so the modes run against a file and streams in memory in tests.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/colour_sequences.h"
#include "platform/preview_io.h"

namespace services {

using platform::LineRead;
using platform::OutputFacts;
using platform::Rgb;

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

    virtual OutputFacts output_facts() = 0;
    // All of the bytes to standard output; false when it refuses them.
    virtual bool write_output(std::string_view bytes) = 0;
    virtual void write_error(std::string_view text) = 0;
};

// The real side. While it writes to a terminal, a signal that ends the
// process puts the terminal's colours back first; that ends at destruction.
class RealPreviewIo : public PreviewIo {
  public:
    RealPreviewIo() = default;
    ~RealPreviewIo() override;
    RealPreviewIo(const RealPreviewIo&) = delete;
    RealPreviewIo& operator=(const RealPreviewIo&) = delete;

    bool open(const std::string& path) override { return file_.open(path); }
    bool open_standard_input() override { return file_.open_standard_input(); }
    LineRead next_line(std::string& line, std::size_t keep) override {
        return file_.next_line(line, keep);
    }
    bool read_bytes(std::string& bytes, std::size_t most) override {
        return file_.read_bytes(bytes, most);
    }
    bool rewind() override { return file_.rewind(); }
    std::string error_text() const override { return error_.empty() ? file_.error_text() : error_; }
    OutputFacts output_facts() override { return platform::standard_output_facts(); }
    bool write_output(std::string_view bytes) override;
    void write_error(std::string_view text) override;

  private:
    platform::LineFile file_;
    bool guard_tried_ = false;
    bool guarding_ = false;
    std::string error_;  // of the last refused write
};

// A row of swatches `width` cells wide, a blank between two when `gaps`, in
// 24-bit colour or the nearest of the 256-colour set; it leaves the
// terminal's own colours on.
std::string swatches(std::span<const Rgb> colours, int width, bool gaps, bool direct_colour);
// Bytes as the PC showed them: each its code page 437 character, in UTF-8.
std::string pc_characters(std::string_view bytes);

}  // namespace services
