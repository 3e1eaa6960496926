#pragma once
// `--reset`: gives this terminal its colours back after a play that was
// killed or cut off, exactly as the play noted them, else the terminal's
// own defaults.
#include "fade/shown_file.h"
#include "services/exit_status.h"

namespace fade {

struct ModeArguments;
struct ModeContext;
// 0, or 66 with no terminal.
Outcome run_reset_mode(const ModeArguments& arguments, ModeContext& context);

}  // namespace fade
