#pragma once
// Turns the name the user typed into the full path on drive C:, with the
// short-name rules applied, before the host is asked for anything. Pure: the
// current directory is an input.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/messages.h"

namespace services {

// One component the user typed, after the eight-plus-three cuts.
struct TypedComponent {
    std::string as_typed;  // letters as the user typed them
    std::string resolved;  // letters a to z upper-cased
};

struct ResolvedName {
    // "C:\home\user\PALETTE.PAL": the drive, the current directory as the
    // host has it (when the name is relative), and the typed components;
    // slashes stay where the user typed them.
    std::string path;
    // What is left of the current directory's host components (none: the
    // root), spelled as the host has them in path.
    std::vector<std::string> directory;
    // A name below the current directory is found from the host's working
    // directory, climbing this many levels of it first, so its depth never
    // matters.
    bool relative = false;
    std::size_t levels_up = 0;
    // A rooted name found below this host directory instead of the root
    // ("/home/user/", for a name typed with "~/"); empty: the root.
    std::string host_base;
    // The components below it, the last one naming the file; an empty last
    // component names the directory itself. Always at least one.
    std::vector<TypedComponent> components;
};

// Which rule refused a name (error 64): what the user must change.
enum class NameFault : std::uint8_t {
    none,
    short_form,  // a character, a dot or a wildcard the short names do not take
    too_long,    // past the longest path
    above_root,  // ".." past the drive's root
    host_limit,  // past what the host takes in a name or in one part of it
};

struct NameResolution {
    std::optional<Error> error;  // none: name is filled
    NameFault fault = NameFault::none;
    ResolvedName name;
};

// The longest resolved path; the current directory counts as one backslash.
constexpr std::size_t k_max_path_length = 129;

// current_directory: the host's working directory ("/home/user"), or none
// when the host cannot give it.
NameResolution resolve_name(std::string_view name,
                            const std::optional<std::string>& current_directory);

// A new file's name as typed, for one the short-name rules refuse only for
// its length or its dots: each component whole and as typed, but every
// other short-name rule kept (no forbidden character, no wildcard, no
// leading dot, at most 129 characters).
NameResolution resolve_new_long_name(std::string_view name,
                                     const std::optional<std::string>& current_directory);

// The same name as the host spells it: the drive, separators, "." and ".."
// as above, but each component whole and as typed, with no character and no
// length refused. Only an existing host file is ever reached by it, so a name
// holding a byte 0, which no host file has, is error 64.
NameResolution resolve_long_name(std::string_view name,
                                 const std::optional<std::string>& current_directory);

}  // namespace services
