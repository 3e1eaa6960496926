#include "fade/script_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "fade/script_format.h"
#include "services/file_access.h"
#include "services/program_end.h"

namespace fade {

namespace {

// The longest number, "-32768".
constexpr std::size_t k_longest_number = 6;

// A colour line at its longest: the keyword and four numbers, a blank before
// each; a few bytes more, so a number from the table is copied whole.
using LineBuffer = std::array<char, k_colour_keyword.size() + 4 * (1 + k_longest_number) + 4>;

// The texts of 0 to 255, the values of every palette read from a file, so
// the lines of a fade cost no digit arithmetic.
struct SmallNumber {
    std::array<char, 3> digits;
    std::uint8_t length;
};

constexpr std::array<SmallNumber, 256> k_small_numbers = [] {
    std::array<SmallNumber, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        SmallNumber& text = table[value];
        const std::array<char, 3> digits{static_cast<char>('0' + value / 100),
                                         static_cast<char>('0' + value / 10 % 10),
                                         static_cast<char>('0' + value % 10)};
        text.length = static_cast<std::uint8_t>(value >= 100 ? 3 : value >= 10 ? 2 : 1);
        std::copy(digits.end() - text.length, digits.end(), text.digits.begin());
    }
    return table;
}();

// Needs room for the longest number, and for three bytes from the table.
char* put_number(char* out, std::int16_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < k_small_numbers.size()) {
        const SmallNumber& text = k_small_numbers[static_cast<std::size_t>(value)];
        std::memcpy(out, text.digits.data(), text.digits.size());
        return out + text.length;
    }
    return std::to_chars(out, out + k_longest_number, value).ptr;
}

// Builds into a buffer the caller reuses, so the half million lines of the
// longest fade cost no allocation each.
std::string_view build_colour_line(LineBuffer& buffer, const ColourSetting& setting) {
    char* out = std::copy(k_colour_keyword.begin(), k_colour_keyword.end(), buffer.data());
    for (std::int16_t value : {setting.colour, setting.red, setting.green, setting.blue}) {
        *out++ = ' ';
        out = put_number(out, value);
    }
    return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

ColourSetting own_colour(const Palette& palette, int colour) {
    const auto components = palette.colour(colour);
    return {static_cast<std::int16_t>(colour), components[0], components[1], components[2]};
}

// Red, green and blue of one colour along the fade.
using ColourCourse = std::array<ComponentCourse, 3>;

// Every colour of the fade, ready for step 1.
std::array<ColourCourse, k_colour_count> start_courses(const Palette& source, const Palette& target,
                                                       std::int16_t steps) {
    std::array<ColourCourse, k_colour_count> courses{};
    for (int c = 0; c < k_colour_count; ++c) {
        const auto from = source.colour(c);
        const auto to = target.colour(c);
        ColourCourse& colour = courses[static_cast<std::size_t>(c)];
        for (std::size_t k = 0; k < colour.size(); ++k)
            colour[k] = start_course(from[k], to[k], steps);
    }
    return courses;
}

// File number 1, whose every refusal is an error end.
class NumberedScript final : public ScriptOutput {
  public:
    bool line(std::string_view text) override {
        services::write_text_line(1, text);
        return true;
    }
    void step_written() override { services::end_on_termination_signal(); }
};

}  // namespace

std::string number_text(std::int16_t value) {
    LineBuffer digits;
    return {digits.data(), put_number(digits.data(), value)};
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
    NumberedScript output;
    write_fade_lines(settings, source, target, output);
}

bool write_fade_lines(const FadeSettings& settings, const Palette& source, const Palette& target,
                      ScriptOutput& output) {
    const std::int16_t steps = settings.step_count;
    const std::string wait = wait_line(settings.wait_text);
    LineBuffer line;
    if (steps >= 1) {
        // Step j's colours, step after step, with no division.
        std::array<ColourCourse, k_colour_count> courses = start_courses(source, target, steps);
        // An int counter, so the loop ends after step 32767 instead of wrapping.
        for (int j = 1; j <= steps; ++j) {
            for (int c = 0; c < k_colour_count; ++c) {
                ColourCourse& colour = courses[static_cast<std::size_t>(c)];
                const std::int16_t r = next_value(colour[0]);
                const std::int16_t g = next_value(colour[1]);
                const std::int16_t b = next_value(colour[2]);
                if (!output.line(build_colour_line(line, {static_cast<std::int16_t>(c), r, g, b})))
                    return false;
            }
            if (!output.line(wait)) return false;
            output.step_written();
        }
    }
    for (int c = 0; c < k_colour_count; ++c)
        if (!output.line(build_colour_line(line, own_colour(target, c)))) return false;
    return true;
}

}  // namespace fade
