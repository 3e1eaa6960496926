#pragma once
// A file read whole, found, opened and reported as the dialogue finds,
// opens and reports a palette: the same name rules, the same numbered errors.
#include <cstddef>
#include <string>
#include <string_view>

#include "services/call_site.h"

namespace services {

// Up to `most` bytes of the file, from its start, through the file number,
// which is closed again; fewer when the file is shorter. A character device
// has no end, so from one only `most_of_a_device` are read, as many as the
// caller's records would take.
std::string read_whole_file(std::string_view name, int file_number, std::size_t most,
                            std::size_t most_of_a_device,
                            CallSite where = {__builtin_FILE(), __builtin_LINE()});

}  // namespace services
