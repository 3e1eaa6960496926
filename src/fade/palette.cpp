#include "fade/palette.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "fade/palette_formats.h"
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

// The one reading of a palette's bytes behind arguments: a fault ends the
// run with 65, a scheme named for a file of one palette with 2; the colours
// the file lacks are named on standard error.
PaletteReading palette_of_bytes(std::string_view bytes, const PaletteRequest& request) {
    PaletteReading reading = read_palette(bytes, request);
    if (reading.fault)
        services::end_with_line(reading.fault->kind == FaultKind::one_palette
                                    ? services::ExitStatus::usage
                                    : services::ExitStatus::malformed,
                                reading.message);
    if (!reading.missing.empty())
        services::note_error_line(std::string(request.name) + ": " + reading.missing);
    return reading;
}

}  // namespace

Palette load_palette_file(std::string_view name) {
    // Whole, one byte more than any format takes, so a longer file is seen to
    // be; a device, which never ends, gives the 48 bytes its records would.
    const std::string bytes =
        services::read_whole_file(name, 1, k_longest_palette_file + 1, Palette{}.components.size());
    const std::string shown = services::shown_typed_name(name);
    const PaletteReading reading = read_palette(bytes, {shown, UnclaimedFile::palette_file});
    // A theme the dialogue cannot use ends it as its other errors end: the
    // report, the key wait, and the reason on standard error.
    if (reading.fault)
        services::raise_error_with_line(services::Error::bad_file_mode, reading.message,
                                        {__builtin_FILE(), __builtin_LINE()});
    if (reading.unclaimed)
        services::note_error_line(shown + ": not a palette file tarnvel reads; read as 48 bytes");
    if (!reading.missing.empty()) services::note_error_line(shown + ": " + reading.missing);
    return reading.palette;
}

namespace {

base::Colour reported_colour(const services::ReportedRgb& rgb) {
    base::Colour colour;
    for (std::size_t k = 0; k < 3; ++k)
        colour.components[k] = base::fraction_component(rgb.value[k], rgb.most);
    return colour;
}

}  // namespace

SourcePalette palette_of_terminal(const services::TerminalAnswer& answer) {
    SourcePalette ansi;
    for (std::size_t entry = 0; entry < answer.colours->size(); ++entry)
        ansi.colours[entry] = reported_colour((*answer.colours)[entry]);
    if (answer.foreground) ansi.foreground = reported_colour(*answer.foreground);
    if (answer.background) ansi.background = reported_colour(*answer.background);
    return pc_order(ansi);
}

std::string terminal_refusal(const services::TerminalAnswer& answer) {
    if (answer.konsole)
        return "terminal: Konsole answers the colour question from a built-in table, not "
               "with the colours it shows";
    if (answer.screen) return "terminal: GNU screen answers no colour question";
    if (answer.no_terminal) return std::string(k_no_terminal);
    if (answer.reported == 0) return "terminal: the terminal did not report its colours";
    return "terminal: the terminal reported " + std::to_string(answer.reported) + " of its " +
           std::to_string(k_colour_count) + " colours";
}

Palette load_any_palette(services::FileRoad& files, std::string_view name,
                         std::optional<std::string_view> scheme) {
    return fade_palette(load_source_palette(files, name, scheme));
}

SourcePalette load_source_palette(services::FileRoad& files, std::string_view name,
                                  std::optional<std::string_view> scheme) {
    if (name == k_terminal_palette) {
        const services::TerminalAnswer answer = services::terminal_colours();
        // A signal that cut the question short ends the run as it asked.
        services::end_on_termination_signal();
        if (answer.end == services::QuestionEnd::interrupted) services::break_program();
        if (answer.end == services::QuestionEnd::stopped) services::end_without_script();
        if (!answer.colours)
            services::end_with_line(services::ExitStatus::colours_unreported,
                                    terminal_refusal(answer));
        return palette_of_terminal(answer);
    }
    // One byte more than any format takes, so a longer file is seen to be.
    const NamedBytes read = read_named_bytes(files, name, k_longest_palette_file + 1);
    if (read.outcome.failed()) {
        // A signal that broke the read off ends the run as it asked.
        services::end_on_termination_signal();
        services::end_with_line(read.outcome.status, read.outcome.line);
    }
    return palette_of_bytes(read.bytes, {services::shown_name(name),
                                         UnclaimedFile::palette_file_if_it_is_one, scheme})
        .source;
}

std::array<services::Rgb, k_colour_count> shown_colours(const Palette& palette) {
    std::array<services::Rgb, k_colour_count> colours{};
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        colours[c] = {eight_bit(colour[0]), eight_bit(colour[1]), eight_bit(colour[2])};
    }
    return colours;
}

std::uint8_t eight_bit(std::int16_t component) {
    return base::eight_bit_of_six_bit(component);
}

std::int16_t six_bit(std::uint32_t value, std::uint32_t most) {
    return base::six_bit_of(value, most);
}

Palette fade_palette(const SourcePalette& source) {
    Palette palette;
    for (std::size_t c = 0; c < source.colours.size(); ++c)
        std::ranges::copy(source.colours[c].six_bit(), palette.colour(static_cast<int>(c)).begin());
    return palette;
}

SourcePalette six_bit_source(const Palette& palette) {
    SourcePalette source;
    for (std::size_t c = 0; c < source.colours.size(); ++c) {
        const auto colour = palette.colour(static_cast<int>(c));
        source.colours[c] = base::six_bit_colour(colour[0], colour[1], colour[2]);
    }
    return source;
}

SourcePalette source_of_bytes(std::string_view bytes) {
    return six_bit_source(palette_from_bytes(bytes));
}

Palette white_palette() {
    Palette palette;
    palette.components.fill(63);
    return palette;
}

}  // namespace fade
