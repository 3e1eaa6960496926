/*
 * Gets a palette from a file or from the terminal's own colours. The dialogue's path reads the
 * bytes itself, passes them to read_palette and raises a fault on the spot, returning 0-63 values.
 * The argument path returns the colours as their source gives them and hands a failure back as an
 * outcome, which the caller must check before using the palette.
 */
#include "formats/palette_formats.h"

#include <cstddef>
#include <optional>
#include <string>

#include "fade/shown_file.h"
#include "services/error_subject.h"
#include "services/program_end.h"
#include "services/whole_file.h"

namespace fade {

Palette load_palette_file(std::string_view name) {
    // Whole, one byte more than any format takes, so a longer file is seen to
    // be; a device, which never ends, gives the 48 bytes its records would.
    const std::string bytes =
        services::read_whole_file(name, 1, k_longest_palette_file + 1, Palette{}.components.size());
    // Kept in a local because the request holds only a view of the name, which must outlive the
    // call.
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

// Dereferences answer.colours unchecked, so call it only once that is known to be set.
SourcePalette palette_of_terminal(const services::TerminalAnswer& answer) {
    SourcePalette ansi;
    for (std::size_t entry = 0; entry < answer.colours->size(); ++entry)
        ansi.colours[entry] = (*answer.colours)[entry].colour();
    // A default colour the terminal left out keeps its initial value in SourcePalette.
    if (answer.foreground) ansi.foreground = answer.foreground->colour();
    if (answer.background) ansi.background = answer.background->colour();
    return pc_order(ansi);
}

// Known causes are tested before the count: with 8 colours reported and no flag set, the line
// reads "8 of its 16 colours".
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
    // The match is exact, so a file of that name can still be reached as "./terminal".
    if (name == k_terminal_palette) {
        const services::TerminalAnswer answer = streams.terminal_colours();
        // How the question ended is tested before the colours, so Ctrl+C or Esc gives its own
        // status and no refusal text.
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

}  // namespace fade
