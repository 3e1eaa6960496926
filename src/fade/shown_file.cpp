/*
 * Turns what goes wrong when a named file is opened, read or written into an outcome, a status
 * with one line of text, which the caller can hand on or print. The file helpers ask the road for
 * its fault right after the call that failed. Printing is left to report, which puts the program's
 * prefix before the text.
 */
#include "fade/shown_file.h"

#include <algorithm>

#include "fade/view_text.h"
#include "services/error_subject.h"
#include "services/messages.h"

namespace fade {

Outcome file_fault(std::string_view name, const services::FileFault& fault) {
    return {services::error_status(fault.error),
            services::file_fault_line(name, fault.error, fault.name_fault)};
}

Outcome content_fault(std::string_view name, std::int64_t line, std::string_view what) {
    std::string text = services::shown_name(name);
    if (line > 0) text += ":" + number_text(line);
    text += ": ";
    text += what;
    return {services::ExitStatus::malformed, std::move(text)};
}

Outcome open_named_file(services::FileRoad& files, std::string_view name) {
    if (files.open(name)) return {};
    return file_fault(name, files.fault());
}

NamedBytes read_named_bytes(services::FileRoad& files, std::string_view name, std::size_t most) {
    NamedBytes read;
    read.outcome = open_named_file(files, name);
    if (!read.outcome.failed() && !files.read_bytes(read.bytes, most)) {
        // Bytes that came in before the failure are dropped, so a fault is not paired with half a
        // file.
        read.bytes.clear();
        read.outcome = file_fault(name, files.fault());
    }
    return read;
}

Outcome output_fault(std::string_view name, const services::FileFault& fault) {
    if (fault.reader_gone) return {services::ExitStatus::reader_gone, {}};
    return file_fault(name == "-" ? "standard output" : name, fault);
}

Outcome write_named_file(services::FileRoad& files, std::string_view name, std::string_view bytes,
                         services::Writing writing) {
    // The chain stops at the first step that fails, so the fault asked for below is that step's.
    // Closing counts as a step because a system may refuse written bytes as late as that.
    if (files.create(name, writing) && files.write(bytes) && files.close_output()) return {};
    return output_fault(name, files.fault());
}

std::string padded_left(std::string_view text, std::size_t width) {
    // The smaller of the two is subtracted so that the unsigned result cannot wrap: width 3 and a
    // text of 5 give 3 - 3, no blanks.
    return std::string(width - std::min(width, text.size()), ' ') + std::string(text);
}

void report(services::Streams& streams, std::string_view text) {
    streams.write_error(std::string(services::k_program_prefix) + std::string(text) + "\n");
}

services::ExitStatus report(services::Streams& streams, const Outcome& outcome) {
    if (!outcome.line.empty()) report(streams, outcome.line);
    return outcome.status;
}

services::ExitStatus report_output_fault(services::Streams& streams) {
    if (streams.output_reader_gone()) return services::ExitStatus::reader_gone;
    report(streams, "standard output: " + streams.output_refusal());
    return services::ExitStatus::output_refused;
}

}  // namespace fade
