#include "fade/shown_file.h"

#include <algorithm>

#include "services/messages.h"

namespace fade {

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

int report_usage(services::PreviewIo& io, std::string_view text) {
    report(io, text);
    return k_usage_status;
}

int report_unreadable(services::PreviewIo& io, const ShownFile& file) {
    report(io, file.shown + ": " + io.error_text());
    return k_exit_unreadable;
}

int report_output_fault(services::PreviewIo& io) {
    report(io, "standard output: " + io.error_text());
    return k_exit_output;
}

}  // namespace fade
