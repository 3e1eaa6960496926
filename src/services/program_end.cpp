#include "services/program_end.h"

#include <string>

#include "platform/host.h"
#include "services/console.h"
#include "services/file_access.h"

namespace services {

// Placeholder until the error report lands.
void raise_error(int error_number, CallSite) {
    platform::host().write_output("\r\n" + std::string(message_text(error_number)) + "\r\n");
    close_all_files();
    platform::exit_process(error_number);
}

void end_program(CallSite) {
    close_all_files();
    platform::exit_process(0);
}

void break_program(CallSite) { platform::exit_process(130); }

void end_on_termination_signal() {}

}  // namespace services
