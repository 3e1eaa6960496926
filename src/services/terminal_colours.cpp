#include "services/terminal_colours.h"

#include "platform/palette_question.h"

namespace services {

TerminalAnswer terminal_colours() {
    const std::optional<platform::ReportedPalette> reported =
        platform::ask_terminal_colours(k_colour_answer_wait);
    TerminalAnswer answer;
    if (!reported) return answer;
    TerminalColours colours;
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        const std::optional<platform::ReportedColour>& colour = (*reported)[entry];
        if (!colour) continue;
        ++answer.reported;
        colours[entry].most = (std::uint32_t{1} << (4 * colour->digits)) - 1;
        for (std::size_t k = 0; k < 3; ++k) colours[entry].value[k] = colour->value[k];
    }
    if (answer.reported == static_cast<int>(colours.size())) answer.colours = colours;
    return answer;
}

}  // namespace services
