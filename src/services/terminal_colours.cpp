#include "services/terminal_colours.h"

#include "platform/palette_question.h"

namespace services {

std::optional<TerminalColours> terminal_colours() {
    const std::optional<platform::ReportedPalette> reported =
        platform::ask_terminal_colours(k_colour_answer_wait);
    if (!reported) return std::nullopt;
    TerminalColours colours;
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        const platform::ReportedColour& colour = *(*reported)[entry];
        colours[entry].most = (std::uint32_t{1} << (4 * colour.digits)) - 1;
        for (std::size_t k = 0; k < 3; ++k) colours[entry].value[k] = colour.value[k];
    }
    return colours;
}

}  // namespace services
