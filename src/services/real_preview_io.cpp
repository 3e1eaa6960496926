/*
 * Passes a preview's reads, writes and colour question on to the platform layer and turns what
 * comes back into the services' own types. Construction sets how refused writes are reported, the
 * first write tries to set up the colour guard, and destruction clears that guard only if it was
 * obtained.
 */
#include "services/real_preview_io.h"

#include "platform/signals.h"

namespace services {

RealPreviewIo::RealPreviewIo() {
    platform::take_refused_writes_as_errors();
}

RealPreviewIo::~RealPreviewIo() {
    if (guarding_) platform::clear_colour_guard();
}

LineRead line_read_of(platform::LineRead read) {
    switch (read) {
        case platform::LineRead::line:
            return LineRead::line;
        case platform::LineRead::end:
            return LineRead::end;
        // A failed read leaves the switch and shares the last return, so a value outside the enum
        // counts as a failure too.
        case platform::LineRead::failed:
            break;
    }
    return LineRead::failed;
}

LineRead RealPreviewIo::next_line(std::string& line, std::size_t keep) {
    return line_read_of(file_.next_line(line, keep));
}

OutputFacts RealPreviewIo::output_facts() {
    const platform::OutputFacts facts = platform::standard_output_facts();
    return {facts.terminal, facts.columns, facts.rows, facts.direct_colour};
}

bool RealPreviewIo::write_output(std::string_view bytes) {
    if (!guard_tried_) guarding_ = platform::guard_standard_output_colours();
    // Set whatever the outcome, so a guard that was not obtained is not asked for again at each
    // write.
    guard_tried_ = true;
    const platform::WriteRefusal refusal = platform::write_standard_output(bytes);
    if (refusal.text.empty()) return true;
    error_ = refusal.text;
    reader_gone_ = refusal.reader_gone;
    return false;
}

void RealPreviewIo::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

TerminalAnswer RealPreviewIo::terminal_colours() {
    // The terminal is raw while it answers: a signal that ends the run gives
    // its mode back first.
    platform::install_ending_handlers();
    // The qualifier is needed: the bare name would find this member first and call itself without
    // end.
    return services::terminal_colours();
}

}  // namespace services
