#pragma once
// The machine side of the preview mode: a file read line by line (twice),
// standard output and what kind of stream it is, and standard error. It never
// changes the terminal's mode: the preview only writes to it.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct OutputFacts {
    bool terminal = false;  // standard output is a terminal
    int columns = 80;       // its size, or 80 by 24 when it tells none
    int rows = 24;
    bool direct_colour = false;  // COLORTERM says it takes 24-bit colour
};

enum class LineRead { line, end, failed };

class PreviewIo {
  public:
    virtual ~PreviewIo() = default;

    // Opens the file for reading; false when it cannot be opened.
    virtual bool open(const std::string& path) = 0;
    // The next line, without its LF. A line longer than `keep` bytes comes
    // back cut to that length and the rest of it as the next line, so a file
    // without line ends (/dev/zero) costs no more memory or time than that.
    virtual LineRead next_line(std::string& line, std::size_t keep) = 0;
    // Back to the first line, for a second pass.
    virtual bool rewind() = 0;
    // Why the last open, read, rewind or write failed.
    virtual std::string error_text() const = 0;

    virtual OutputFacts output_facts() = 0;
    // All of the bytes to standard output; false when it refuses them.
    virtual bool write_output(std::string_view bytes) = 0;
    virtual void write_error(std::string_view text) = 0;
};

// The real side. A file that cannot seek (a pipe, a FIFO) is copied to a
// temporary file while it is first read, so it can be read a second time.
// While it writes to a terminal, a fatal signal puts the terminal's colours
// back before the process ends; the handlers are removed at destruction.
class RealPreviewIo : public PreviewIo {
  public:
    RealPreviewIo() = default;
    ~RealPreviewIo() override;
    RealPreviewIo(const RealPreviewIo&) = delete;
    RealPreviewIo& operator=(const RealPreviewIo&) = delete;

    bool open(const std::string& path) override;
    LineRead next_line(std::string& line, std::size_t keep) override;
    bool rewind() override;
    std::string error_text() const override { return error_; }
    OutputFacts output_facts() override;
    bool write_output(std::string_view bytes) override;
    void write_error(std::string_view text) override;

  private:
    bool fill();
    void fail(int error_number);

    int fd_ = -1;
    std::FILE* spool_ = nullptr;  // the copy of a file that cannot seek
    bool spooling_ = false;
    std::vector<char> buffer_ = std::vector<char>(65536);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    bool guarding_ = false;
    std::string error_;
};

}  // namespace platform
