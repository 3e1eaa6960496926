#pragma once
// Every way the program ends: the normal end, the error end with its report,
// and the break end. None of them returns. All of them close every file,
// show the closing key prompt after an error or a break at the console, and
// leave with a status that tells the three apart.
#include <string>

#include "services/call_site.h"
#include "services/messages.h"

namespace services {

[[noreturn]] void raise_error(int error_number, CallSite where);
[[noreturn]] void end_program(CallSite where = {__builtin_FILE(), __builtin_LINE()});
[[noreturn]] void break_program(CallSite where = {__builtin_FILE(), __builtin_LINE()});

// Ends the run quietly when SIGTERM or SIGHUP has come: files closed, the
// terminal restored, status 128 + signal. Called wherever the program may
// block or works for long.
void end_on_termination_signal();

// The error report's address field for a call site: "XXXX:XXXX" in upper-case
// hexadecimal, a segment for the calling file and an offset for its line.
std::string address_field(CallSite where);

}  // namespace services
