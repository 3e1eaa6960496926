#pragma once
// Every status the program can end with, by name: what a caller of tarnvel
// reads to know what happened.
#include <cstdint>

#include "services/messages.h"

namespace services {

enum class ExitStatus : std::uint8_t {
    script_written = 0,  // also every mode that did what it was asked
    no_script = 1,       // the user stopped the run: Esc at the choice, 0 steps
    usage = 2,           // a command line no mode takes
    // What a file holds cannot be read: a malformed script or palette. A
    // file that cannot be found, opened or read ends with the error's number
    // (error_status), in every mode alike.
    malformed = 65,
    // The terminal did not report its colours, cannot do what the mode needs
    // (GNU screen), or there is none at all.
    colours_unreported = 66,
    output_refused = 74,  // standard output refused what a mode printed
    broken = 130,         // Ctrl+C, Ctrl+Break, SIGINT
    reader_gone = 141,    // standard output's reader has gone (EPIPE), as a filter ends
};

// A success under the name a mode that writes no script reads better with.
inline constexpr ExitStatus k_success = ExitStatus::script_written;

// An error end ends with the error's number.
constexpr ExitStatus error_status(Error error) {
    return static_cast<ExitStatus>(static_cast<std::uint8_t>(error));
}

// A quiet end at a signal ends as a shell reports a killed program.
inline constexpr int k_signal_status_base = 128;
constexpr ExitStatus signal_status(int signal) {
    return static_cast<ExitStatus>(k_signal_status_base + signal);
}

constexpr int status_code(ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace services
