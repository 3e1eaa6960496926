#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

SysResult from_call(std::int64_t value) {
    if (value < 0) return {0, errno};
    return {value, 0};
}

// Regular files never return EINTR, but terminals and pipes named as files
// can, when a signal (a resize, a break) lands during the call. Once the run
// is ending, or Ctrl+C has broken the wait, the call is not made again: its
// EINTR ends the run.
template <typename Call>
std::int64_t retrying(Call call) {
    for (;;) {
        auto value = static_cast<std::int64_t>(call());
        if (value >= 0 || errno != EINTR || !take_up_interrupted_call()) return value;
    }
}

// Descriptors of regular files, whose calls never wait on anyone; any other
// (a FIFO, a pipe, a device) may, and Ctrl+C must be able to break it.
constexpr int k_known_descriptors = 1024;
std::array<bool, k_known_descriptors> regular_files{};

bool may_wait(int fd) {
    return fd < 0 || fd >= k_known_descriptors || !regular_files[static_cast<std::size_t>(fd)];
}

void note_kind(int fd) {
    struct stat st {};
    if (fd >= 0 && fd < k_known_descriptors)
        regular_files[static_cast<std::size_t>(fd)] = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void forget_kind(int fd) {
    if (fd >= 0 && fd < k_known_descriptors) regular_files[static_cast<std::size_t>(fd)] = false;
}

// An open may wait on any name (a FIFO with no writer or reader).
template <typename Call>
std::int64_t opening(Call call) {
    std::int64_t fd = 0;
    {
        BreakableWait breakable;
        fd = retrying(call);
    }
    if (fd >= 0) note_kind(static_cast<int>(fd));
    return fd;
}

template <typename Call>
std::int64_t transferring(int fd, Call call) {
    if (!may_wait(fd)) return retrying(call);
    BreakableWait breakable;
    return retrying(call);
}

int open_flags(Access access) {
    switch (access) {
        case Access::read_write:
            return O_RDWR;
        case Access::write_only:
            return O_WRONLY;
        case Access::read_only:
            break;
    }
    return O_RDONLY;
}

// A terminal named as a file must not become the controlling terminal.
constexpr int k_common_flags = O_CLOEXEC | O_NOCTTY;
constexpr mode_t k_normal_attributes = 0666;

FileInfo info_of(const struct stat& st) {
    FileInfo info;
    info.character_device = S_ISCHR(st.st_mode);
    info.regular_file = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.fifo = S_ISFIFO(st.st_mode);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    return info;
}

RealFileSystem real;
FileSystem* installed = &real;

}  // namespace

// The working directory's descriptor: a relative path is looked up from it,
// never joined to its name, which may be longer than the host takes.
SysResult RealFileSystem::open(const std::string& path, Access access) {
    return from_call(opening(
        [&] { return ::openat(AT_FDCWD, path.c_str(), open_flags(access) | k_common_flags); }));
}

SysResult RealFileSystem::create(const std::string& path) {
    return from_call(opening([&] {
        return ::openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | k_common_flags,
                        k_normal_attributes);
    }));
}

// Beside the file, so the rename stays on its file system; hidden and named
// after it and the process, so a user who sees it knows whose it is.
SysResult RealFileSystem::create_replacement(const std::string& path, Replacement& made) {
    made.target = path;
    std::array<char, PATH_MAX> resolved{};
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved.data()) != nullptr)
        made.target = resolved.data();
    const std::size_t slash = made.target.find_last_of('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : made.target.substr(0, slash + 1);
    // Short enough for any name the directory takes.
    const std::string base = made.target.substr(slash + 1).substr(0, 200);
    for (int attempt = 0;; ++attempt) {
        made.temporary = directory + "." + base + "." + std::to_string(::getpid()) + "-" +
                         std::to_string(attempt) + ".part";
        const std::int64_t fd = opening([&] {
            return ::openat(AT_FDCWD, made.temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | k_common_flags, k_normal_attributes);
        });
        if (fd >= 0 || errno != EEXIST || attempt == 99) return from_call(fd);
    }
}

SysResult RealFileSystem::rename(const std::string& from, const std::string& to) {
    return from_call(::rename(from.c_str(), to.c_str()));
}

SysResult RealFileSystem::remove(const std::string& path) {
    return from_call(::unlink(path.c_str()));
}

SysResult RealFileSystem::read(int fd, std::uint8_t* destination, std::size_t count) {
    return from_call(transferring(fd, [&] { return ::read(fd, destination, count); }));
}

SysResult RealFileSystem::write(int fd, const std::uint8_t* bytes, std::size_t count) {
    return from_call(transferring(fd, [&] { return ::write(fd, bytes, count); }));
}

SysResult RealFileSystem::seek(int fd, std::int64_t position) {
    return from_call(::lseek(fd, static_cast<off_t>(position), SEEK_SET));
}

SysResult RealFileSystem::truncate(int fd, std::int64_t length) {
    return from_call(retrying([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }));
}

SysResult RealFileSystem::status(int fd, FileInfo& info) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {0, errno};
    info = info_of(st);
    return {};
}

SysResult RealFileSystem::entry_status(const std::string& path, FileInfo& info) {
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0) return {0, errno};
    info = info_of(st);
    return {};
}

SysResult RealFileSystem::standard_input_status(FileInfo& info) {
    return status(STDIN_FILENO, info);
}

SysResult RealFileSystem::close(int fd) {
    {
        BreakableWait breakable;
        end_raw_transfer(fd);
    }
    forget_kind(fd);
    // Linux releases the descriptor even when close reports a failure, so it
    // is never retried.
    return from_call(::close(fd));
}

SysResult RealFileSystem::current_directory(std::string& path) {
    path.resize(256);
    for (;;) {
        if (::getcwd(path.data(), path.size()) != nullptr) {
            path.resize(std::strlen(path.c_str()));
            return {};
        }
        if (errno != ERANGE) return {0, errno};
        path.resize(path.size() * 2);
    }
}

SysResult RealFileSystem::home_directory(std::string& path) {
    const char* home = std::getenv("HOME");
    // Only a full path is a place to find names below.
    if (home == nullptr || *home != '/') return {0, ENOENT};
    path = home;
    return {};
}

SysResult RealFileSystem::list_directory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    int fd = ::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {0, errno};
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        ::close(fd);
        return {0, error};
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    int error = errno;
    ::closedir(dir);
    return {0, error};
}

SysResult RealFileSystem::set_raw_transfer(int fd) {
    return {0, begin_raw_transfer(fd)};
}

FileSystem& file_system() {
    return *installed;
}
void install_file_system(FileSystem& file_system) {
    installed = &file_system;
}
void install_real_file_system() {
    installed = &real;
}

SysResult RealFileSystem::duplicate_standard_output() {
    int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return {0, errno};
    note_kind(fd);
    return {fd, 0};
}

}  // namespace platform
