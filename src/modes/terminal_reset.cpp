/*
 * Turns a false from the colour service into the no-terminal line on the streams and the status
 * colours_unreported; otherwise reports success.
 */
#include "modes/terminal_reset.h"

#include "modes/command_line.h"
#include "fade/shown_file.h"
#include "services/terminal_colours.h"

namespace fade {

Outcome run_reset_mode(const ModeArguments&, ModeContext& context) {
    if (!services::reset_terminal_colours()) {
        report(context.streams, k_no_terminal);
        return services::ExitStatus::colours_unreported;
    }
    return services::ExitStatus::success;
}

}  // namespace fade
