#include "fade/palette.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "fade/palette_formats.h"
#include "fade/shown_file.h"
#include "services/error_subject.h"
#include "services/program_end.h"
#include "services/whole_file.h"

namespace fade {

Palette palette_from_bytes(std::string_view bytes) {
    Palette palette;
    for (std::size_t n = 0; n < std::min(bytes.size(), palette.components.size()); ++n)
        palette.components[n] = static_cast<unsigned char>(bytes[n]);
    return palette;
}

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

ArgumentPalette read_argument_palette(services::Streams& streams, services::FileRoad& files,
                                      std::string_view name,
                                      std::optional<std::string_view> scheme) {
    ArgumentPalette argument;
    if (name == k_terminal_palette) {
        const services::TerminalAnswer answer = streams.terminal_colours();
        if (answer.end == services::QuestionEnd::interrupted)
            argument.outcome = services::ExitStatus::broken;
        else if (answer.end == services::QuestionEnd::stopped)
            argument.outcome = services::ExitStatus::stopped;
        else if (!answer.colours)
            argument.outcome = {services::ExitStatus::colours_unreported, terminal_refusal(answer)};
        else
            argument.palette = palette_of_terminal(answer);
        return argument;
    }
    const NamedPalette named = read_named_palette(files, name, scheme);
    argument.outcome = named.outcome;
    if (named.outcome.failed()) return argument;
    if (!named.reading.missing.empty())
        report(streams, services::shown_name(name) + ": " + named.reading.missing);
    argument.palette = named.reading.source;
    return argument;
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
