#pragma once
// What the modes that read a named file share: how they open it by the one
// road, and how they report what went wrong, with the line and the status
// every mode gives for the same fault.
#include <cstddef>
#include <string>
#include <string_view>

#include "services/exit_status.h"
#include "services/file_road.h"
#include "services/streams.h"

namespace fade {

// The one line of every mode that needs a terminal and finds none (status
// colours_unreported, as for a terminal that cannot give what it needs).
inline constexpr std::string_view k_no_terminal =
    "no terminal (standard output and /dev/tty are none)";

// How a mode's work ended: its status, and the line standard error gets
// for it, after the program's prefix ("NAME: TEXT"; none for a success).
struct Outcome {
    services::ExitStatus status = services::k_success;
    std::string line;
    bool failed() const { return status != services::k_success; }
};

// The fault of the named file, by the one rule of every mode: the error's
// number is the status.
Outcome file_fault(std::string_view name, const services::FileFault& fault);
// A fault of what the file holds: status 65, "NAME:LINE: what", or
// "NAME: what" for line 0.
Outcome content_fault(std::string_view name, std::int64_t line, std::string_view what);
// Opens the named file on the road ("-": standard input).
Outcome open_named_file(services::FileRoad& files, std::string_view name);

// A named file's bytes, read whole by the road up to `most`; or the fault
// that stopped it, with no bytes.
struct NamedBytes {
    std::string bytes;
    Outcome outcome;
};
NamedBytes read_named_bytes(services::FileRoad& files, std::string_view name, std::size_t most);

// Blanks before a text, to fill `width` cells; none when it is that long.
std::string padded_left(std::string_view text, std::size_t width);
// Text on a line of its own after the program's name, on standard error.
void report(services::Streams& streams, std::string_view text);
// Writes the outcome's line, if it has one, and gives its status.
services::ExitStatus report(services::Streams& streams, const Outcome& outcome);
// A reader that has gone is no fault of the file: the end is quiet.
services::ExitStatus report_output_fault(services::Streams& streams);

}  // namespace fade
