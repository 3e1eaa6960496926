#pragma once
// The file and the streams of the modes that show a file, in memory: the
// file is a string, read by lines or by bytes, and standard output and
// standard error are strings. Each failure is a switch with its own errno
// text, so a test reads which failure it caused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/preview_io.h"

namespace testing_support {

class FakePreviewIo : public services::PreviewIo {
  public:
    explicit FakePreviewIo(std::string file) : file_(std::move(file)) {}

    bool opens = true;        // false: "No such file or directory"
    bool reads = true;        // false: read_bytes fails, "Is a directory"
    int failing_line = 0;     // the read of this line (from 1) fails, "Input/output error"
    std::string second_file;  // what a second pass reads, when it is not empty
    bool refuse_output = false;
    std::string refusal = "No space left on device";  // why output is refused
    services::OutputFacts facts;
    services::TerminalAnswer terminal;  // what the terminal reports

    std::string opened;  // the name opened, or "standard input"
    std::string output;
    std::string errors;
    int writes = 0;

    bool open(const std::string& path) override;
    bool open_standard_input() override;
    services::LineRead next_line(std::string& line, std::size_t keep) override;
    bool read_bytes(std::string& bytes, std::size_t most) override;
    bool rewind() override;
    std::string error_text() const override { return error_; }
    services::OutputFacts output_facts() override { return facts; }
    bool write_output(std::string_view bytes) override;
    void write_error(std::string_view text) override { errors += text; }
    services::TerminalAnswer terminal_colours() override { return terminal; }

  private:
    const std::string& text() const;

    std::string file_;
    std::size_t at_ = 0;
    int lines_read_ = 0;
    int passes_ = 0;
    std::string error_;
};

}  // namespace testing_support
