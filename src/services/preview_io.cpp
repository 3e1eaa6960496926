/*
 * Turns colours and PC bytes into terminal text, and finds the host file that a typed name means.
 * The name lookup resolves the text against the current directory, checks that an entry is there
 * and falls back to the typed text. The file comparison builds on that lookup, so both names pass
 * through the same rules first.
 */
#include "services/preview_io.h"

#include <optional>
#include <vector>

#include "platform/colour_sequences.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "services/host_path.h"
#include "services/name_resolution.h"

namespace services {

std::string swatches(std::span<const Rgb> colours, int width, bool gaps, bool direct_colour) {
    std::vector<platform::Rgb> host;
    host.reserve(colours.size());
    for (const Rgb& c : colours) host.push_back({c.red, c.green, c.blue});
    std::string out;
    platform::append_swatches(out, host, width, gaps, direct_colour);
    return out;
}

std::string pc_characters(std::string_view bytes) {
    std::string out;
    // Where char is signed, byte 0xE1 would be -31; the cast keeps it 225 for the lookup.
    for (char c : bytes)
        platform::append_utf8(out, platform::cp437_code_point(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// The host path a resolution reaches, when a file is there.
std::optional<std::string> reached(const NameResolution& resolution) {
    if (resolution.error) return std::nullopt;
    // Names on a command line are in the host's own encoding.
    HostPath found = find_on_host(resolution.name, false);
    platform::FileInfo info;
    if (!found.directory_found || !found.file_found ||
        !platform::file_system().entry_status(found.path, info).ok())
        return std::nullopt;
    return found.path;
}

}  // namespace

std::string host_name_of(std::string_view typed) {
    std::optional<std::string> current;
    // Without a current directory, relative names resolve to an error, but rooted ones still work.
    if (std::string directory; platform::file_system().current_directory(directory).ok())
        current = directory;
    if (std::optional<std::string> path = reached(resolve_name(typed, current))) return *path;
    if (std::optional<std::string> path = reached(resolve_long_name(typed, current))) return *path;
    return std::string(typed);
}

// Inode numbers are unique only within one device, so both must match. If either status call
// fails, the answer is false.
bool same_file(std::string_view typed, std::string_view other) {
    platform::FileInfo first;
    platform::FileInfo second;
    platform::FileSystem& fs = platform::file_system();
    return fs.entry_status(host_name_of(typed), first).ok() &&
           fs.entry_status(host_name_of(other), second).ok() && first.device == second.device &&
           first.inode == second.inode;
}

}  // namespace services
