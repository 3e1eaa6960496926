#include "fade/script_writer.h"

#include <charconv>
#include <cstddef>

#include "services/file_access.h"
#include "services/program_end.h"

namespace fade {

namespace {

constexpr int k_colours = 16;

void append_number(std::string& line, std::int16_t value) {
    char digits[8];  // "-32768" is the longest
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

// Builds into a line the caller reuses, so the half million lines of the
// longest fade cost no allocation each.
void build_colour_line(std::string& line, const ColourSetting& setting) {
    line.assign("set color ");
    append_number(line, setting.colour);
    line += ' ';
    append_number(line, setting.red);
    line += ' ';
    append_number(line, setting.green);
    line += ' ';
    append_number(line, setting.blue);
}

ColourSetting own_colour(const Palette& palette, int colour) {
    const auto red = static_cast<std::size_t>(3 * colour);
    return {static_cast<std::int16_t>(colour), palette.components[red], palette.components[red + 1],
            palette.components[red + 2]};
}

}  // namespace

std::string number_text(std::int16_t value) {
    std::string text;
    append_number(text, value);
    return text;
}

std::string colour_line(const ColourSetting& setting) {
    std::string line;
    build_colour_line(line, setting);
    return line;
}

std::string wait_line(std::string_view wait_text) {
    std::string line("wait ");
    line += wait_text;
    return line;
}

void write_fade_script(const FadeSettings& settings, const Palette& source, const Palette& target) {
    services::open_text_output(settings.output_name, 1);
    const std::int16_t steps = settings.step_count;
    const std::string wait = wait_line(settings.wait_text);
    std::string line;
    // An int counter, so the loop ends after step 32767 instead of wrapping.
    for (int j = 1; j <= steps; ++j) {
        for (int c = 0; c < k_colours; ++c) {
            build_colour_line(
                line, interpolate_colour(source, target, c, static_cast<std::int16_t>(j), steps));
            services::write_text_line(1, line);
        }
        services::write_text_line(1, wait);
        // The longest fade takes a while on a slow device; a request to end
        // is honoured between steps.
        services::end_on_termination_signal();
    }
    for (int c = 0; c < k_colours; ++c) {
        build_colour_line(line, own_colour(target, c));
        services::write_text_line(1, line);
    }
}

}  // namespace fade
