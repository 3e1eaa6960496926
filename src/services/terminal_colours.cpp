#include "services/terminal_colours.h"

#include "platform/colour_note.h"
#include "platform/colour_question.h"
#include "platform/signals.h"
#include "services/question_end.h"

namespace services {

const std::array<int, 16> k_entry_of_pc_colour = platform::k_entry_of_pc_colour;

QuestionEnd question_end(platform::QuestionEnd end) {
    switch (end) {
        case platform::QuestionEnd::interrupted:
            return QuestionEnd::interrupted;
        case platform::QuestionEnd::stopped:
            return QuestionEnd::stopped;
        case platform::QuestionEnd::ended:
            return QuestionEnd::ended;
        case platform::QuestionEnd::answered:
        case platform::QuestionEnd::timed_out:
            return QuestionEnd::answered;
    }
    return QuestionEnd::answered;
}

namespace {

// A colour as it was reported, each component of its own digits.
std::optional<ReportedRgb> reported(const std::optional<platform::ReportedColour>& colour) {
    if (!colour) return std::nullopt;
    ReportedRgb rgb;
    rgb.most = (std::uint32_t{1} << (4 * colour->digits)) - 1;
    for (std::size_t k = 0; k < 3; ++k) rgb.value[k] = colour->value[k];
    return rgb;
}

}  // namespace

TerminalAnswer terminal_colours() {
    const std::optional<platform::TerminalColourReading> reading =
        platform::ask_terminal_colours(k_colour_answer_wait);
    TerminalAnswer answer;
    answer.no_terminal = !reading;
    if (!reading) return answer;
    answer.konsole = reading->kind == platform::TerminalKind::konsole;
    answer.screen = reading->kind == platform::TerminalKind::screen;
    answer.end = question_end(reading->report.end);
    TerminalColours colours;
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        const std::optional<ReportedRgb> colour = reported(reading->report.colours[entry]);
        if (!colour) continue;
        ++answer.reported;
        colours[entry] = *colour;
    }
    if (answer.reported == static_cast<int>(colours.size())) answer.colours = colours;
    answer.foreground = reported(reading->report.colours[platform::k_foreground_slot]);
    answer.background = reported(reading->report.colours[platform::k_background_slot]);
    return answer;
}

bool reset_terminal_colours() {
    // It only writes: SIGINT, SIGTERM and SIGHUP end it at once, even
    // while a terminal that stopped reading holds the write.
    platform::install_ending_handlers();
    return platform::reset_terminal_colours();
}

}  // namespace services
