#pragma once
// Numbered files: record files read record by record, text output files
// written line by line. Every failure is a numbered error end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/call_site.h"

namespace services {

void open_record_file(std::string_view name, int file_number, int record_length,
                      CallSite where = {__builtin_FILE(), __builtin_LINE()});
void read_record(int file_number, std::int32_t record_number, std::uint8_t* destination, int length,
                 CallSite where = {__builtin_FILE(), __builtin_LINE()});
void open_text_output(std::string_view name, int file_number,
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
// Bytes as they are, with no line end, to a text output file.
void write_file_bytes(int file_number, std::string_view bytes,
                      CallSite where = {__builtin_FILE(), __builtin_LINE()});
void close_file(int file_number, CallSite where = {__builtin_FILE(), __builtin_LINE()});
void close_all_files(CallSite where = {__builtin_FILE(), __builtin_LINE()});

}  // namespace services
