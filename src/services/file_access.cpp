#include "services/file_access.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/host.h"
#include "services/error_subject.h"
#include "services/host_path.h"
#include "services/name_resolution.h"
#include "services/program_end.h"

namespace services {

namespace {

constexpr int k_highest_file_number = 255;
constexpr std::size_t k_text_buffer_size = 512;

enum class FileKind : std::uint8_t { free, record, text_output };

struct OpenFile {
    FileKind kind = FileKind::free;
    int handle = -1;
    bool character_device = false;
    std::string resolved_path;
    platform::FileInfo identity;
    int record_length = 0;
    // A record file that cannot seek (a FIFO, a pipe) is read in order, and
    // this is where it has got to.
    bool in_order = false;
    std::int64_t next_position = 0;
    std::array<std::uint8_t, k_text_buffer_size> buffer{};
    std::size_t buffer_size = k_text_buffer_size;
    std::size_t fill = 0;
    bool cut_pending = false;
    // A file written whole under a temporary name (resolved_path): where it
    // goes when its writer closes it. Any other end removes it.
    std::string replaces;
};

// Every number's state lives here, so opening a file never needs memory;
// made at the first open, so a run that opens no numbered file never
// touches its pages (a sixth of the program's start-up floor).
std::optional<std::array<OpenFile, k_highest_file_number + 1>> files;

OpenFile* open_file(int number) {
    if (number < 1 || number > k_highest_file_number || !files) return nullptr;
    OpenFile& file = (*files)[static_cast<std::size_t>(number)];
    return file.kind == FileKind::free ? nullptr : &file;
}

// Frees the number before anything is reported, so no failure leaves it
// bound to a handle that is gone.
int release(OpenFile& file) {
    int handle = file.handle;
    file = OpenFile{};
    return handle;
}

// What the host's errno says happened, in the terms of the file services.
enum class Condition : std::uint8_t {
    file_not_found,
    path_not_found,
    access_denied,
    sharing_violation,  // a file in use by the host (a running program)
    out_of_room,        // the disk is full, or the file may grow no further
    no_such_unit,
    drive_not_ready,
    unreadable_media,
    device_not_ready,
    other_fault,
    name_too_long,  // past the host's limits for a name or one part of it
    anything_else,
};

struct HostCondition {
    int host_error;
    Condition condition;
};

constexpr std::array k_host_conditions{
    HostCondition{ENOENT, Condition::file_not_found},
    HostCondition{ENOTDIR, Condition::path_not_found},
    HostCondition{EACCES, Condition::access_denied},
    HostCondition{EPERM, Condition::access_denied},
    HostCondition{EROFS, Condition::access_denied},
    HostCondition{EISDIR, Condition::access_denied},
    // A handle opened without the access the call needs (a palette the user
    // may only write).
    HostCondition{EBADF, Condition::access_denied},
    HostCondition{ETXTBSY, Condition::sharing_violation},
    HostCondition{ENOSPC, Condition::out_of_room},
    HostCondition{EDQUOT, Condition::out_of_room},
    HostCondition{EFBIG, Condition::out_of_room},
    HostCondition{ENXIO, Condition::no_such_unit},
    HostCondition{ENODEV, Condition::no_such_unit},
    HostCondition{ENOMEDIUM, Condition::drive_not_ready},
    HostCondition{EMEDIUMTYPE, Condition::unreadable_media},
    HostCondition{ETIMEDOUT, Condition::device_not_ready},
    HostCondition{EIO, Condition::other_fault},
    HostCondition{ENAMETOOLONG, Condition::name_too_long},
};

Condition condition_of(int host_error) {
    for (const HostCondition& row : k_host_conditions)
        if (row.host_error == host_error) return row.condition;
    return Condition::anything_else;
}

// The call the host refused.
enum class Call : std::uint8_t {
    open_record,          // the first attempt, and each retry with less access
    open_text,            // the first attempt
    open_after_creating,  // the open that follows a successful create
    create,
    transfer,  // a read, write, cut, status or close
};

struct Meaning {
    Condition condition;
    std::array<Error, 5> by_call;  // in the order of Call
};

using enum Error;
// A refused transfer that meets a full disk is a write that took fewer bytes.
// clang-format off
constexpr std::array k_meanings{
    //                                  open_record             open_text               open_after_creating     create                  transfer
    Meaning{Condition::file_not_found,    {file_not_found,         file_not_found,         file_not_found,         file_not_found,         device_io_error}},
    Meaning{Condition::path_not_found,    {path_not_found,         path_not_found,         too_many_files,         too_many_files,         device_io_error}},
    Meaning{Condition::access_denied,     {path_file_access_error, path_file_access_error, path_file_access_error, path_file_access_error, path_file_access_error}},
    Meaning{Condition::sharing_violation, {permission_denied,      permission_denied,      permission_denied,      path_file_access_error, permission_denied}},
    Meaning{Condition::out_of_room,       {path_file_access_error, too_many_files,         too_many_files,         too_many_files,         disk_full}},
    Meaning{Condition::no_such_unit,      {device_unavailable,     device_unavailable,     device_unavailable,     device_unavailable,     device_unavailable}},
    Meaning{Condition::drive_not_ready,   {disk_not_ready,         disk_not_ready,         disk_not_ready,         disk_not_ready,         disk_not_ready}},
    Meaning{Condition::unreadable_media,  {disk_media_error,       disk_media_error,       disk_media_error,       disk_media_error,       disk_media_error}},
    Meaning{Condition::device_not_ready,  {device_timeout,         device_timeout,         device_timeout,         device_timeout,         device_timeout}},
    Meaning{Condition::other_fault,       {device_io_error,        device_io_error,        device_io_error,        device_io_error,        device_io_error}},
    Meaning{Condition::name_too_long,     {bad_file_name,          bad_file_name,          bad_file_name,          bad_file_name,          device_io_error}},
    Meaning{Condition::anything_else,     {path_file_access_error, too_many_files,         too_many_files,         too_many_files,         device_io_error}},
};
// clang-format on

// The host took fewer bytes than given: on a device that is a device fault.
Error short_write_error(bool character_device) {
    return character_device ? Error::device_io_error : Error::disk_full;
}

Error error_for(int host_error, Call call, bool character_device = false) {
    Condition condition = condition_of(host_error);
    if (call == Call::transfer && condition == Condition::out_of_room)
        return short_write_error(character_device);
    for (const Meaning& row : k_meanings)
        if (row.condition == condition) return row.by_call[static_cast<std::size_t>(call)];
    return Error::device_io_error;
}

bool access_denied(int host_error) {
    Condition condition = condition_of(host_error);
    return condition == Condition::access_denied || condition == Condition::sharing_violation;
}

// Ends the run for a call the host refused, with the error the tables give.
// A call that waited and was broken off (EINTR) was broken by Ctrl+C, which
// ends the run as at a prompt, or by SIGTERM or SIGHUP, which end it quietly.
[[noreturn]] void fail(int host_error, Call call, CallSite where, bool character_device = false) {
    if (host_error == EINTR) {
        end_on_termination_signal();
        break_program(where);
    }
    if (condition_of(host_error) == Condition::name_too_long)
        note_name_fault(NameFault::host_limit);
    raise_error(error_for(host_error, call, character_device), where);
}

// Where a typed name is found on the host.
struct Located {
    std::optional<std::string> current;  // the working directory, asked once
    std::optional<std::string> home;     // the home directory, for a name typed with "~/"
    NameResolution resolution;           // by the short-name rules
    ResolvedName name;                   // what is opened: the short name or the long one
    std::string host_path;               // empty until the name is found on the host
    bool long_name = false;              // the name as typed names an existing file
    bool code_page = false;              // typed bytes 128 to 255 are PC characters
};

// Names typed at the terminal are in code page 437; those from a file of
// answers or the command line in the host's own encoding.
bool names_in_code_page() {
    return platform::host().input_is_terminal();
}

std::optional<std::string> current_directory() {
    std::string directory;
    if (!platform::file_system().current_directory(directory).ok()) return std::nullopt;
    return directory;
}

bool same_components(const ResolvedName& a, const ResolvedName& b) {
    if (a.relative != b.relative || a.levels_up != b.levels_up || a.host_base != b.host_base ||
        a.components.size() != b.components.size())
        return false;
    for (std::size_t i = 0; i < a.components.size(); ++i)
        if (a.components[i].as_typed != b.components[i].as_typed) return false;
    return true;
}

using NameRulesOf = NameResolution (*)(std::string_view, const std::optional<std::string>&);

// "~/" at the start of a typed name is the home directory, as a shell reads
// it: the rest is resolved below it as a relative name is below the working
// directory, and the home directory counts as one backslash likewise.
NameResolution resolved_name(const Located& file, std::string_view typed, NameRulesOf rules) {
    if (!file.home || !typed.starts_with("~/")) return rules(typed, file.current);
    NameResolution resolution = rules(typed.substr(2), file.home);
    ResolvedName& name = resolution.name;
    if (resolution.error || !name.relative) return resolution;
    std::string base(1, '/');
    for (const std::string& part : name.directory) {
        base += part;
        base += '/';
    }
    name.host_base = std::move(base);
    name.relative = false;
    name.levels_up = 0;
    return resolution;
}

// A long host name the short-name rules cannot reach: used only when it
// names an existing file (not a directory), so no name the rules take to a
// new file changes its meaning.
bool found_long_name(Located& file, std::string_view typed) {
    NameResolution resolution = resolved_name(file, typed, resolve_long_name);
    if (resolution.error) return false;
    // Spelled as the short name was, it finds what the short name found.
    if (!file.resolution.error && same_components(resolution.name, file.resolution.name))
        return false;
    HostPath found = find_on_host(resolution.name, file.code_page);
    platform::FileInfo info;
    if (!found.directory_found || !found.file_found ||
        !platform::file_system().entry_status(found.path, info).ok() || info.directory)
        return false;
    file.name = std::move(resolution.name);
    file.host_path = std::move(found.path);
    file.long_name = true;
    return true;
}

// Why a name reaches no file, and which rule refused it.
struct Miss {
    std::optional<Error> error;
    NameFault fault = NameFault::none;
};

// A new output name that the short-name rules refuse only for its length or
// its dots is created as typed, in its directory found as any other's, so a
// run never loses its answers at the last one for a name Linux holds.
std::optional<Miss> new_long_name(Located& file, std::string_view typed) {
    NameResolution resolution = resolved_name(file, typed, resolve_new_long_name);
    if (resolution.error) {
        if (resolution.fault != NameFault::too_long) return std::nullopt;
        return Miss{resolution.error, resolution.fault};
    }
    HostPath found = find_on_host(resolution.name, file.code_page);
    if (!found.directory_found) return Miss{Error::path_not_found};
    file.name = std::move(resolution.name);
    file.host_path = std::move(found.path);
    return Miss{};
}

// The one place a typed name is looked for on the host: the short name's
// file, or, when the rules refuse the name or its file or directory is
// missing, an existing file that the name as typed names.
Miss locate(Located& file, std::string_view typed, FileKind kind) {
    if (file.resolution.error) {
        if (found_long_name(file, typed)) return {};
        if (kind == FileKind::text_output && file.resolution.fault == NameFault::short_form)
            if (std::optional<Miss> made = new_long_name(file, typed)) return *made;
        // A palette is only ever an existing file: the short-name rules are
        // no reason for a file that is not there. A new output name keeps
        // those the long name keeps too.
        NameFault fault = file.resolution.fault;
        return {file.resolution.error, kind == FileKind::record && fault == NameFault::short_form
                                           ? NameFault::none
                                           : fault};
    }
    HostPath found = find_on_host(file.resolution.name, file.code_page);
    if (found.directory_found && found.file_found) {
        file.name = std::move(file.resolution.name);
        file.host_path = std::move(found.path);
        return {};
    }
    if (found_long_name(file, typed)) return {};
    if (!found.directory_found) return {Error::path_not_found};
    file.name = std::move(file.resolution.name);
    file.host_path = std::move(found.path);
    return {};
}

void find_host_path(Located& file, std::string_view typed, FileKind kind, CallSite where) {
    const Miss miss = locate(file, typed, kind);
    if (!miss.error) return;
    note_name_fault(miss.fault);
    raise_error(*miss.error, where);
}

Located located(std::string_view typed, bool code_page) {
    Located file;
    file.current = current_directory();
    std::string home;
    if (typed.starts_with("~/") && platform::file_system().home_directory(home).ok())
        file.home = std::move(home);
    file.code_page = code_page;
    file.resolution = resolved_name(file, typed, resolve_name);
    return file;
}

// A name given on the command line names this host file as it is.
bool exists_as_given(std::string_view name) {
    platform::FileInfo info;
    return !name.empty() && platform::file_system().entry_status(std::string(name), info).ok();
}

// A number a file may be opened under: in range, and free.
void check_number(int number, CallSite where) {
    if (number < 1 || number > k_highest_file_number)
        raise_error(Error::bad_file_name_or_number, where);
    if (open_file(number) != nullptr) raise_error(Error::file_already_open, where);
}

// Resolves the name and checks the number: what both opens do before the
// host is asked to open anything. A name the rules refuse is looked for as
// typed at once, as its refusal comes before any other check.
Located checked_name(std::string_view typed, int number, FileKind kind, CallSite where) {
    Located file = located(typed, names_in_code_page());
    if (file.resolution.error == Error::bad_file_name) {
        find_host_path(file, typed, kind, where);
    } else if (file.resolution.error) {
        raise_error(*file.resolution.error, where);
    }
    check_number(number, where);
    return file;
}

// The path the text-output check compares: the one the host will be asked for.
const std::string& resolved_path(const Located& file) {
    return file.host_path.empty() ? file.resolution.name.path : file.name.path;
}

bool disk_file_open(const std::string& resolved_path, const platform::FileInfo* identity) {
    for (int number = 1; number <= k_highest_file_number; ++number) {
        const OpenFile* file = open_file(number);
        if (file == nullptr || file->character_device) continue;
        if (file->resolved_path == resolved_path) return true;
        if (identity != nullptr && file->identity.device == identity->device &&
            file->identity.inode == identity->inode)
            return true;
    }
    return false;
}

// Binds an opened handle to the number, after what the host says it is.
// On any failure the handle is closed and the number stays free.
void bind(int number, int handle, FileKind kind, ResolvedName& name, int record_length,
          CallSite where) {
    platform::FileSystem& fs = platform::file_system();
    platform::FileInfo info;
    platform::SysResult status = fs.status(handle, info);
    int refusal = status.error;
    std::optional<Error> failure;
    if (status.ok() && kind == FileKind::text_output && !info.character_device &&
        disk_file_open(name.path, &info))
        failure = Error::file_already_open;
    else if (status.ok() && info.character_device && !fs.set_raw_transfer(handle).ok())
        failure = Error::device_io_error;
    if (refusal != 0 || failure) {
        fs.close(handle);
        if (failure) raise_error(*failure, where);
        fail(refusal, Call::transfer, where);
    }

    if (!files) files.emplace();
    OpenFile& file = (*files)[static_cast<std::size_t>(number)];
    file.kind = kind;
    file.handle = handle;
    file.character_device = info.character_device;
    file.resolved_path = std::move(name.path);
    file.identity = info;
    file.record_length = record_length;
    file.buffer_size = info.character_device ? 1 : k_text_buffer_size;
    file.fill = 0;
    // A pipe or socket named as the script has no old contents to cut, and
    // the host refuses to cut one.
    file.cut_pending = kind == FileKind::text_output && info.regular_file;
}

struct WriteOutcome {
    int host_error = 0;        // the errno of a call the host refused
    bool short_write = false;  // fewer bytes taken than given: the file is closed at once
    bool ok() const { return host_error == 0 && !short_write; }
};

WriteOutcome outcome_of(platform::SysResult written, std::size_t wanted) {
    if (written.ok() && static_cast<std::size_t>(written.value) == wanted) return {};
    if (!written.ok())
        return {written.error, condition_of(written.error) == Condition::out_of_room};
    return {0, true};
}

// A refused block is dropped, so the close that follows does not write it
// (and report it) again.
WriteOutcome write_out(OpenFile& file) {
    platform::FileSystem& fs = platform::file_system();
    if (file.cut_pending) {
        // Still at the start of the file: the old contents go only now,
        // when the first new bytes are ready to take their place.
        platform::SysResult cut = fs.truncate(file.handle, 0);
        file.cut_pending = false;
        if (!cut.ok()) {
            file.fill = 0;
            return {cut.error, false};
        }
    }
    if (file.fill == 0) return {};
    const std::size_t wanted = file.fill;
    file.fill = 0;
    return outcome_of(fs.write(file.handle, file.buffer.data(), wanted), wanted);
}

[[noreturn]] void fail_write(const WriteOutcome& outcome, bool character_device, CallSite where) {
    if (outcome.host_error != 0) fail(outcome.host_error, Call::transfer, where, character_device);
    raise_error(short_write_error(character_device), where);
}

// A replacement that will never be whole goes at once, leaving the file
// whose place it was to take as it was.
void discard_replacement(OpenFile& file) {
    const std::string temporary = file.resolved_path;
    platform::file_system().close(release(file));
    platform::file_system().remove(temporary);
}

void write_out_or_end(OpenFile& file, CallSite where) {
    WriteOutcome outcome = write_out(file);
    if (outcome.ok()) return;
    bool device = file.character_device;
    if (!file.replaces.empty())
        discard_replacement(file);
    else if (outcome.short_write)
        platform::file_system().close(release(file));
    fail_write(outcome, device, where);
}

void put(OpenFile& file, const std::uint8_t* bytes, std::size_t count, CallSite where) {
    while (count > 0) {
        if (file.fill == file.buffer_size) write_out_or_end(file, where);
        std::size_t room = file.buffer_size - file.fill;
        std::size_t taken = count < room ? count : room;
        std::memcpy(file.buffer.data() + file.fill, bytes, taken);
        file.fill += taken;
        bytes += taken;
        count -= taken;
    }
}

// A replacement is a new file, with nothing to cut and no device to pace:
// what it is given goes out in as few writes as the host takes, not in
// blocks; a write that takes nothing is a full disk.
void write_replacement(OpenFile& file, std::string_view bytes, CallSite where) {
    if (file.fill > 0) write_out_or_end(file, where);
    const auto* next = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    WriteOutcome outcome;
    while (left > 0 && outcome.ok()) {
        const platform::SysResult written = platform::file_system().write(file.handle, next, left);
        const auto taken = static_cast<std::size_t>(written.ok() ? written.value : 0);
        outcome = outcome_of(written, taken == 0 ? left : taken);
        next += taken;
        left -= taken;
    }
    if (outcome.ok()) return;
    discard_replacement(file);
    fail_write(outcome, false, where);
}

// The writer's close of a replacement: complete, it takes the place of the
// file it replaces; else it goes.
void close_replacement(OpenFile& file, CallSite where) {
    platform::FileSystem& fs = platform::file_system();
    const WriteOutcome outcome = write_out(file);
    const std::string temporary = file.resolved_path;
    const std::string target = file.replaces;
    const platform::SysResult closed = fs.close(release(file));
    platform::SysResult placed;
    if (outcome.ok() && closed.ok()) placed = fs.rename(temporary, target);
    if (outcome.ok() && closed.ok() && placed.ok()) return;
    fs.remove(temporary);
    if (!outcome.ok()) fail_write(outcome, false, where);
    if (!closed.ok()) fail(closed.error, Call::transfer, where);
    fail(placed.error, Call::create, where);
}

// A file being closed is released whatever happens; a failure is reported
// after that.
void close_open_file(OpenFile& file, CallSite where) {
    if (!file.replaces.empty()) {
        close_replacement(file, where);
        return;
    }
    WriteOutcome outcome;
    if (file.kind == FileKind::text_output) outcome = write_out(file);
    bool device = file.character_device;
    platform::SysResult closed = platform::file_system().close(release(file));
    if (!outcome.ok()) fail_write(outcome, device, where);
    // A host that writes on close reports a full disk only now.
    if (!closed.ok()) fail(closed.error, Call::transfer, where, device);
}

// Reads what a palette that cannot seek (a FIFO, a pipe) holds up to the
// position, dropping it: such a file is read from its start in order.
void skip_to(OpenFile& file, std::int64_t position, CallSite where) {
    if (position < file.next_position) raise_error(Error::bad_record_number, where);
    std::array<std::uint8_t, 512> skipped;
    while (file.next_position < position) {
        auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(position - file.next_position, skipped.size()));
        platform::SysResult got = platform::file_system().read(file.handle, skipped.data(), count);
        if (!got.ok()) fail(got.error, Call::transfer, where);
        if (got.value == 0) return;
        file.next_position += got.value;
    }
}

// Moves to the record's byte, or finds that the file is read in order.
void position_at(OpenFile& file, std::int64_t position, CallSite where) {
    if (!file.in_order) {
        platform::SysResult moved = platform::file_system().seek(file.handle, position);
        if (moved.ok() && moved.value == position) {
            file.next_position = position;
            return;
        }
        if (moved.ok() || moved.error != ESPIPE || file.next_position != 0)
            raise_error(Error::bad_record_number, where);
        file.in_order = true;
    }
    skip_to(file, position, where);
}

// The handle of a file opened to write, made first when it is missing and
// `may_create`. A name from the command line that cannot be made for want
// of a directory is "path not found", as the dialogue says of such a name.
int open_to_write(const std::string& path, bool may_create, NameRules rules, CallSite where) {
    platform::FileSystem& fs = platform::file_system();
    platform::SysResult opened = fs.open(path, platform::Access::write_only);
    if (!opened.ok() && opened.error == ENOENT && may_create) {
        platform::SysResult created = fs.create(path);
        if (!created.ok() && rules == NameRules::command_line &&
            (created.error == ENOENT || created.error == ENOTDIR))
            raise_error(Error::path_not_found, where);
        if (!created.ok()) fail(created.error, Call::create, where);
        fs.close(static_cast<int>(created.value));
        opened = fs.open(path, platform::Access::write_only);
        if (!opened.ok()) fail(opened.error, Call::open_after_creating, where);
    } else if (!opened.ok()) {
        fail(opened.error, Call::open_text, where);
    }
    return static_cast<int>(opened.value);
}

// Where a name given on the command line leads for writing: the file of
// that name, else the existing one the dialogue would find for it, else a
// new file with the name exactly as given.
ResolvedName output_path(std::string_view name, int number, CallSite where) {
    note_file_subject(name);
    // The name no file can have is refused as the dialogue refuses it.
    if (name.empty()) raise_error(Error::bad_file_name_or_number, where);
    check_number(number, where);
    ResolvedName resolved;
    resolved.path = std::string(name);
    if (!exists_as_given(name)) {
        const FoundFile found = find_file_to_read(name, NameRules::typed, false);
        if (!found.error && exists_as_given(found.host_path)) resolved.path = found.host_path;
    }
    if (disk_file_open(resolved.path, nullptr)) raise_error(Error::file_already_open, where);
    return resolved;
}

// A name given on the command line as a file to write: the file of that
// name, else the existing one the dialogue would find for it, else a new
// file with the name exactly as given.
void open_named_output(std::string_view name, int number, CallSite where) {
    ResolvedName resolved = output_path(name, number, where);
    const int handle = open_to_write(resolved.path, true, NameRules::command_line, where);
    bind(number, handle, FileKind::text_output, resolved, 0, where);
}

// Where the dialogue would look for a name it was given.
FoundFile found_as_typed(std::string_view name, bool names_in_code_page) {
    Located file = located(name, names_in_code_page);
    if (file.resolution.error && *file.resolution.error != Error::bad_file_name)
        return {{}, file.resolution.error};
    const Miss miss = locate(file, name, FileKind::record);
    if (miss.error) return {{}, miss.error, miss.fault};
    return {std::move(file.host_path), std::nullopt};
}

// A command-line name that reaches no file by the dialogue's rules either:
// whether its directory or the file is missing is the host's to say, as a
// Linux path's directories are what they are on disk. A refusal of the name
// itself (a drive, a forbidden character) stands, and so does the answer
// for a name written with the dialogue's backslashes.
bool answered_by_host(std::string_view name, const FoundFile& found) {
    if (name.find('\\') != std::string_view::npos) return false;
    return found.error == Error::path_not_found ||
           (found.error == Error::bad_file_name && found.name_fault == NameFault::too_long);
}

FoundFile missing_as_given(std::string_view name, int host_error) {
    const std::string path(name);
    // Anything else (a directory that may not be searched) the open reports.
    if (host_error != ENOENT && host_error != ENOTDIR) return {path, std::nullopt};
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    platform::FileInfo info;
    const bool directory_there =
        platform::file_system().entry_status(directory, info).ok() && info.directory;
    return {{}, directory_there ? Error::file_not_found : Error::path_not_found};
}

// Which host file a command-line name reaches; "-" is standard input.
bool identity_of(std::string_view name, platform::FileInfo& info) {
    platform::FileSystem& fs = platform::file_system();
    if (name == "-") return fs.standard_input_status(info).ok();
    const FoundFile found = find_file_to_read(name, NameRules::command_line, false);
    return !found.error && fs.entry_status(found.host_path, info).ok();
}

}  // namespace

FoundFile find_file_to_read(std::string_view name, NameRules rules, bool names_in_code_page) {
    if (rules == NameRules::typed) return found_as_typed(name, names_in_code_page);
    platform::FileInfo info;
    const platform::SysResult exact =
        name.empty() ? platform::SysResult{0, ENOENT}
                     : platform::file_system().entry_status(std::string(name), info);
    if (exact.ok()) return {std::string(name), std::nullopt};
    if (condition_of(exact.error) == Condition::name_too_long)
        return {{}, Error::bad_file_name, NameFault::host_limit};
    FoundFile found = found_as_typed(name, names_in_code_page);
    if (found.error && answered_by_host(name, found)) return missing_as_given(name, exact.error);
    return found;
}

Error open_error(int host_error) {
    return error_for(host_error, Call::open_record);
}

Error transfer_error(int host_error) {
    return error_for(host_error, Call::transfer);
}

bool same_file(std::string_view name, std::string_view other) {
    platform::FileInfo first;
    platform::FileInfo second;
    // A device has no contents to lose: /dev/null may be read and written.
    return identity_of(name, first) && identity_of(other, second) && !first.character_device &&
           first.device == second.device && first.inode == second.inode;
}

void open_record_file(std::string_view name, int file_number, int record_length, CallSite where) {
    note_file_subject(name);
    Located file = checked_name(name, file_number, FileKind::record, where);
    if (record_length <= 0) raise_error(Error::illegal_function_call, where);
    if (file.host_path.empty()) find_host_path(file, name, FileKind::record, where);

    // Less access each time, so a palette the user may only read is read. A
    // FIFO or a pipe is only read: opened for writing as well, it would never
    // wait for its writer, nor see the end of what the writer gives.
    platform::FileSystem& fs = platform::file_system();
    platform::FileInfo kind;
    const bool only_read = fs.entry_status(file.host_path, kind).ok() && kind.fifo;
    int refusal = 0;
    for (platform::Access access : {platform::Access::read_write, platform::Access::write_only,
                                    platform::Access::read_only}) {
        if (only_read && access != platform::Access::read_only) continue;
        platform::SysResult opened = fs.open(file.host_path, access);
        if (opened.ok()) {
            bind(file_number, static_cast<int>(opened.value), FileKind::record, file.name,
                 record_length, where);
            return;
        }
        if (!access_denied(opened.error)) fail(opened.error, Call::open_record, where);
        refusal = opened.error;
    }
    fail(refusal, Call::open_record, where);
}

void read_record(int file_number, std::int32_t record_number, std::uint8_t* destination, int length,
                 CallSite where) {
    if (record_number <= 0) raise_error(Error::bad_record_number, where);
    OpenFile* file = open_file(file_number);
    if (file == nullptr) raise_error(Error::bad_file_name_or_number, where);
    if (file->kind != FileKind::record) raise_error(Error::bad_file_mode, where);
    if (length < 0 || length > file->record_length) raise_error(Error::bad_record_length, where);

    if (!file->character_device) {
        std::int64_t position = (std::int64_t{record_number} - 1) * file->record_length;
        if (position > INT32_MAX) raise_error(Error::bad_record_number, where);
        position_at(*file, position, where);
    }
    platform::FileSystem& fs = platform::file_system();
    auto record_bytes = static_cast<std::size_t>(length);
    std::size_t arrived = 0;
    do {
        platform::SysResult got =
            fs.read(file->handle, destination + arrived, record_bytes - arrived);
        if (!got.ok()) fail(got.error, Call::transfer, where);
        if (got.value == 0) break;
        arrived += static_cast<std::size_t>(got.value);
        // A pipe gives what has come so far; a file all it has at once.
    } while (file->in_order && arrived < record_bytes);
    file->next_position += static_cast<std::int64_t>(arrived);
    // Bytes past the end of the file read as zero.
    std::memset(destination + arrived, 0, record_bytes - arrived);
}

void open_text_output(std::string_view name, int file_number, NameRules rules, CallSite where) {
    if (rules == NameRules::command_line) {
        open_named_output(name, file_number, where);
        return;
    }
    note_file_subject(name);
    Located file = checked_name(name, file_number, FileKind::text_output, where);
    if (disk_file_open(resolved_path(file), nullptr)) raise_error(Error::file_already_open, where);
    if (file.host_path.empty()) find_host_path(file, name, FileKind::text_output, where);

    // A new file takes its short name, or its long one as typed; a long name
    // the new-file rules refuse is only ever an existing file.
    const int handle = open_to_write(file.host_path, !file.long_name, NameRules::typed, where);
    bind(file_number, handle, FileKind::text_output, file.name, 0, where);
}

void open_replacing_output(std::string_view name, int file_number, CallSite where) {
    ResolvedName resolved = output_path(name, file_number, where);
    platform::FileSystem& fs = platform::file_system();
    platform::FileInfo kind;
    const platform::SysResult found = fs.entry_status(resolved.path, kind);
    // A device or a FIFO has no place to take: it is written as it is.
    if (found.ok() && !kind.regular_file) {
        open_named_output(name, file_number, where);
        return;
    }
    platform::Replacement made;
    const platform::SysResult created = fs.create_replacement(resolved.path, made);
    if (!created.ok()) {
        // A file the user may write in a directory they may not: in place.
        if (found.ok() && access_denied(created.error)) {
            open_named_output(name, file_number, where);
            return;
        }
        if (created.error == ENOENT || created.error == ENOTDIR)
            raise_error(Error::path_not_found, where);
        fail(created.error, Call::create, where);
    }
    ResolvedName temporary;
    temporary.path = made.temporary;
    bind(file_number, static_cast<int>(created.value), FileKind::text_output, temporary, 0, where);
    OpenFile& file = (*files)[static_cast<std::size_t>(file_number)];
    file.replaces = made.target;
    file.cut_pending = false;
}

void open_standard_output(int file_number, CallSite where) {
    note_standard_output_subject();
    if (file_number < 1 || file_number > k_highest_file_number)
        raise_error(Error::bad_file_name_or_number, where);
    if (open_file(file_number) != nullptr) raise_error(Error::file_already_open, where);
    platform::SysResult opened = platform::file_system().duplicate_standard_output();
    if (!opened.ok()) fail(opened.error, Call::transfer, where);
    ResolvedName name;
    bind(file_number, static_cast<int>(opened.value), FileKind::text_output, name, 0, where);
    (*files)[static_cast<std::size_t>(file_number)].cut_pending = false;
}

void write_text_line(int file_number, std::string_view text, CallSite where) {
    OpenFile* file = open_file(file_number);
    if (file == nullptr) raise_error(Error::bad_file_name_or_number, where);
    if (file->kind != FileKind::text_output) raise_error(Error::bad_file_mode, where);
    static constexpr std::uint8_t line_end[] = {13, 10};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (file->buffer_size - file->fill >= text.size() + sizeof line_end) {
        // The whole line fits: no block can fill up on the way.
        std::uint8_t* out = file->buffer.data() + file->fill;
        std::memcpy(out, bytes, text.size());
        std::memcpy(out + text.size(), line_end, sizeof line_end);
        file->fill += text.size() + sizeof line_end;
    } else {
        put(*file, bytes, text.size(), where);
        put(*file, line_end, sizeof line_end, where);
    }
    // A device shows each line as soon as it is complete.
    if (file->character_device) write_out_or_end(*file, where);
}

void close_file(int file_number, CallSite where) {
    if (OpenFile* file = open_file(file_number)) close_open_file(*file, where);
    clear_file_subject();
}

// An end that closes every file is not the writer's close: a replacement
// still open is unfinished, and goes.
void close_all_files(CallSite where) {
    for (int number = 1; number <= k_highest_file_number; ++number) {
        if (OpenFile* file = open_file(number); file != nullptr && !file->replaces.empty())
            discard_replacement(*file);
        close_file(number, where);
    }
}

std::size_t read_file_bytes(int file_number, std::uint8_t* destination, std::size_t most,
                            CallSite where) {
    OpenFile* file = open_file(file_number);
    if (file == nullptr) raise_error(Error::bad_file_name_or_number, where);
    if (file->kind != FileKind::record) raise_error(Error::bad_file_mode, where);
    platform::SysResult got = platform::file_system().read(file->handle, destination, most);
    if (!got.ok()) fail(got.error, Call::transfer, where);
    file->next_position += got.value;
    return static_cast<std::size_t>(got.value);
}

bool is_character_device(int file_number) {
    const OpenFile* file = open_file(file_number);
    return file != nullptr && file->character_device;
}

void write_file_bytes(int file_number, std::string_view bytes, CallSite where) {
    OpenFile* file = open_file(file_number);
    if (file == nullptr) raise_error(Error::bad_file_name_or_number, where);
    if (file->kind != FileKind::text_output) raise_error(Error::bad_file_mode, where);
    if (!file->replaces.empty()) {
        write_replacement(*file, bytes, where);
        return;
    }
    put(*file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), where);
    if (file->character_device) write_out_or_end(*file, where);
}

}  // namespace services
