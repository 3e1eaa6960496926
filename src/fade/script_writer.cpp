#include "fade/script_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "fade/script_format.h"
#include "services/file_access.h"
#include "services/program_end.h"

namespace fade {

namespace {

constexpr int k_colours = 16;

// A colour line at its longest: "set color " and four numbers of up to six
// characters ("-32768") with a blank between each.
using LineBuffer = std::array<char, 40>;

char* put_number(char* out, char* end, std::int16_t value) {
    return std::to_chars(out, end, value).ptr;
}

// Builds into a buffer the caller reuses, so the half million lines of the
// longest fade cost no allocation each.
std::string_view build_colour_line(LineBuffer& buffer, const ColourSetting& setting) {
    char* const end = buffer.data() + buffer.size();
    char* out = std::copy(k_colour_keyword.begin(), k_colour_keyword.end(), buffer.data());
    *out++ = ' ';
    out = put_number(out, end, setting.colour);
    *out++ = ' ';
    out = put_number(out, end, setting.red);
    *out++ = ' ';
    out = put_number(out, end, setting.green);
    *out++ = ' ';
    out = put_number(out, end, setting.blue);
    return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

ColourSetting own_colour(const Palette& palette, int colour) {
    const auto red = static_cast<std::size_t>(3 * colour);
    return {static_cast<std::int16_t>(colour), palette.components[red], palette.components[red + 1],
            palette.components[red + 2]};
}

}  // namespace

std::string number_text(std::int16_t value) {
    std::array<char, 6> digits;
    return {digits.data(), put_number(digits.data(), digits.data() + digits.size(), value)};
}

std::string colour_line(const ColourSetting& setting) {
    LineBuffer buffer;
    return std::string(build_colour_line(buffer, setting));
}

std::string wait_line(std::string_view wait_text) {
    std::string line(k_wait_keyword);
    line += ' ';
    line += wait_text;
    return line;
}

void write_fade_script(const FadeSettings& settings, const Palette& source, const Palette& target) {
    services::open_text_output(settings.output_name, 1);
    write_fade_lines(settings, source, target);
}

void write_fade_lines(const FadeSettings& settings, const Palette& source, const Palette& target) {
    const std::int16_t steps = settings.step_count;
    const std::string wait = wait_line(settings.wait_text);
    LineBuffer line;
    // An int counter, so the loop ends after step 32767 instead of wrapping.
    for (int j = 1; j <= steps; ++j) {
        for (int c = 0; c < k_colours; ++c) {
            const ColourSetting setting =
                interpolate_colour(source, target, c, static_cast<std::int16_t>(j), steps);
            services::write_text_line(1, build_colour_line(line, setting));
        }
        services::write_text_line(1, wait);
        // The longest fade takes a while on a slow device; a request to end
        // is honoured between steps.
        services::end_on_termination_signal();
    }
    for (int c = 0; c < k_colours; ++c)
        services::write_text_line(1, build_colour_line(line, own_colour(target, c)));
}

}  // namespace fade
