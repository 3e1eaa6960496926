#pragma once
// A mode's file and streams in memory: the file is a string, read by lines
// or by bytes through the road, and standard output and standard error are
// strings. Each failure is a switch with its own error number, so a test
// reads which failure it caused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "modes/command_line.h"
#include "services/file_road.h"
#include "services/streams.h"

namespace testing_support {

class FakeModeIo : public services::Streams, public services::FileRoad {
  public:
    explicit FakeModeIo(std::string file) : file_(std::move(file)) {}

    bool opens = true;        // false: 53, "File not found"
    bool reads = true;        // false: read_bytes fails as on a directory, 75
    int failing_line = 0;     // the read of this line (from 1) fails, 57
    std::string second_file;  // what a second pass reads, when it is not empty
    bool refuse_output = false;
    std::string refusal = "No space left on device";  // why output is refused
    services::OutputFacts facts;
    services::TerminalAnswer terminal;  // what the terminal reports

    bool creates = true;  // false: create fails as a full directory does, 67
    bool takes = true;    // false: a write fails as on a full disk, 61

    std::string opened;   // the name opened ("-" for standard input)
    std::string created;  // the name made to write ("-" for standard output)
    std::string written;  // what the file written holds
    bool closed = false;  // the file written was let go
    std::string output;
    std::string errors;
    int writes = 0;

    // The context of a mode that runs on it, for its file and its streams.
    operator fade::ModeContext() { return {*this, *this}; }

    bool open(std::string_view name) override;
    services::LineRead next_line(std::string& line, std::size_t keep) override;
    bool read_bytes(std::string& bytes, std::size_t most) override;
    bool rewind() override;
    services::FileFault fault() const override { return fault_; }
    bool create(std::string_view name, services::Writing writing) override;
    bool write(std::string_view bytes) override;
    bool close_output() override;

    services::OutputFacts output_facts() override { return facts; }
    bool write_output(std::string_view bytes) override;
    std::string output_refusal() const override { return refusal; }
    void write_error(std::string_view text) override { errors += text; }
    services::TerminalAnswer terminal_colours() override { return terminal; }

  private:
    const std::string& text() const;

    std::string file_;
    std::size_t at_ = 0;
    int lines_read_ = 0;
    int passes_ = 0;
    services::FileFault fault_;
};

}  // namespace testing_support
