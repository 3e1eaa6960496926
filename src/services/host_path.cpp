#include "services/host_path.h"

#include <cerrno>
#include <vector>

#include "platform/cp437.h"
#include "platform/file_system.h"

namespace services {

namespace {

std::string host_spelling(const std::string& typed, bool names_in_code_page) {
    if (!names_in_code_page) return typed;
    std::string out;
    for (char c : typed) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 128)
            out += c;
        else
            platform::append_utf8(out, platform::cp437_code_point(byte));
    }
    return out;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_regardless_of_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The existing entry a typed component names: the one spelled as typed,
// else the first in byte order of those equal to it regardless of case,
// which is the upper-case spelling whenever that exists; "" when none is.
std::string matching_entry(const std::vector<std::string>& entries, const std::string& as_typed) {
    const std::string* first = nullptr;
    for (const std::string& entry : entries) {
        if (entry == as_typed) return entry;
        if (same_regardless_of_case(entry, as_typed) && (first == nullptr || entry < *first))
            first = &entry;
    }
    return first != nullptr ? *first : std::string();
}

// The PC stores a name whose extension is empty without its dot.
std::string without_empty_extension(std::string spelling) {
    if (spelling.size() > 1 && spelling.back() == '.' && spelling != "..") spelling.pop_back();
    return spelling;
}

bool entry_exists(const std::string& path) {
    platform::FileInfo info;
    return platform::file_system().entry_status(path, info).ok();
}

// A directory that may be searched but not read: the spelling as typed, then
// the upper-case one, each tried by name; "" when neither is there. A
// directory that may not even be searched leaves it to the open to say so.
std::string entry_by_name(const std::string& directory, const std::string& as_typed,
                          const std::string& resolved) {
    platform::FileInfo info;
    platform::SysResult typed = platform::file_system().entry_status(directory + as_typed, info);
    if (typed.ok()) return as_typed;
    if (typed.error != ENOENT) return as_typed;
    if (resolved != as_typed && entry_exists(directory + resolved)) return resolved;
    return {};
}

}  // namespace

HostPath find_on_host(const ResolvedName& name, bool names_in_code_page) {
    HostPath found{true, true,
                   name.relative ? "" : (name.host_base.empty() ? "/" : name.host_base)};
    if (name.relative)
        for (std::size_t level = 0; level < name.levels_up; ++level) found.path += "../";
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < name.components.size(); ++i) {
        const TypedComponent& component = name.components[i];
        bool last = i + 1 == name.components.size();
        // "A\\B" names A\B, as the host reads a doubled separator.
        if (component.resolved.empty()) continue;
        std::string as_typed =
            without_empty_extension(host_spelling(component.as_typed, names_in_code_page));
        std::string resolved =
            without_empty_extension(host_spelling(component.resolved, names_in_code_page));
        std::string entry;
        platform::SysResult listed =
            platform::file_system().list_directory(found.path.empty() ? "." : found.path, entries);
        if (listed.ok()) {
            entry = matching_entry(entries, as_typed);
        } else if (listed.error == ENOENT || listed.error == ENOTDIR) {
            return {false, false, {}};
        } else {
            entry = entry_by_name(found.path, as_typed, resolved);
        }
        if (entry.empty()) {
            if (!last) return {false, false, {}};
            entry = resolved;
            found.file_found = false;
        }
        found.path += entry;
        if (!last) found.path += '/';
    }
    // The working directory itself, as "C:" or "." names it.
    if (found.path.empty()) found.path += '.';
    return found;
}

}  // namespace services
