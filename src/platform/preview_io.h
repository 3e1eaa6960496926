#pragma once
// The machine side of the modes that only show a file: the file read line by
// line (twice) or as its first bytes, and what kind of stream standard output
// is. They never change the terminal's mode: they only write to it.
#include <sys/types.h>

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

OutputFacts standard_output_facts();

// When standard output is a terminal: from now on a signal that ends the
// process puts its colours back first; true when it did so.
// `clear_colour_guard` ends it.
bool guard_standard_output_colours();
void clear_colour_guard();

// Why standard output refused bytes: empty when it took them all.
struct WriteRefusal {
    std::string text;
    bool reader_gone = false;  // EPIPE: its reader has gone
};
WriteRefusal write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view text);

// A write to a pipe whose reader has gone fails with EPIPE instead of
// ending the process unseen.
void take_refused_writes_as_errors();

// Standard output was closed when the program started. Call it before
// anything opens a descriptor.
bool standard_output_closed();
// From now on every write to standard output is refused (EBADF), while its
// descriptor stays taken, so no file the program opens lands there.
void refuse_writes_on_standard_output();

enum class LineRead { line, end, failed };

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
