/*
 * Keeps a terminal's colours in a small file of the user's own and puts them back from it. The
 * path comes from the terminal's device number, so writing and resetting meet at the same file.
 * For each changed slot the note holds either the colour that was reported or a plain reset. The
 * reset follows the note when one can be read, and otherwise returns the terminal to its defaults.
 */
#include "platform/colour_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/colour_question.h"
#include "platform/escape_sequences.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr std::string_view k_note_heading = "tarnvel colours 1";
constexpr std::string_view k_console_line = "console";
constexpr std::string_view k_reset_line = "reset ";
// A note is a few hundred bytes; anything longer is none.
constexpr std::size_t k_longest_note = 4096;

// A directory of the user's own, made for the user alone when missing.
bool own_directory(const std::string& path) {
    // A directory that already exists is fine, but then has to pass the same test as a new one.
    // lstat() does not follow links, so a link in its place is refused, as is a directory that
    // group or others can write to.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat found {};
    return ::lstat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode) &&
           found.st_uid == ::getuid() && (found.st_mode & 022) == 0;
}

// Gives an empty path when neither variable is absolute. Only ".cache" is made here; the last
// directory is left to own_directory.
std::string note_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/tarnvel";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    const std::string cache = std::string(home) + "/.cache";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return cache + "/tarnvel";
}

std::string slot_answer(int slot, const ReportedColour& colour) {
    std::string out;
    append_set_colour(out, slot, colour);
    // "ESC ] body ST": the body is the answer's form.
    return out.substr(k_osc.size(), out.size() - k_osc.size() - k_st.size());
}

std::optional<ColourNote> parse_note(std::string_view text) {
    if (!text.starts_with(k_note_heading) || !text.ends_with('\n')) return std::nullopt;
    ColourNote note;
    text.remove_prefix(k_note_heading.size() + 1);
    while (!text.empty()) {
        // The text ends with a newline, and whole lines are taken off its front, so a newline is
        // found each time and end + 1 stays in range.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line == k_console_line) {
            note.console = true;
        } else if (line.starts_with(k_reset_line)) {
            const auto slot = number_below(line.substr(k_reset_line.size()), k_colour_slots);
            if (!slot) return std::nullopt;
            // Marked as changed with no reported colour, the pair that write_colour_note turns
            // back into a reset line.
            note.changed.set(static_cast<std::size_t>(*slot));
        } else {
            const auto answer = parse_colour_answer(line);
            if (!answer || !answer->slot) return std::nullopt;
            note.reported[static_cast<std::size_t>(*answer->slot)] = answer->colour;
            note.changed.set(static_cast<std::size_t>(*answer->slot));
        }
    }
    return note;
}

}  // namespace

std::string colour_note_path(int fd) {
    struct stat terminal {};
    if (::fstat(fd, &terminal) != 0) return {};
    const std::string directory = note_directory();
    if (directory.empty() || !own_directory(directory)) return {};
    return directory + "/terminal-" + std::to_string(major(terminal.st_rdev)) + "-" +
           std::to_string(minor(terminal.st_rdev));
}

bool write_colour_note(const std::string& path, const ColourNote& note) {
    std::string text(k_note_heading);
    text += '\n';
    if (note.console) {
        text += k_console_line;
        text += '\n';
    }
    for (int slot = 0; slot < k_colour_slots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (!note.changed[s]) continue;
        text += note.reported[s] ? slot_answer(slot, *note.reported[s])
                                 : std::string(k_reset_line) + std::to_string(slot);
        text += '\n';
    }
    // Written beside it and renamed over it, so a note is always whole.
    const std::string written = path + ".new";
    const int fd =
        ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open() counts only for a file it creates, so a leftover ".new" file needs
    // fchmod() too. read_colour_note refuses a note with any permission for group or others.
    const bool whole = ::fchmod(fd, 0600) == 0 && write_all(fd, text);
    // close() comes first in the condition so that the descriptor is released even when the write
    // failed.
    if (::close(fd) != 0 || !whole || ::rename(written.c_str(), path.c_str()) != 0) {
        ::unlink(written.c_str());
        return false;
    }
    return true;
}

std::optional<ColourNote> read_colour_note(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting if a pipe has the note's name; O_NOFOLLOW refuses a
    // link there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat found {};
    // One byte more than the limit, so a file that is too long shows itself by 4097 bytes read and
    // is refused, not cut.
    std::array<char, k_longest_note + 1> bytes;
    ssize_t got = -1;
    // Checked on the open descriptor, so the file that passes is the very one that is read.
    if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == ::getuid() &&
        (found.st_mode & 077) == 0)
        got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got <= 0 || static_cast<std::size_t>(got) > k_longest_note) return std::nullopt;
    return parse_note({bytes.data(), static_cast<std::size_t>(got)});
}

bool reset_terminal_colours() {
    UserTerminal terminal;
    if (!terminal.open()) return false;
    const std::string path = colour_note_path(terminal.fd());
    const std::optional<ColourNote> note = path.empty() ? std::nullopt : read_colour_note(path);
    // The note knows which kind of terminal it was written for; the environment is asked only
    // without one.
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
    // The note goes only after the whole restore was written, so a failed write leaves it for
    // another try. The result tells just whether there was a terminal.
    if (write_all(terminal.fd(), out) && note) ::unlink(path.c_str());
    return true;
}

}  // namespace platform
