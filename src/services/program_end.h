#pragma once
// Every way the program ends: the normal end, the ends without a script, the
// error end with its report, and the break end. None of them returns. All of
// them close every file, show the closing key prompt after an error or a
// break at the console, and leave with a status that tells them apart: 0 for
// a written script, 1 when the user chose to stop, the error number, 130 for
// the break (services::ExitStatus names them). An error end also names what failed on standard
// error.
#include <string>
#include <string_view>

#include "services/call_site.h"
#include "services/exit_status.h"
#include "services/messages.h"

namespace services {

[[noreturn]] void raise_error(Error error, CallSite where);
// The error end with the report and the key wait, its standard-error line
// "tarnvel: " and `line` in place of the error's own.
[[noreturn]] void raise_error_with_line(Error error, std::string_view line, CallSite where);
// A line for standard error that does not end the run: "tarnvel: " and
// `line`, written once the terminal is given back (at once without one).
void note_error_line(std::string_view line);
[[noreturn]] void end_program(CallSite where = {__builtin_FILE(), __builtin_LINE()});
// The run ends at the user's word before a script was written: status 1,
// and "tarnvel: " with the reason on standard error when one is given.
[[noreturn]] void end_without_script(std::string_view reason = {},
                                     CallSite where = {__builtin_FILE(), __builtin_LINE()});
// A step count of 0, after "divide by 0": the end without a script, with
// "divide by 0" on standard error and the usual cause of it when the answer
// was empty.
[[noreturn]] void end_at_zero_steps(CallSite where = {__builtin_FILE(), __builtin_LINE()});
// Redirected input ended where a key was awaited: status 62 and the line on
// standard error, but no report.
[[noreturn]] void end_at_input_end(CallSite where = {__builtin_FILE(), __builtin_LINE()});
// A palette that breaks its format (status 65) or a terminal that does not
// report its colours (66): the status, and "tarnvel: " with `line` on
// standard error, but no report.
[[noreturn]] void end_with_line(ExitStatus status, std::string_view line,
                                CallSite where = {__builtin_FILE(), __builtin_LINE()});
[[noreturn]] void break_program(CallSite where = {__builtin_FILE(), __builtin_LINE()});

// Ends the run quietly when SIGTERM or SIGHUP has come: files closed, the
// terminal restored, status 128 + signal. Called wherever the program may
// block or works for long.
void end_on_termination_signal();

// The error report's address field for a call site: "XXXX:XXXX" in upper-case
// hexadecimal, a segment for the calling file and an offset for its line.
std::string address_field(CallSite where);

}  // namespace services
