#pragma once
// Finds a resolved name on the host, whose names have case: each component
// the user typed is matched against the entries that exist, without regard to
// case, and a missing file takes its resolved (upper-case) spelling. In a
// directory that may be searched but not listed, the typed spelling and then
// the upper-case one are tried by name. A name with an empty extension
// ("FADE.") is the host's name without the dot.
#include <string>

#include "services/name_resolution.h"

namespace services {

struct HostPath {
    bool directory_found = false;  // false: a directory on the way is missing
    // false: the last component names no entry there, so the file is new;
    // true also when the directory may not be read, and the open decides.
    bool file_found = false;
    // Absolute for a rooted name, else from the host's working directory.
    std::string path;
};

// names_in_code_page: the typed bytes 128 to 255 are PC characters, which the
// host's names hold in UTF-8.
HostPath find_on_host(const ResolvedName& name, bool names_in_code_page);

}  // namespace services
