#pragma once
// What the standard-error line of an error end names: the file being opened,
// read or written, as the user typed its name, and whether typed input ran
// out. The file services and the line input note it as they go.
#include <string>
#include <string_view>

#include "services/messages.h"

namespace services {

void note_file_subject(std::string_view name_as_typed);
void clear_file_subject();
void note_input_ran_out();
// Forgets every note, for a run that starts again in the same process.
void forget_error_subject();

// "tarnvel: NAME: TEXT", or "tarnvel: TEXT" with no file named, and a hint
// in parentheses where one helps the user mend the answer.
std::string error_line(Error error);

}  // namespace services
