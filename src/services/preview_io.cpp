#include "services/preview_io.h"

#include "platform/cp437.h"

namespace services {

RealPreviewIo::~RealPreviewIo() {
    if (guarding_) platform::clear_colour_guard();
}

bool RealPreviewIo::write_output(std::string_view bytes) {
    if (!guard_tried_) guarding_ = platform::guard_standard_output_colours();
    guard_tried_ = true;
    return platform::write_standard_output(bytes, error_);
}

void RealPreviewIo::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

std::string swatches(std::span<const Rgb> colours, int width, bool gaps, bool direct_colour) {
    std::string out;
    platform::append_swatches(out, colours, width, gaps, direct_colour);
    return out;
}

std::string pc_characters(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        platform::append_utf8(out, platform::cp437_code_point(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace services
