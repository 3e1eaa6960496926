#pragma once
// The seam over the host's file calls. Every call gives its value or the
// errno the host reported, and nothing else: what a condition means to the
// program is decided above this layer. Tests install a replacement (usually
// derived from RealFileSystem) to inject any errno or a short write and to
// count the calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// value: a descriptor, a byte count or a position; error: 0 or an errno.
struct SysResult {
    std::int64_t value = 0;
    int error = 0;
    bool ok() const { return error == 0; }
};

enum class Access : std::uint8_t { read_write, write_only, read_only };

struct FileInfo {
    bool character_device = false;
    bool regular_file = false;  // only a regular file has contents to cut
    bool directory = false;
    bool fifo = false;         // a FIFO or a pipe: read in order, never positioned
    std::uint64_t device = 0;  // with inode: which file this is on the host
    std::uint64_t inode = 0;
};

// A file made to take another's place whole: `temporary` is open for writing,
// and renamed to `target` once it is complete.
struct Replacement {
    std::string temporary;
    std::string target;  // the path, after the symbolic link it may be
};

// A relative path is taken from the working directory, whatever its depth;
// an absolute one from the root.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing file; never creates, never cuts.
    virtual SysResult open(const std::string& path, Access access) = 0;
    // Creates the file empty when it is missing (an existing one is left as it
    // is) and gives a descriptor open for writing.
    virtual SysResult create(const std::string& path) = 0;
    // Creates a file no name had, in the directory of `path` (or of the file
    // a symbolic link `path` is names), with the mode a new file gets, and
    // gives a descriptor open for writing.
    virtual SysResult create_replacement(const std::string& path, Replacement& made) = 0;
    virtual SysResult rename(const std::string& from, const std::string& to) = 0;
    virtual SysResult remove(const std::string& path) = 0;
    virtual SysResult read(int fd, std::uint8_t* destination, std::size_t count) = 0;
    virtual SysResult write(int fd, const std::uint8_t* bytes, std::size_t count) = 0;
    // Moves to an offset from the start of the file; gives the new position.
    virtual SysResult seek(int fd, std::int64_t position) = 0;
    virtual SysResult truncate(int fd, std::int64_t length) = 0;
    virtual SysResult status(int fd, FileInfo& info) = 0;
    // What the path names, following a symbolic link; ENOENT when nothing.
    virtual SysResult entry_status(const std::string& path, FileInfo& info) = 0;
    // What standard input is.
    virtual SysResult standard_input_status(FileInfo& info) = 0;
    virtual SysResult close(int fd) = 0;
    virtual SysResult current_directory(std::string& path) = 0;
    // The user's home directory, as $HOME gives it; ENOENT when it gives no
    // full path.
    virtual SysResult home_directory(std::string& path) = 0;
    // The names in a directory, "." and ".." left out, in no particular order.
    virtual SysResult list_directory(const std::string& path, std::vector<std::string>& names) = 0;
    // Switches a terminal to raw transfer (no translation of control
    // characters); any other descriptor is left as it is.
    virtual SysResult set_raw_transfer(int fd) = 0;
    // A descriptor of its own on standard output, sharing its place in the
    // file, so a script sent there lands where the caller redirected it.
    virtual SysResult duplicate_standard_output() = 0;
};

// The host's own calls. EINTR is retried inside, unless the run is ending or
// a SIGINT broke the wait off; while an open, or a call on anything but a
// regular file, may wait, Ctrl+C at the keyboard sends that SIGINT
// (BreakableWait). close puts back a terminal mode that set_raw_transfer
// changed.
class RealFileSystem : public FileSystem {
  public:
    SysResult open(const std::string& path, Access access) override;
    SysResult create(const std::string& path) override;
    SysResult create_replacement(const std::string& path, Replacement& made) override;
    SysResult rename(const std::string& from, const std::string& to) override;
    SysResult remove(const std::string& path) override;
    SysResult read(int fd, std::uint8_t* destination, std::size_t count) override;
    SysResult write(int fd, const std::uint8_t* bytes, std::size_t count) override;
    SysResult seek(int fd, std::int64_t position) override;
    SysResult truncate(int fd, std::int64_t length) override;
    SysResult status(int fd, FileInfo& info) override;
    SysResult entry_status(const std::string& path, FileInfo& info) override;
    SysResult standard_input_status(FileInfo& info) override;
    SysResult close(int fd) override;
    SysResult current_directory(std::string& path) override;
    SysResult home_directory(std::string& path) override;
    SysResult list_directory(const std::string& path, std::vector<std::string>& names) override;
    SysResult set_raw_transfer(int fd) override;
    SysResult duplicate_standard_output() override;
};

// The installed file system; the real one until another is installed.
FileSystem& file_system();
void install_file_system(FileSystem& file_system);
void install_real_file_system();

}  // namespace platform
