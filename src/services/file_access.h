#pragma once
// Numbered files: record files read record by record, text output files
// written line by line. Every failure is a numbered error end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/call_site.h"
#include "services/messages.h"
#include "services/name_resolution.h"

namespace services {

// How a name is looked for on the host.
enum class NameRules : std::uint8_t {
    // As typed at the dialogue: the short-name rules, then the long-name rule.
    typed,
    // As given on the command line, a Linux path: the file of that exact
    // name when there is one, else the one the typed rules find; a new file
    // takes the name exactly as given.
    command_line,
};

// Where a name leads for reading, found as open_record_file finds a typed
// name (after the exact name, for a name from the command line): the
// host path to open (which the open may still refuse: a missing file is
// the host's to report), or the error that stops it before any open, with
// the rule that refused a bad name.
struct FoundFile {
    std::string host_path;
    std::optional<Error> error;
    NameFault name_fault = NameFault::none;
};
FoundFile find_file_to_read(std::string_view name, NameRules rules, bool names_in_code_page);

// The error a host's refusal means, from the tables every file call takes
// its error from: of an open for reading, and of a read or a write.
Error open_error(int host_error);
Error transfer_error(int host_error);

// Whether two names given on the command line reach the same file (device
// and inode) on the host, "-" being standard input; a device never counts.
bool same_file(std::string_view name, std::string_view other);

// A typed name, as the dialogue reads its palette.
void open_record_file(std::string_view name, int file_number, int record_length,
                      CallSite where = {__builtin_FILE(), __builtin_LINE()});
void read_record(int file_number, std::int32_t record_number, std::uint8_t* destination, int length,
                 CallSite where = {__builtin_FILE(), __builtin_LINE()});
void open_text_output(std::string_view name, int file_number, NameRules rules = NameRules::typed,
                      CallSite where = {__builtin_FILE(), __builtin_LINE()});
// A name given on the command line as a file to write whole, found as
// open_text_output finds it: written under a temporary name in its
// directory, which takes its place only when close_file closes it complete.
// Every other end (an error, a signal, close_all_files) removes what was
// written, leaving a file of that name as it was. A device or a FIFO, and
// a file in a directory the user may not write, are written in place.
void open_replacing_output(std::string_view name, int file_number,
                           CallSite where = {__builtin_FILE(), __builtin_LINE()});
// Standard output as a text output file: a disk file it was redirected to
// keeps what it holds, as any pipe or device is never cut.
void open_standard_output(int file_number, CallSite where = {__builtin_FILE(), __builtin_LINE()});
void write_text_line(int file_number, std::string_view text,
                     CallSite where = {__builtin_FILE(), __builtin_LINE()});
// The next bytes of a record file, read in order from where it stands, up to
// `most`; how many came, 0 only at its end.
std::size_t read_file_bytes(int file_number, std::uint8_t* destination, std::size_t most,
                            CallSite where = {__builtin_FILE(), __builtin_LINE()});
// The open file is a character device (a terminal, /dev/zero): it has no
// end to read up to.
bool is_character_device(int file_number);
// Bytes as they are, with no line end, to a text output file.
void write_file_bytes(int file_number, std::string_view bytes,
                      CallSite where = {__builtin_FILE(), __builtin_LINE()});
void close_file(int file_number, CallSite where = {__builtin_FILE(), __builtin_LINE()});
void close_all_files(CallSite where = {__builtin_FILE(), __builtin_LINE()});

}  // namespace services
