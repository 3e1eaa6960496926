#pragma once
// What the standard-error line of an error end names: the file being opened,
// read or written, as the user typed its name, or standard output; which
// rule refused a name; and whether typed input ran out. The file services,
// the console and the line input note it as they go.
#include <string>
#include <string_view>

#include "services/messages.h"
#include "services/name_resolution.h"

namespace services {

void note_file_subject(std::string_view name_as_typed);
// A write to standard output failed: that is what failed, whatever file is open.
void note_standard_output_subject();
void clear_file_subject();
// The rule that refused the noted name, for the hint that says what to change.
void note_name_fault(NameFault fault);
void note_input_ran_out();
// The step count's answer, which reads as 0 when it holds nothing.
void note_integer_answer(std::string_view line);
// Forgets every note, for a run that starts again in the same process.
void forget_error_subject();

// "tarnvel: NAME: TEXT", or "tarnvel: TEXT" with no file named, and a hint
// in parentheses where it is the reason. The name is written as the user's
// terminal shows it: typed PC characters in UTF-8, control characters
// escaped, and an empty name as ''.
std::string error_line(Error error);

// A name as the user's terminal shows it: typed bytes 128 to 255 are PC
// characters, made UTF-8 as the host's name was; other bytes go as they
// came (a name given on the command line is the host's, UTF-8 already), but
// no control character ever reaches the terminal raw (\x1b); an empty name
// is ''. "-", standard input, stays "-".
std::string shown_name(std::string_view name, bool typed_at_terminal = false);
// A name typed at the dialogue, shown so: as PC characters when typed at
// the terminal.
std::string shown_typed_name(std::string_view name);

// The one line of a named file's fault in every mode, for after the
// program's prefix: "NAME: TEXT", and the hint where the rule that refused
// the name is the reason.
std::string file_fault_line(std::string_view name, Error error, NameFault fault = NameFault::none);

// The reason "divide by 0" gives on standard error, with its usual cause
// when the answer was empty.
std::string zero_steps_reason();

}  // namespace services
