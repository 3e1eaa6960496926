#include "services/real_streams.h"

#include "platform/standard_streams.h"
#include "platform/signals.h"

namespace services {

RealStreams::RealStreams() {
    platform::take_refused_writes_as_errors();
}

RealStreams::~RealStreams() {
    if (guarding_) platform::clear_colour_guard();
}

OutputFacts RealStreams::output_facts() {
    return platform::standard_output_facts();
}

bool RealStreams::write_output(std::string_view bytes) {
    if (!guard_tried_) guarding_ = platform::guard_standard_output_colours();
    guard_tried_ = true;
    const platform::WriteRefusal refusal = platform::write_standard_output(bytes);
    // An empty text is the sign that the bytes were taken; the two fields below change only on a
    // refusal.
    if (refusal.text.empty()) return true;
    refusal_ = refusal.text;
    reader_gone_ = refusal.reader_gone;
    return false;
}

void RealStreams::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

TerminalAnswer RealStreams::terminal_colours() {
    // The terminal is raw while it answers: a signal that ends the run gives
    // its mode back first.
    platform::install_ending_handlers();
    return services::terminal_colours();
}

}  // namespace services
