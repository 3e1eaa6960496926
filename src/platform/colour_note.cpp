/*
 * Stores the terminal's colours as a short text file and gives them back from it. NoteDirectory
 * finds and checks the directory, and its descriptor is what the write, read and remove functions
 * work from, so it must be opened first. A note is a heading, optional flag lines and one line for
 * each changed slot; write_colour_note and parse_note are the two halves of that format and must
 * agree. reset_terminal_colours joins the parts: it finds the note by the terminal's device
 * number, sends the restoring bytes and then drops the note.
 */
#include "platform/colour_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/colour_question.h"
#include "platform/escape_sequences.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// These words are both written and matched, so changing one makes notes already on disk
// unreadable. The space ending the reset word parts it from the slot number.
constexpr std::string_view k_note_heading = "tarnvel colours 1";
constexpr std::string_view k_console_line = "console";
constexpr std::string_view k_kept_line = "kept";
constexpr std::string_view k_reset_line = "reset ";
// A note is a few hundred bytes; anything longer is none.
constexpr std::size_t k_longest_note = 4096;

constexpr std::string_view k_directory_name = "tarnvel";
constexpr std::string_view k_cache_name = ".cache";

bool users_own(const struct stat& found) {
    return found.st_uid == ::getuid();
}

// Nobody but the user can add, rename or remove an entry in it.
bool private_directory(int fd) {
    // Mode 022 is the write bit of group and others: 0755 passes, 0775 does not. Asking the open
    // descriptor means the directory checked is the one used later.
    struct stat found {};
    return ::fstat(fd, &found) == 0 && S_ISDIR(found.st_mode) && users_own(found) &&
           (found.st_mode & 022) == 0;
}

// One level down from `parent`, made for the user alone when `make` and
// missing; -1 when there is none. A link is followed only where `follow`.
int open_level(int parent, const std::string& name, bool make, bool follow) {
    // An entry that already exists is no failure here; the open below turns it down if it is not a
    // directory.
    if (make && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    return ::openat(parent, name.c_str(), flags);
}

// The components of an absolute path; none for a path that is not one, or
// that climbs with "." or "..".
std::optional<std::vector<std::string>> components(std::string_view path) {
    if (!path.starts_with('/')) return std::nullopt;
    std::vector<std::string> found;
    // Each pass starts at a slash, and empty parts are dropped: "//home/user/" gives "home" and
    // "user", and "/" alone gives an empty list, which still counts as a path.
    while (!path.empty()) {
        path.remove_prefix(1);
        const std::size_t end = std::min(path.find('/'), path.size());
        const std::string_view part = path.substr(0, end);
        path.remove_prefix(end);
        if (part == "." || part == "..") return std::nullopt;
        if (!part.empty()) found.emplace_back(part);
    }
    return found;
}

std::string slot_answer(int slot, const ReportedColour& colour) {
    std::string out;
    append_set_colour(out, slot, colour);
    // "ESC ] body ST": the body is the answer's form.
    return out.substr(k_osc.size(), out.size() - k_osc.size() - k_st.size());
}

std::optional<ColourNote> parse_note(std::string_view text) {
    // The closing newline lets every search for a line end below succeed, and makes the text long
    // enough to skip the heading and one character more. A note cut off inside a line is refused
    // whole.
    if (!text.starts_with(k_note_heading) || !text.ends_with('\n')) return std::nullopt;
    ColourNote note;
    text.remove_prefix(k_note_heading.size() + 1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line == k_console_line) {
            note.console = true;
        } else if (line == k_kept_line) {
            note.kept = true;
        } else if (line.starts_with(k_reset_line)) {
            const auto slot = number_below(line.substr(k_reset_line.size()), k_colour_slots);
            if (!slot) return std::nullopt;
            // Changed but without a reported colour: the play altered this slot and the terminal
            // had not told its colour, so there is only a reset to give.
            note.changed.set(static_cast<std::size_t>(*slot));
        } else {
            // One line that is not understood refuses the whole note, so colours are never
            // restored from half of one.
            const auto answer = parse_colour_answer(line);
            if (!answer || !answer->slot) return std::nullopt;
            note.reported[static_cast<std::size_t>(*answer->slot)] = answer->colour;
            note.changed.set(static_cast<std::size_t>(*answer->slot));
        }
    }
    return note;
}

}  // namespace

NoteDirectory::~NoteDirectory() {
    if (fd_ >= 0) ::close(fd_);
}

bool NoteDirectory::open(bool make) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An absolute XDG_RUNTIME_DIR settles the matter: when it is refused, HOME is not tried
    // instead.
    if (runtime != nullptr && runtime[0] == '/') return open_runtime(runtime, make);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return open_home(home, make);
    return false;
}

// The runtime directory is the user's alone by its own mode.
bool NoteDirectory::open_runtime(const std::string& runtime, bool make) {
    const int base = ::open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat found {};
    if (base < 0 || ::fstat(base, &found) != 0 || !users_own(found) ||
        (found.st_mode & 0777) != 0700) {
        if (base >= 0) ::close(base);
        refused_ = runtime;
        return false;
    }
    const std::string name(k_directory_name);
    fd_ = open_level(base, name, make, false);
    ::close(base);
    // A directory that fails the check stays in fd_ until the destructor closes it, so callers
    // must go by the result and not by fd().
    if (fd_ >= 0 && private_directory(fd_)) return true;
    refused_ = runtime + "/" + name;
    return false;
}

// From the first directory the user owns down, each is the user's own and
// writable by nobody else; above it, the system's directories are taken as
// they are.
bool NoteDirectory::open_home(const std::string& home, bool make) {
    std::optional<std::vector<std::string>> path = components(home);
    if (!path) {
        refused_ = home;
        return false;
    }
    // Only the two names added below may be created, never a part of HOME itself. For /home/user
    // this is 2, so .cache at index 2 and tarnvel at 3 can be made.
    const std::size_t made_from = path->size();
    path->emplace_back(k_cache_name);
    path->emplace_back(k_directory_name);
    int level = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string walked;
    bool owned = false;
    // At pass k, level is the directory reached after k components, with the root at 0. The extra
    // pass at the end checks the last directory before it is handed over.
    for (std::size_t k = 0; level >= 0 && k <= path->size(); ++k) {
        struct stat found {};
        owned = owned || (::fstat(level, &found) == 0 && users_own(found));
        if ((owned && !private_directory(level)) || (k == path->size() && !owned)) break;
        if (k == path->size()) {
            fd_ = level;
            return true;
        }
        walked += "/" + (*path)[k];
        const bool ours_to_make = k >= made_from;
        // A link is followed only among the system's directories above the user's own, so /home
        // may be one, but nothing below the first owned directory.
        const int next =
            open_level(level, (*path)[k], make && ours_to_make, !owned && !ours_to_make);
        ::close(level);
        level = next;
    }
    if (level >= 0) ::close(level);
    // A component is added to walked before it is opened, so this names the one that failed to
    // open or to pass the check; empty means the root itself.
    refused_ = walked.empty() ? "/" : walked;
    return false;
}

std::string colour_note_name(int fd) {
    struct stat terminal {};
    if (::fstat(fd, &terminal) != 0) return {};
    // The device number is the same for a later run on the same terminal, which is how it finds
    // the note: major 136 and minor 3 give "terminal-136-3".
    return "terminal-" + std::to_string(major(terminal.st_rdev)) + "-" +
           std::to_string(minor(terminal.st_rdev));
}

bool write_colour_note(const NoteDirectory& directory, const std::string& name,
                       const ColourNote& note) {
    std::string text(k_note_heading);
    text += '\n';
    if (note.console) {
        text += k_console_line;
        text += '\n';
    }
    if (note.kept) {
        text += k_kept_line;
        text += '\n';
    }
    for (int slot = 0; slot < k_colour_slots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (!note.changed[s]) continue;
        text += note.reported[s] ? slot_answer(slot, *note.reported[s])
                                 : std::string(k_reset_line) + std::to_string(slot);
        text += '\n';
    }
    // Written beside it under a name of this process's own and renamed over
    // it, so a note is always whole, even with two plays at once.
    const std::string written = name + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::openat(directory.fd(), written.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The umask can narrow the mode given at opening, and a file left over under this name keeps
    // its old one, so the mode is set outright.
    const bool whole = ::fchmod(fd, 0600) == 0 && write_all(fd, text);
    // The close comes first so that it happens even after a failed write. Until the rename
    // succeeds, an earlier note stays untouched.
    if (::close(fd) != 0 || !whole ||
        ::renameat(directory.fd(), written.c_str(), directory.fd(), name.c_str()) != 0) {
        ::unlinkat(directory.fd(), written.c_str(), 0);
        return false;
    }
    return true;
}

std::optional<ColourNote> read_colour_note(const NoteDirectory& directory,
                                           const std::string& name) {
    // O_NONBLOCK keeps a FIFO under this name from holding up the open; the regular-file test then
    // refuses it.
    const int fd =
        ::openat(directory.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat found {};
    // The one spare byte shows up a file that is too long: 4096 bytes are accepted, while a read
    // of 4097 is refused.
    std::array<char, k_longest_note + 1> bytes;
    ssize_t got = -1;
    if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && users_own(found) &&
        (found.st_mode & 077) == 0)
        got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got <= 0 || static_cast<std::size_t>(got) > k_longest_note) return std::nullopt;
    return parse_note({bytes.data(), static_cast<std::size_t>(got)});
}

void remove_colour_note(const NoteDirectory& directory, const std::string& name) {
    ::unlinkat(directory.fd(), name.c_str(), 0);
}

bool reset_terminal_colours() {
    UserTerminal terminal;
    if (!terminal.open()) return false;
    NoteDirectory directory;
    const std::string name = colour_note_name(terminal.fd());
    const std::optional<ColourNote> note =
        !name.empty() && directory.open(false) ? read_colour_note(directory, name) : std::nullopt;
    // What the note recorded goes before the environment, which is asked only when there is no
    // note.
    const bool console =
        note ? note->console : terminal_kind_from_environment() == TerminalKind::linux_console;
    std::string out;
    if (note) {
        out = colour_restore(note->reported, note->changed, console);
    } else if (console) {
        out = k_console_reset;
    } else {
        // Some terminals take no bare or multi-entry reset: one for each entry.
        for (int slot = 0; slot < k_colour_slots; ++slot) append_reset_colour(out, slot);
    }
    // The note goes only once all the bytes are written, so a failed write leaves it for another
    // try. The result is true even then: it tells only that a terminal was found.
    if (write_all(terminal.fd(), out) && note) remove_colour_note(directory, name);
    return true;
}

}  // namespace platform
