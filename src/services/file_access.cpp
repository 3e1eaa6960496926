#include "services/file_access.h"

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
    std::array<std::uint8_t, k_text_buffer_size> buffer{};
    std::size_t buffer_size = k_text_buffer_size;
    std::size_t fill = 0;
    bool cut_pending = false;
};

// Every number's state lives here from the start, so opening a file never
// needs memory.
std::array<OpenFile, k_highest_file_number + 1> files;

OpenFile* open_file(int number) {
    if (number < 1 || number > k_highest_file_number) return nullptr;
    OpenFile& file = files[static_cast<std::size_t>(number)];
    return file.kind == FileKind::free ? nullptr : &file;
}

// Frees the number before anything is reported, so no failure leaves it
// bound to a handle that is gone.
int release(OpenFile& file) {
    int handle = file.handle;
    file = OpenFile{};
    return handle;
}

// What the disk or device driver reports, as the program numbers it.
struct Fault {
    int host_error;
    Error error;
};
constexpr std::array k_faults{
    Fault{ENXIO, Error::device_unavailable},      // no such unit
    Fault{ENODEV, Error::device_unavailable},     // no such unit
    Fault{ENOMEDIUM, Error::disk_not_ready},      // drive not ready
    Fault{EMEDIUMTYPE, Error::disk_media_error},  // media the drive cannot read
    Fault{ETIMEDOUT, Error::device_timeout},      // device not ready
    Fault{EIO, Error::device_io_error},           // any other fault
};

std::optional<Error> fault_error(int host_error) {
    for (const Fault& fault : k_faults)
        if (fault.host_error == host_error) return fault.error;
    return std::nullopt;
}

bool access_denied(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == EISDIR ||
           error == ETXTBSY;
}

// A file in use by the host (a running program) is a sharing violation.
Error refusal_error(int error) {
    return error == ETXTBSY ? Error::permission_denied : Error::path_file_access_error;
}

// The host took fewer bytes than given: the disk is full or the file may
// grow no further.
bool out_of_room(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

enum class Attempt : std::uint8_t { first, after_creating };

Error open_failure(int error, Attempt attempt, FileKind kind) {
    if (error == ENOENT) return Error::file_not_found;
    if (error == ENOTDIR && attempt == Attempt::first) return Error::path_not_found;
    if (std::optional<Error> fault = fault_error(error)) return *fault;
    if (access_denied(error)) return refusal_error(error);
    return kind == FileKind::record ? Error::path_file_access_error : Error::too_many_files;
}

// Only text output files are ever created.
Error create_failure(int error) {
    if (error == ENOENT) return Error::file_not_found;
    if (std::optional<Error> fault = fault_error(error)) return *fault;
    if (access_denied(error)) return Error::path_file_access_error;
    return Error::too_many_files;  // no directory entry can be made, and anything else
}

// A read, write, cut or status call the host refused. A handle opened
// without the access the call needs (a palette the user may only write) is
// refused access too.
Error transfer_failure(int error) {
    if (std::optional<Error> fault = fault_error(error)) return *fault;
    if (access_denied(error) || error == EBADF) return refusal_error(error);
    return Error::device_io_error;
}

Error short_write_error(const OpenFile& file) {
    return file.character_device ? Error::device_io_error : Error::disk_full;
}

// Where a typed name is found on the host.
struct Located {
    ResolvedName name;
    std::string host_path;   // empty until the name is found on the host
    bool long_name = false;  // the name as typed names an existing file
};

std::optional<std::string> current_directory() {
    std::string directory;
    if (!platform::file_system().current_directory(directory).ok()) return std::nullopt;
    return directory;
}

// A long host name the short-name rules cannot reach: used only when it
// names an existing file (not a directory), so nothing is ever created by
// it and no name the rules take to a new file changes its meaning.
std::optional<Located> existing_long_name(std::string_view typed,
                                          const std::optional<std::string>& current) {
    NameResolution resolution = resolve_long_name(typed, current);
    if (resolution.error) return std::nullopt;
    HostPath found = find_on_host(resolution.name, platform::host().input_is_terminal());
    platform::FileInfo info;
    if (!found.directory_found || !found.file_found ||
        !platform::file_system().entry_status(found.path, info).ok() || info.directory)
        return std::nullopt;
    return Located{std::move(resolution.name), std::move(found.path), true};
}

// Resolves the name and checks the number: what both opens do before the
// host is asked to open anything.
Located checked_name(std::string_view typed, int number, CallSite where) {
    std::optional<std::string> current = current_directory();
    NameResolution resolution = resolve_name(typed, current);
    Located located;
    if (resolution.error == Error::bad_file_name) {
        std::optional<Located> long_name = existing_long_name(typed, current);
        if (!long_name) raise_error(*resolution.error, where);
        located = std::move(*long_name);
    } else if (resolution.error) {
        raise_error(*resolution.error, where);
    } else {
        located.name = std::move(resolution.name);
    }
    if (number < 1 || number > k_highest_file_number)
        raise_error(Error::bad_file_name_or_number, where);
    if (open_file(number) != nullptr) raise_error(Error::file_already_open, where);
    return located;
}

// The short name's file, or, when it or its directory is missing, an
// existing file that the name as typed names.
void find_host_path(Located& located, std::string_view typed, CallSite where) {
    if (located.long_name) return;
    HostPath found = find_on_host(located.name, platform::host().input_is_terminal());
    if (!found.directory_found || !found.file_found) {
        if (std::optional<Located> long_name = existing_long_name(typed, current_directory())) {
            located = std::move(*long_name);
            return;
        }
    }
    if (!found.directory_found) raise_error(Error::path_not_found, where);
    located.host_path = std::move(found.path);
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
    std::optional<Error> failure;
    if (!status.ok())
        failure = transfer_failure(status.error);
    else if (kind == FileKind::text_output && !info.character_device &&
             disk_file_open(name.path, &info))
        failure = Error::file_already_open;
    else if (info.character_device && !fs.set_raw_transfer(handle).ok())
        failure = Error::device_io_error;
    if (failure) {
        fs.close(handle);
        raise_error(*failure, where);
    }

    OpenFile& file = files[static_cast<std::size_t>(number)];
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
    std::optional<Error> error;
    bool file_lost = false;  // a short write: the file is closed at once
};

WriteOutcome write_out(OpenFile& file) {
    platform::FileSystem& fs = platform::file_system();
    if (file.cut_pending) {
        // Still at the start of the file: the old contents go only now,
        // when the first new bytes are ready to take their place.
        platform::SysResult cut = fs.truncate(file.handle, 0);
        if (!cut.ok()) return {transfer_failure(cut.error), false};
        file.cut_pending = false;
    }
    if (file.fill == 0) return {};
    platform::SysResult written = fs.write(file.handle, file.buffer.data(), file.fill);
    if (written.ok() && static_cast<std::size_t>(written.value) == file.fill) {
        file.fill = 0;
        return {};
    }
    if (!written.ok() && !out_of_room(written.error))
        return {transfer_failure(written.error), false};
    return {short_write_error(file), true};
}

void write_out_or_end(OpenFile& file, CallSite where) {
    WriteOutcome outcome = write_out(file);
    if (!outcome.error) return;
    if (outcome.file_lost) platform::file_system().close(release(file));
    raise_error(*outcome.error, where);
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

// A file being closed is released whatever happens; a failure is reported
// after that.
void close_open_file(OpenFile& file, CallSite where) {
    WriteOutcome outcome;
    if (file.kind == FileKind::text_output) outcome = write_out(file);
    bool device = file.character_device;
    platform::SysResult closed = platform::file_system().close(release(file));
    if (outcome.error) raise_error(*outcome.error, where);
    if (closed.ok()) return;
    // A host that writes on close reports a full disk only now.
    if (out_of_room(closed.error))
        raise_error(device ? Error::device_io_error : Error::disk_full, where);
    raise_error(transfer_failure(closed.error), where);
}

}  // namespace

void open_record_file(std::string_view name, int file_number, int record_length, CallSite where) {
    note_file_subject(name);
    Located file = checked_name(name, file_number, where);
    if (record_length <= 0) raise_error(Error::illegal_function_call, where);
    find_host_path(file, name, where);

    // Less access each time, so a palette the user may only read is read.
    platform::FileSystem& fs = platform::file_system();
    int refusal = 0;
    for (platform::Access access : {platform::Access::read_write, platform::Access::write_only,
                                    platform::Access::read_only}) {
        platform::SysResult opened = fs.open(file.host_path, access);
        if (opened.ok()) {
            bind(file_number, static_cast<int>(opened.value), FileKind::record, file.name,
                 record_length, where);
            return;
        }
        if (!access_denied(opened.error))
            raise_error(open_failure(opened.error, Attempt::first, FileKind::record), where);
        refusal = opened.error;
    }
    raise_error(refusal_error(refusal), where);
}

void read_record(int file_number, std::int32_t record_number, std::uint8_t* destination, int length,
                 CallSite where) {
    if (record_number <= 0) raise_error(Error::bad_record_number, where);
    OpenFile* file = open_file(file_number);
    if (file == nullptr) raise_error(Error::bad_file_name_or_number, where);
    if (file->kind != FileKind::record) raise_error(Error::bad_file_mode, where);
    if (length < 0 || length > file->record_length) raise_error(Error::bad_record_length, where);

    platform::FileSystem& fs = platform::file_system();
    if (!file->character_device) {
        std::int64_t position = (std::int64_t{record_number} - 1) * file->record_length;
        if (position > INT32_MAX) raise_error(Error::bad_record_number, where);
        platform::SysResult moved = fs.seek(file->handle, position);
        if (!moved.ok() || moved.value != position) raise_error(Error::bad_record_number, where);
    }
    auto wanted = static_cast<std::size_t>(length);
    platform::SysResult got = fs.read(file->handle, destination, wanted);
    if (!got.ok()) raise_error(transfer_failure(got.error), where);
    // Bytes past the end of the file read as zero.
    auto arrived = static_cast<std::size_t>(got.value);
    std::memset(destination + arrived, 0, wanted - arrived);
}

void open_text_output(std::string_view name, int file_number, CallSite where) {
    note_file_subject(name);
    Located file = checked_name(name, file_number, where);
    if (disk_file_open(file.name.path, nullptr)) raise_error(Error::file_already_open, where);
    find_host_path(file, name, where);

    platform::FileSystem& fs = platform::file_system();
    platform::SysResult opened = fs.open(file.host_path, platform::Access::write_only);
    // A new file takes its short name; a long one is only ever an existing file.
    if (!opened.ok() && opened.error == ENOENT && !file.long_name) {
        platform::SysResult created = fs.create(file.host_path);
        if (!created.ok()) raise_error(create_failure(created.error), where);
        fs.close(static_cast<int>(created.value));
        opened = fs.open(file.host_path, platform::Access::write_only);
        if (!opened.ok())
            raise_error(open_failure(opened.error, Attempt::after_creating, FileKind::text_output),
                        where);
    } else if (!opened.ok()) {
        raise_error(open_failure(opened.error, Attempt::first, FileKind::text_output), where);
    }
    bind(file_number, static_cast<int>(opened.value), FileKind::text_output, file.name, 0, where);
}

void open_standard_output(int file_number, CallSite where) {
    note_file_subject("standard output");
    if (file_number < 1 || file_number > k_highest_file_number)
        raise_error(Error::bad_file_name_or_number, where);
    if (open_file(file_number) != nullptr) raise_error(Error::file_already_open, where);
    platform::SysResult opened = platform::file_system().duplicate_standard_output();
    if (!opened.ok()) raise_error(transfer_failure(opened.error), where);
    ResolvedName name;
    bind(file_number, static_cast<int>(opened.value), FileKind::text_output, name, 0, where);
    files[static_cast<std::size_t>(file_number)].cut_pending = false;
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

void close_all_files(CallSite where) {
    for (int number = 1; number <= k_highest_file_number; ++number) close_file(number, where);
}

}  // namespace services
