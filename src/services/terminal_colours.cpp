/*
 * Turns the platform's reading of the terminal into a TerminalAnswer, and passes a reset on once
 * the ending handlers are in.
 */
#include "services/terminal_colours.h"

#include "platform/colour_note.h"
#include "platform/colour_question.h"
#include "platform/signals.h"

namespace services {

const std::array<int, 16> k_entry_of_pc_colour = platform::k_entry_of_pc_colour;

TerminalAnswer terminal_colours() {
    const std::optional<platform::TerminalColourReading> reading =
        platform::ask_terminal_colours(k_colour_answer_wait);
    TerminalAnswer answer;
    answer.no_terminal = !reading;
    if (!reading) return answer;
    answer.konsole = reading->kind == TerminalKind::konsole;
    answer.screen = reading->kind == TerminalKind::screen;
    answer.end = reading->report.end;
    TerminalColours colours;
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        const std::optional<ReportedColour>& colour = reading->report.colours[entry];
        // An entry without a report is not counted: 15 reports of 16 give reported = 15 and leave
        // answer.colours empty.
        if (!colour) continue;
        ++answer.reported;
        colours[entry] = *colour;
    }
    if (answer.reported == static_cast<int>(colours.size())) answer.colours = colours;
    // The default colours sit in further slots of the same report and are taken even when some of
    // the 16 entries are lacking.
    answer.foreground = reading->report.colours[platform::k_foreground_slot];
    answer.background = reading->report.colours[platform::k_background_slot];
    return answer;
}

bool reset_terminal_colours() {
    // It only writes: SIGINT, SIGTERM and SIGHUP end it at once, even
    // while a terminal that stopped reading holds the write.
    platform::install_ending_handlers();
    return platform::reset_terminal_colours();
}

}  // namespace services
