// The entry point: the mode the arguments name, from the one table of modes,
// with the context made for that row alone. With no argument, the dialogue.
#include <optional>
#include <string>
#include <vector>

#include "modes/command_line.h"
#include "platform/real_host.h"
#include "platform/standard_streams.h"
#include "services/console.h"
#include "services/exit_status.h"
#include "services/real_file_road.h"
#include "services/real_player_io.h"
#include "services/real_streams.h"

int main(int argc, char** argv) {
    // Remembered before anything takes the descriptor: a mode must not call
    // a closed standard output's /dev/null a success.
    const bool output_closed = platform::standard_output_closed();
    platform::open_missing_standard_streams();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const fade::CommandLine line = fade::read_command_line(arguments);
    const fade::Needs needs = fade::needs_of(line);
    if (output_closed && needs != fade::Needs::console)
        platform::refuse_writes_on_standard_output();
    services::RealStreams streams;
    services::RealFileRoad files;
    std::optional<services::RealPlayerIo> player;
    fade::ModeContext context{streams, files};
    switch (needs) {
        case fade::Needs::console:
            platform::start_real_host();
            services::start_console();
            break;
        case fade::Needs::player_terminal:
            context.terminal = &player.emplace();
            break;
        case fade::Needs::streams:
            break;
    }
    return services::status_code(fade::run_command_line(line, context));
}
