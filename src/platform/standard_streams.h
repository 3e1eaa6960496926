#pragma once
// Standard output, standard error and the signals that touch them, as the
// modes that do not take the terminal have them: what kind of stream
// standard output is, whole writes to it with the reason of a refusal, a
// closed one kept refused, and a refused or oversized write made an error
// the caller sees. They never change the terminal's mode: they only write
// to it.
#include <string>
#include <string_view>

#include "base/terminal_io.h"

namespace platform {

using OutputFacts = base::OutputFacts;

OutputFacts standard_output_facts();

// When standard output is a terminal: from now on a signal that ends the
// process puts its colours back first; true when it did so.
// `clear_colour_guard` ends it.
bool guard_standard_output_colours();
void clear_colour_guard();

// Why standard output refused bytes: empty when it took them all.
struct WriteRefusal {
    std::string text;
    bool reader_gone = false;  // EPIPE: its reader has gone
};
WriteRefusal write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view text);

// A write to a pipe whose reader has gone fails with EPIPE instead of
// ending the process unseen.
void take_refused_writes_as_errors();
// A write past the file size limit fails with EFBIG instead of ending the
// process.
void take_oversized_writes_as_errors();

// Standard output was closed when the program started. Call it before
// anything opens a descriptor.
bool standard_output_closed();
// From now on every write to standard output is refused (EBADF), while its
// descriptor stays taken, so no file the program opens lands there.
void refuse_writes_on_standard_output();

}  // namespace platform
