#pragma once
// The real side of PreviewIo, over the host's files and streams; only
// main.cpp (and the test programs that stand in for it) makes one, so the
// modes compile against the interface alone. While it writes to a terminal,
// a signal that ends the process puts the terminal's colours back first;
// that ends at destruction.
#include "platform/preview_io.h"
#include "services/preview_io.h"

namespace services {

// A line file's read in the services' own words.
LineRead line_read_of(platform::LineRead read);

class RealPreviewIo : public PreviewIo {
  public:
    RealPreviewIo();
    ~RealPreviewIo() override;
    RealPreviewIo(const RealPreviewIo&) = delete;
    RealPreviewIo& operator=(const RealPreviewIo&) = delete;

    bool open(const std::string& path) override { return file_.open(path); }
    bool open_standard_input() override { return file_.open_standard_input(); }
    LineRead next_line(std::string& line, std::size_t keep) override;
    bool read_bytes(std::string& bytes, std::size_t most) override {
        return file_.read_bytes(bytes, most);
    }
    bool rewind() override { return file_.rewind(); }
    std::string error_text() const override { return error_.empty() ? file_.error_text() : error_; }
    bool input_kept() const override { return file_.kept(); }
    OutputFacts output_facts() override;
    bool write_output(std::string_view bytes) override;
    bool output_reader_gone() const override { return reader_gone_; }
    void write_error(std::string_view text) override;
    TerminalAnswer terminal_colours() override;

  private:
    platform::LineFile file_;
    bool guard_tried_ = false;
    bool guarding_ = false;
    bool reader_gone_ = false;
    std::string error_;  // of the last refused write
};

}  // namespace services
