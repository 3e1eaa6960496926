#include "fade/shown_file.h"

#include <algorithm>

#include "services/messages.h"

namespace fade {

ShownFile shown_file(std::string_view name) {
    const std::string path = name == "-" ? std::string(name) : services::host_name_of(name);
    return {path, shown_name(name)};
}

std::string shown_name(std::string_view path) {
    if (path == "-") return "standard input";
    std::string out(path);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
    }
    return out;
}

bool open_shown_file(services::PreviewIo& io, const ShownFile& file) {
    if (file.path == "-" ? io.open_standard_input() : io.open(file.path)) return true;
    report_unreadable(io, file);
    return false;
}

std::string padded_left(std::string_view text, std::size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + std::string(text);
}

void report(services::PreviewIo& io, std::string_view text) {
    io.write_error(std::string(services::k_program_prefix) + std::string(text) + "\n");
}

services::ExitStatus report_unreadable(services::PreviewIo& io, const ShownFile& file) {
    report(io, file.shown + ": " + io.error_text());
    return services::ExitStatus::unreadable;
}

services::ExitStatus report_output_fault(services::PreviewIo& io) {
    if (io.output_reader_gone()) return services::ExitStatus::reader_gone;
    report(io, "standard output: " + io.error_text());
    return services::ExitStatus::output_refused;
}

}  // namespace fade
