#pragma once
// A file, or standard input, read by lines or by bytes, as the road reads a
// mode's file.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/terminal_io.h"

namespace platform {

using LineRead = base::LineRead;

// A file, or standard input, read from where it stands. One that cannot seek
// (a pipe, a FIFO, a terminal) is copied to a temporary file while it is
// first read, so it can be read a second time.
class LineFile {
  public:
    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // False, with the reason in error_number, when it cannot be opened. A
    // file opened before is let go first.
    bool open(const std::string& path);
    bool open_standard_input();
    // The next line, without its LF. A line longer than `keep` bytes comes
    // back cut to that length and the rest of it as the next line, so a file
    // without line ends (/dev/zero) costs no more memory or time than that.
    LineRead next_line(std::string& line, std::size_t keep);
    // The same, as a view into the buffer where the line lies whole in it,
    // else gathered in `space`; good until the next read.
    LineRead next_line_view(std::string_view& line, std::string& space, std::size_t keep);
    // Up to `most` bytes from where the reading stands; fewer at the end.
    bool read_bytes(std::string& bytes, std::size_t most);
    // Back to where the file stood when it was opened, for a second pass.
    bool rewind();
    // The errno of the last open, read or rewind that failed.
    int error_number() const { return error_; }
    // What is read is kept in a copy, as the file cannot seek.
    bool kept() const { return spool_ != nullptr; }

  private:
    void let_go();
    bool start();
    bool fill();
    void fail(int error_number);

    int fd_ = -1;
    bool owned_ = false;
    off_t origin_ = 0;
    std::FILE* spool_ = nullptr;  // the copy of a file that cannot seek
    bool spooling_ = false;
    std::vector<char> buffer_;  // made at the first open: most runs read no file by it
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    int error_ = 0;
};

}  // namespace platform
