#pragma once
// The one road by which every mode that reads a named file reads it: the
// name found as the command line's names are found ("-" is standard input),
// the file opened, read by lines or by bytes, and every fault given as the
// dialogue's error number, so the same name fails the same way everywhere.
// The dialogue's own numbered files take their errors from the same tables
// (services/file_access.h). One interface, so the modes run against a file in
// memory in tests; the real side is services/real_file_road.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/messages.h"
#include "services/name_resolution.h"

namespace services {

enum class LineRead : std::uint8_t { line, end, failed };

// Why a file could not be opened or read: the error number, and the rule
// that refused a bad name.
struct FileFault {
    Error error = Error::device_io_error;
    NameFault name_fault = NameFault::none;
};

class FileRoad {
  public:
    virtual ~FileRoad() = default;

    // Finds and opens the file for reading; false when it cannot.
    virtual bool open(std::string_view name) = 0;
    // The next line, without its LF; one longer than `keep` bytes comes back
    // cut to that length and the rest of it as the next line.
    virtual LineRead next_line(std::string& line, std::size_t keep) = 0;
    // The same line as a view, good until the next read: where the road
    // holds the line whole it is not copied, else it is gathered in `space`.
    virtual LineRead next_line_view(std::string_view& line, std::string& space, std::size_t keep) {
        const LineRead got = next_line(space, keep);
        line = space;
        return got;
    }
    // Up to `most` bytes from where the reading stands; fewer at the end.
    virtual bool read_bytes(std::string& bytes, std::size_t most) = 0;
    // Back to the first line, for a second pass.
    virtual bool rewind() = 0;
    // The input cannot seek, so what is read is kept for the second pass.
    virtual bool input_kept() const { return false; }
    // Why the last open, read or rewind failed.
    virtual FileFault fault() const = 0;
};

}  // namespace services
