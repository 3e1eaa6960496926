#include "fade/palette.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "fade/palette_formats.h"
#include "fade/palette_writers.h"
#include "fade/shown_file.h"
#include "services/error_subject.h"
#include "services/file_access.h"
#include "services/program_end.h"
#include "services/whole_file.h"

namespace fade {

Palette palette_from_bytes(std::string_view bytes) {
    Palette palette;
    for (std::size_t n = 0; n < std::min(bytes.size(), palette.components.size()); ++n)
        palette.components[n] = static_cast<unsigned char>(bytes[n]);
    return palette;
}

namespace {

// The one reading of a palette's bytes; a fault ends the run with 65.
Palette palette_of_bytes(std::string_view bytes, const PaletteRequest& request) {
    const PaletteReading reading = read_palette(bytes, request);
    if (reading.fault) services::end_with_line(services::ExitStatus::malformed, reading.message);
    return reading.palette;
}

}  // namespace

Palette load_palette_file(std::string_view name) {
    // Whole, one byte more than any format takes, so a longer file is seen to
    // be; a device, which never ends, gives the 48 bytes its records would.
    const std::string bytes =
        services::read_whole_file(name, 1, k_longest_palette_file + 1, Palette{}.components.size());
    return palette_of_bytes(bytes, {services::shown_typed_name(name), UnclaimedFile::palette_file});
}

Palette palette_of_terminal(const services::TerminalColours& colours) {
    Palette ansi;
    for (std::size_t entry = 0; entry < colours.size(); ++entry)
        for (std::size_t k = 0; k < 3; ++k)
            ansi.colour(static_cast<int>(entry))[k] =
                six_bit(colours[entry].value[k], colours[entry].most);
    return pc_order(ansi);
}

std::string terminal_refusal(const services::TerminalAnswer& answer) {
    if (answer.konsole)
        return "terminal: Konsole answers the colour question from a built-in table, not "
               "with the colours it shows";
    if (answer.screen) return "terminal: GNU screen answers no colour question";
    if (answer.reported == 0) return "terminal: the terminal did not report its colours";
    return "terminal: the terminal reported " + std::to_string(answer.reported) + " of its " +
           std::to_string(k_colour_count) + " colours";
}

NamedPalette read_named_palette(services::Streams& streams, services::FileRoad& files,
                                std::string_view name, std::optional<std::string_view> scheme) {
    NamedPalette named;
    if (name == k_terminal_palette) {
        const services::TerminalAnswer answer = streams.terminal_colours();
        if (answer.end == services::QuestionEnd::interrupted)
            named.outcome = {services::ExitStatus::broken, {}};
        else if (answer.end == services::QuestionEnd::stopped)
            named.outcome = {services::ExitStatus::no_script, {}};
        else if (!answer.colours)
            named.outcome = {services::ExitStatus::colours_unreported, terminal_refusal(answer)};
        else
            named.palette = palette_of_terminal(*answer.colours);
        return named;
    }
    // One byte more than any format takes, so a longer file is seen to be.
    const NamedBytes read = read_named_bytes(files, name, k_longest_palette_file + 1);
    if (read.outcome.failed()) {
        named.outcome = read.outcome;
        return named;
    }
    const PaletteReading reading = read_palette(
        read.bytes, {services::shown_name(name), UnclaimedFile::palette_file_if_it_is_one, scheme});
    if (reading.fault) {
        named.outcome = {services::ExitStatus::malformed, reading.message};
        return named;
    }
    named.palette = reading.palette;
    named.format = reading.format;
    named.length = read.bytes.size();
    return named;
}

Outcome write_palette_file(services::FileRoad& files, std::string_view name,
                           const Palette& palette) {
    const WrittenPalette written = written_palette(name, palette);
    if (!written.refusal.empty())
        return {services::ExitStatus::malformed,
                services::shown_name(name) + ": " + written.refusal};
    return write_named_file(files, name, written.bytes);
}

std::array<services::Rgb, k_colour_count> shown_colours(const Palette& palette) {
    std::array<services::Rgb, k_colour_count> colours{};
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        colours[c] = {eight_bit(colour[0]), eight_bit(colour[1]), eight_bit(colour[2])};
    }
    return colours;
}

bool in_range(std::int16_t component) {
    return component >= 0 && component <= 63;
}

std::uint8_t eight_bit(std::int16_t component) {
    int value = std::clamp<int>(component, 0, 63);
    // 63 is odd, so no value lies halfway and adding half the divisor rounds.
    return static_cast<std::uint8_t>((value * 255 + 31) / 63);
}

std::int16_t six_bit(std::uint32_t value, std::uint32_t most) {
    // Every width's largest value is odd, so no value lies halfway.
    const std::uint64_t wide = std::min(value, most);
    return static_cast<std::int16_t>((wide * 126 + most) / (2 * std::uint64_t{most}));
}

Palette white_palette() {
    Palette palette;
    palette.components.fill(63);
    return palette;
}

}  // namespace fade
