#pragma once
// What the modes that show a file (--preview, --palette) share: the one file
// argument, "-" for standard input, and how they report what went wrong.
#include <cstddef>
#include <string>
#include <string_view>

#include "services/exit_status.h"
#include "services/preview_io.h"

namespace fade {

struct ShownFile {
    std::string path;   // "-" for standard input
    std::string shown;  // as messages and headers name it
};

// The name as the user gave it, found as the dialogue finds a typed name.
ShownFile shown_file(std::string_view name);
// The name as it may be shown: control bytes become '?'; "-" is standard input.
std::string shown_name(std::string_view path);
// Blanks before a text, to fill `width` cells; none when it is that long.
std::string padded_left(std::string_view text, std::size_t width);
// Opens it; false after reporting why it could not be opened.
bool open_shown_file(services::PreviewIo& io, const ShownFile& file);
// Text on a line of its own after the program's name, on standard error.
void report(services::PreviewIo& io, std::string_view text);
// Each returns the exit status of what it reported.
services::ExitStatus report_unreadable(services::PreviewIo& io, const ShownFile& file);
// A reader that has gone is no fault of the file: the end is quiet.
services::ExitStatus report_output_fault(services::PreviewIo& io);

}  // namespace fade
