/*
 * Drives the file services against a real temporary directory and checks what reaches the disk,
 * which host calls are made and which number a failing call ends the run with. The fixture
 * installs a file system that records the calls, can refuse them with a chosen errno, and
 * otherwise passes them to the real one. A test puts files in place, queues faults, makes the
 * services calls and then compares statuses, file contents, directory entries and call counts.
 * Calls expected to end the run are wrapped in ended, which turns the end into a number. Set-up
 * must install the file system and host before a service is used, and tear-down closes what a test
 * left open before it compares the descriptor count.
 */
#include "services/file_access.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "platform/file_system.h"
#include "services/console.h"

namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::SysResult;

// The host's calls, with faults injected where a test asks for them: each
// call takes the next errno queued for it (0 lets the real call through).
// Relative paths are taken from its own working directory.
class ScriptedFileSystem : public platform::RealFileSystem {
  public:
    std::string current;  // what the host gives as its working directory
    std::string home;     // what the host gives as the home directory; empty: none
    // Keyed by the name that the overriding method hands to take. The key has to match that string
    // exactly, for instance "list" for list_directory and "raw" for set_raw_transfer; a queue
    // under another key is never consumed.
    std::map<std::string, std::deque<int>> faults;
    // Without a value the disk is unlimited. With one, write hands on at most this many bytes and
    // subtracts them, so the caller sees a short count, not an errno.
    std::optional<std::size_t> disk_room;  // bytes the disk still takes
    bool pretend_device = false;
    // Holds the access asked for at each open, refused attempts included, so a test can check the
    // order of retries.
    std::vector<Access> opens;
    // Holds the sizes the caller asked for, noted before a fault or disk_room changes the outcome.
    std::vector<std::size_t> writes;
    int seeks = 0;
    int reads = 0;
    int cuts = 0;
    int directory_asks = 0;  // getcwd
    int listings = 0;

    // Replaces the queue of that call instead of adding to it, so faults left over from an earlier
    // step are dropped. The queue {0, EIO} lets the first call through and refuses the second.
    void fail(const std::string& call, std::deque<int> errors) { faults[call] = errors; }

    SysResult open(const std::string& path, Access access) override {
        opens.push_back(access);
        // The errno travels in the second member of the result. A refused open does not touch the
        // disk.
        if (int e = take("open")) return {0, e};
        return RealFileSystem::open(in_current(path), access);
    }
    SysResult create(const std::string& path) override {
        if (int e = take("create")) return {0, e};
        return RealFileSystem::create(in_current(path));
    }
    SysResult read(int fd, std::uint8_t* destination, std::size_t count) override {
        ++reads;
        if (int e = take("read")) return {0, e};
        return RealFileSystem::read(fd, destination, count);
    }
    SysResult write(int fd, const std::uint8_t* bytes, std::size_t count) override {
        writes.push_back(count);
        if (int e = take("write")) return {0, e};
        if (disk_room) {
            // With room for 100 and a block of 512, the real write gets 100 bytes and the room
            // drops to 0. A further write would then be asked to store 0 bytes, still without an
            // error.
            count = std::min(count, *disk_room);
            *disk_room -= count;
        }
        return RealFileSystem::write(fd, bytes, count);
    }
    SysResult seek(int fd, std::int64_t position) override {
        // Counted before the fault is taken, so a refused seek shows in the total too.
        ++seeks;
        if (int e = take("seek")) return {0, e};
        return RealFileSystem::seek(fd, position);
    }
    SysResult truncate(int fd, std::int64_t length) override {
        ++cuts;
        if (int e = take("truncate")) return {0, e};
        return RealFileSystem::truncate(fd, length);
    }
    SysResult status(int fd, platform::FileInfo& info) override {
        if (int e = take("status")) return {0, e};
        SysResult r = RealFileSystem::status(fd, info);
        // Both flags are changed together, after the real call has filled info, so that the file
        // looks like a character device and no longer like a regular file. The bytes still go to
        // the ordinary file underneath, where a test can read them back.
        if (pretend_device) {
            info.character_device = true;
            info.regular_file = false;
        }
        return r;
    }
    SysResult close(int fd) override {
        // The real close comes first, so a test that injects a close error still gives the
        // descriptor back. In the other order the descriptor count compared in TearDown would be
        // one too high.
        SysResult r = RealFileSystem::close(fd);
        if (int e = take("close")) return {0, e};
        return r;
    }
    SysResult current_directory(std::string& path) override {
        ++directory_asks;
        // Gives the same string that in_current puts before relative names, so the directory the
        // services are told of and the one the calls work in agree. The working directory of the
        // test process plays no part.
        path = current;
        return {};
    }
    SysResult home_directory(std::string& path) override {
        if (home.empty()) return {0, ENOENT};
        path = home;
        return {};
    }
    SysResult list_directory(const std::string& path, std::vector<std::string>& names) override {
        ++listings;
        if (int e = take("list")) return {0, e};
        return RealFileSystem::list_directory(in_current(path), names);
    }
    SysResult entry_status(const std::string& path, platform::FileInfo& info) override {
        return RealFileSystem::entry_status(in_current(path), info);
    }
    SysResult create_replacement(const std::string& path, platform::Replacement& made) override {
        if (int e = take("create_replacement")) return {0, e};
        return RealFileSystem::create_replacement(in_current(path), made);
    }
    SysResult rename(const std::string& from, const std::string& to) override {
        if (int e = take("rename")) return {0, e};
        return RealFileSystem::rename(from, to);
    }
    SysResult set_raw_transfer(int fd) override {
        if (int e = take("raw")) return {0, e};
        return RealFileSystem::set_raw_transfer(fd);
    }

  private:
    // With current as /tmp/tvAb, x.pal becomes /tmp/tvAb/x.pal, while /dev/null stays as it is.
    std::string in_current(const std::string& path) const {
        return path.starts_with('/') ? path : current + "/" + path;
    }
    // Consumes one queued entry per call. A call with no queue, or with a queue already used up,
    // gets 0 like a queued 0, so the real call runs; this is how a test refuses the first two
    // opens and lets the third succeed.
    int take(const std::string& call) {
        auto it = faults.find(call);
        if (it == faults.end() || it->second.empty()) return 0;
        int e = it->second.front();
        it->second.pop_front();
        return e;
    }
};

// Listing the directory takes a descriptor of its own, which is counted as well. It is there in
// each count, so two results can be compared, but a single one is not the exact number of files
// held open.
int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Gives each test its own empty directory, recording file system and host. Helpers that prepare or
// inspect files use the standard library directly, so they leave the recorded calls and queued
// faults alone.
class FileAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        // A short name, so a rooted name typed in 8.3 form can reach it.
        char pattern[] = "/tmp/tvXXXXXX";
        // mkdtemp writes the name it chose into pattern, so dir can only be taken from it
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        host_fs.current = dir.string();
        platform::install_file_system(host_fs);
        platform::install_host(host);
        services::start_console();
        // Taken last, so that anything the installation or the console start opened belongs to the
        // baseline.
        descriptors = open_descriptors();
    }
    void TearDown() override {
        // Closing can itself end the run, for example when a queued fault is still waiting, so it
        // runs inside ended and its status is ignored. It must come before the descriptor count
        // and while host_fs is still installed.
        ended([] { services::close_all_files(); });
        EXPECT_EQ(open_descriptors(), descriptors) << "a descriptor was left open";
        // Puts the real file system back before host_fs is destroyed with the fixture; otherwise
        // the installed one would refer to a dead object.
        platform::install_real_file_system();
        fs::remove_all(dir);
    }

    // The exit status the call ended the process with, or -1 when it returned.
    static int ended(const std::function<void()>& call) {
        return testing_support::end_status(call).value_or(-1);
    }

    void put_file(const std::string& name, const std::string& bytes) {
        // Creates missing parent directories too, so a name such as Sub/Pal.pal needs no
        // preparation. An existing file is replaced, and the temporary stream is closed at the end
        // of its statement, so the bytes are in place for the next call.
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string just as an empty file does; entries tells
    // the two apart.
    std::string file_text(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sorted by byte value because the directory is iterated in no fixed order. Only the names
    // directly inside are given, so a subdirectory appears as one entry without its contents.
    std::vector<std::string> entries(const fs::path& in) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(in)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens a record file as number 1 and reads its first count records.
    std::string read_records(const std::string& name, int count) {
        // Number 1 must be free on entry and is free again on return, so a test can call this
        // repeatedly. The record length is 1, which makes record n the byte at offset n - 1.
        services::open_record_file(name, 1, 1);
        std::string bytes;
        for (std::int32_t n = 1; n <= count; ++n) {
            // Starts from a value other than 0, so a read that leaves the byte untouched is not
            // mistaken for a record past the end that was filled with 0.
            std::uint8_t byte = 0xEE;
            services::read_record(1, n, &byte, 1);
            bytes += static_cast<char>(byte);
        }
        services::close_file(1);
        return bytes;
    }

    fs::path dir;
    ScriptedFileSystem host_fs;
    testing_support::FakeHost host{0, 0, false, false};
    // The count of open descriptors before the test body ran; it must be reached again at the end.
    int descriptors = 0;
};

// Typed names find existing entries regardless of case.
TEST_F(FileAccess, TypedNamesFindExistingEntriesRegardlessOfCase) {
    struct Case {
        const char* rule;
        std::vector<std::string> existing;
        std::string typed;
        std::string opened;
    };
    // The search order shows in which of two spellings wins. For palette.PAL neither the typed nor
    // the upper-case spelling exists, and Palette.pal comes before pALETTE.PAL because P is 0x50
    // and p is 0x70. LONGNAMEXY has no dot, so it is cut after eight characters into LONGNAME.XY,
    // which then matches longname.xy.
    const Case cases[] = {
        {"upper-case name finds a lower-case file", {"palette.pal"}, "PALETTE.PAL", "palette.pal"},
        {"spelled as typed first", {"PALETTE.PAL", "palette.pal"}, "palette.pal", "palette.pal"},
        {"then the upper-case spelling",
         {"PALETTE.PAL", "palette.pal"},
         "Palette.Pal",
         "PALETTE.PAL"},
        {"then the first in byte order",
         {"pALETTE.PAL", "Palette.pal"},
         "palette.PAL",
         "Palette.pal"},
        {"the cut name as typed", {"longname.xy"}, "LONGNAMEXY", "longname.xy"},
        {"directories too", {"Sub/Pal.pal"}, "sUB\\pal.PAL", "Sub/Pal.pal"},
        {"slashes too", {"Sub/Pal.pal"}, "SUB/PAL.PAL", "Sub/Pal.pal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::path here = dir / "case";
        fs::remove_all(here);
        // Each file holds its own name, so the bytes read back tell which file was opened.
        for (const std::string& name : c.existing) put_file("case/" + name, name);
        host_fs.current = here.string();
        // Four bytes are enough, since the competing spellings within a case already differ there,
        // such as pALE and Pale.
        EXPECT_EQ(read_records(c.typed, 4), c.opened.substr(0, 4));
    }
}

// A name the short-name rules refuse, or whose short file is missing, is
// taken as typed when that names an existing file; nothing else changes.
TEST_F(FileAccess, LongHostNamesReachOnlyExistingFiles) {
    struct Case {
        const char* rule;
        std::vector<std::string> existing;  // each holds its own name
        bool output;
        std::string typed;
        int status;                      // -1: opened
        std::string opened;              // the file read, or the file that holds the script
        std::vector<std::string> after;  // the entries of the directory afterwards
        std::string in = "";             // the working directory below the test's
    };
    // The length is given because the text contains a byte 0: two characters, the 0 and ten more
    // make 13. Built from the pointer alone, the string would end after "my".
    const std::string nul_name("my\0sunset.pal", 13);
    // Two kinds of name run through the table. my_sunset.pal has nine characters before its dot
    // and gives 64 when no such file exists. sunset-v2 has no dot and can be cut to SUNSET-V.2, so
    // it gives 53 when missing and is created under that short name when opened for output.
    // Likewise my_scripts-dir becomes MY_SCRIP.TS-: eight characters, then three, and the rest
    // dropped.
    const Case cases[] = {
        {"long palette",
         {"my_sunset.pal"},
         false,
         "my_sunset.pal",
         -1,
         "my_sunset.pal",
         {"my_sunset.pal"}},
        {"long palette in a directory",
         {"palettes/sunset-v2.pal"},
         false,
         "palettes/sunset-v2.pal",
         -1,
         "palettes/sunset-v2.pal",
         {"palettes"}},
        {"drive and backslashes",
         {"palettes/sunset-v2.pal"},
         false,
         "C:palettes\\sunset-v2.pal",
         -1,
         "palettes/sunset-v2.pal",
         {"palettes"}},
        {"rooted",
         {"my_sunset.pal"},
         false,
         dir.string() + "/long/my_sunset.pal",
         -1,
         "my_sunset.pal",
         {"my_sunset.pal"}},
        {"found regardless of case",
         {"my_sunset.pal"},
         false,
         "My_Sunset.PAL",
         -1,
         "my_sunset.pal",
         {"my_sunset.pal"}},
        {"climbing the working directory",
         {"my_sunset.pal", "sub/x"},
         false,
         "..\\my_sunset.pal",
         -1,
         "my_sunset.pal",
         {"my_sunset.pal", "sub"},
         "sub"},
        {"short name missing", {"sunset-v2"}, false, "sunset-v2", -1, "sunset-v2", {"sunset-v2"}},
        {"short directory missing",
         {"long-palettes/a.pal"},
         false,
         "long-palettes/a.pal",
         -1,
         "long-palettes/a.pal",
         {"long-palettes"}},
        {"an existing short name wins",
         {"longname.xy", "longnamexy"},
         false,
         "LONGNAMEXY",
         -1,
         "longname.xy",
         {"longname.xy", "longnamexy"}},
        {"a short name as before",
         {"palette.pal"},
         false,
         "palette.pal",
         -1,
         "palette.pal",
         {"palette.pal"}},
        {"missing long palette", {}, false, "my_sunset.pal", 64, "", {}},
        {"missing palette, short name accepted", {}, false, "sunset-v2", 53, "", {}},
        {"missing directory, short name accepted", {}, false, "long-palettes/a.pal", 76, "", {}},
        {"a directory is not a file",
         {"my.pal.dir/x"},
         false,
         "my.pal.dir",
         64,
         "",
         {"my.pal.dir"}},
        {"no host name holds a byte 0", {"my"}, false, nul_name, 64, "", {"my"}},
        {"existing long output is replaced",
         {"my_fade_script.txt"},
         true,
         "my_fade_script.txt",
         -1,
         "my_fade_script.txt",
         {"my_fade_script.txt"}},
        {"existing output, short name missing",
         {"sunset-v2"},
         true,
         "sunset-v2",
         -1,
         "sunset-v2",
         {"sunset-v2"}},
        {"new long output is created as typed",
         {},
         true,
         "my_fade_script.txt",
         -1,
         "my_fade_script.txt",
         {"my_fade_script.txt"}},
        {"new output with a second dot is created as typed",
         {},
         true,
         "my.fade.txt",
         -1,
         "my.fade.txt",
         {"my.fade.txt"}},
        {"new long output in a directory found regardless of case",
         {"Fades/x"},
         true,
         "fades/black-to-white.txt",
         -1,
         "Fades/black-to-white.txt",
         {"Fades"}},
        {"new long output with a forbidden character", {}, true, "my+fade_script.txt", 64, "", {}},
        {"new long output past 129 characters",
         {},
         true,
         std::string(140, 'x') + ".txt",
         64,
         "",
         {}},
        {"new long output in a missing directory", {}, true, "fades/my.fade.txt", 76, "", {}},
        {"~/ is the home directory",
         {"my_sunset.pal"},
         false,
         "~/my_sunset.pal",
         -1,
         "my_sunset.pal",
         {"my_sunset.pal"},
         "sub"},
        {"a new output below ~/",
         {"sub/x"},
         true,
         "~/my.fade.txt",
         -1,
         "my.fade.txt",
         {"my.fade.txt", "sub"},
         "sub"},
        {"~ with no slash after it is a letter",
         {"~x.pal"},
         false,
         "~x.pal",
         -1,
         "~x.pal",
         {"~x.pal"}},
        {"new output takes its short name",
         {},
         true,
         "sunset-v2",
         -1,
         "SUNSET-V.2",
         {"SUNSET-V.2"}},
        {"a directory as output: the short name is created",
         {"my_scripts-dir/x"},
         true,
         "my_scripts-dir",
         -1,
         "MY_SCRIP.TS-",
         {"MY_SCRIP.TS-", "my_scripts-dir"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::path here = dir / "long";
        fs::remove_all(here);
        // Made explicitly because some cases put no file in it, yet the directory is listed after
        // each case.
        fs::create_directory(here);
        for (const std::string& name : c.existing) put_file("long/" + name, name);
        host_fs.current = (here / c.in).string();
        // Home is the directory of the case, while the two cases with ~/ work from sub below it.
        // Taking ~/ for the working directory would therefore look in the wrong place and fail.
        host_fs.home = here.string();
        int status = ended([&] {
            if (!c.output) {
                // The file holds its own name, so reading as many bytes as the name has characters
                // compares the whole content.
                std::string read = read_records(c.typed, static_cast<int>(c.opened.size()));
                EXPECT_EQ(read, c.opened);
                return;
            }
            services::open_text_output(c.typed, 1);
            services::write_text_line(1, "new");
            services::close_file(1);
        });
        EXPECT_EQ(status, c.status);
        // A line is written with CR LF behind it. Looking for it under the expected name shows
        // which spelling received the output.
        if (c.output && c.status == -1) {
            EXPECT_EQ(file_text("long/" + c.opened), "new\r\n");
        }
        // Checked after failures too, which shows that a refused name leaves no new file behind
        // and that reading creates none.
        EXPECT_EQ(entries(here), c.after);
    }

    // Gone between the look and the open: a long name is never created.
    put_file("long/my_fade_script.txt", "old");
    // Only the first open is refused although the file is there. A create would reach the real
    // call and let the open go on, so the status 53 shows that this was not done.
    host_fs.fail("open", {ENOENT});
    EXPECT_EQ(ended([] { services::open_text_output("my_fade_script.txt", 1); }), 53);
}

TEST_F(FileAccess, NewNamesAreCreatedInUpperCase) {
    fs::create_directory(dir / "Sub");
    services::open_text_output("newfile.txt", 1);
    services::write_text_line(1, "x");
    services::close_file(1);
    // The existing directory keeps its spelling Sub, and only the new last part is put in upper
    // case. Nothing is written here, yet the file must exist after the close.
    services::open_text_output("sub\\new.txt", 1);
    services::close_file(1);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"NEWFILE.TXT", "Sub"}));
    EXPECT_EQ(entries(dir / "Sub"), std::vector<std::string>{"NEW.TXT"});
    EXPECT_EQ(file_text("NEWFILE.TXT"), "x\r\n");
}

// A name given on the command line is a Linux path: the file of that exact
// name, else the existing file the dialogue would find, else a new file of
// exactly that name; what the host refuses keeps the dialogue's numbers.
TEST_F(FileAccess, NamesFromTheCommandLineAreLinuxPaths) {
    // Makes the names absolute, so they do not depend on the working directory.
    const auto given = [&](const std::string& name) { return (dir / name).string(); };
    put_file("Long-Name.txt", "old");
    put_file("PAL.PAL", "abc");
    // Two new names, one of them with a space, and one that differs only by case from a file
    // already there.
    for (const char* name : {"my_fade_script.txt", "my sunset.pal", "long-name.TXT"}) {
        SCOPED_TRACE(name);
        services::open_text_output(given(name), 1, services::NameRules::command_line);
        services::write_text_line(1, name);
        services::close_file(1);
    }
    // Four entries, not five: long-name.TXT went into the existing Long-Name.txt. In byte order
    // the capitals come first, and the space (0x20) sorts before the underscore (0x5F).
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"Long-Name.txt", "PAL.PAL", "my sunset.pal",
                                                      "my_fade_script.txt"}));
    EXPECT_EQ(file_text("Long-Name.txt"), "long-name.TXT\r\n");
    EXPECT_EQ(file_text("my sunset.pal"), "my sunset.pal\r\n");

    const services::FoundFile found =
        services::find_file_to_read(given("pal.pal"), services::NameRules::command_line, false);
    EXPECT_EQ(found.error, std::nullopt);
    EXPECT_EQ(found.host_path, given("PAL.PAL"));

    EXPECT_EQ(ended([&] {
                  services::open_text_output(given("none/new.txt"), 1,
                                             services::NameRules::command_line);
              }),
              76);
    EXPECT_EQ(ended([] { services::open_text_output("", 1, services::NameRules::command_line); }),
              52);
    EXPECT_EQ(
        services::find_file_to_read(given("gone.pal"), services::NameRules::command_line, false)
            .error,
        std::nullopt)
        << "a missing file is the open's to report";
    // The drive is refused by the search itself, which reports it in the result instead of ending
    // the run.
    EXPECT_EQ(
        services::find_file_to_read("D:x.pal", services::NameRules::command_line, false).error,
        services::Error::device_unavailable);
}

TEST_F(FileAccess, PcCharactersOfATypedNameBecomeUtf8OnlyFromTheTerminal) {
    testing_support::FakeHost terminal(80, 25, true, true);
    platform::install_host(terminal);
    // The literal is split because a hexadecimal escape takes in all hex digits that follow, and b
    // and e are such digits. Byte 0x81 becomes the two UTF-8 bytes C3 BC; only the ASCII letters
    // are put in upper case, so the letter with the diaeresis stays small.
    services::open_text_output(
        "\x81"
        "ber.txt",
        1);  // u with diaeresis
    services::close_file(1);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"\xC3\xBC"
                                                     "BER.TXT"});
    put_file("\xC3\xA9t\xC3\xA9.pal", "abc");  // "ete" with acute accents, in UTF-8
    // The typed byte 0x82 is converted to C3 A9 before the search, and the ASCII letters then
    // match regardless of case.
    EXPECT_EQ(read_records("\x82t\x82.PAL", 3), "abc");

    // From here the same byte must reach the file name unconverted. The switch is also needed
    // because terminal is a local object, and TearDown still closes files with a host installed.
    platform::install_host(host);
    services::open_text_output(
        "\x81"
        "ber.txt",
        1);
    services::close_file(1);
    EXPECT_TRUE(fs::exists(dir / "\x81"
                                 "BER.TXT"));
}

TEST_F(FileAccess, UnreadableDirectoryIsSearchedForTheNameAsTyped) {
    put_file("palette.pal", "abc");
    // One refusal is queued for one listing, so it has to be queued again for each open below.
    // Without a listing the name can only be tried in its typed spelling: palette.pal is found,
    // PALETTE.PAL is not.
    host_fs.fail("list", {EACCES});
    EXPECT_EQ(read_records("palette.pal", 3), "abc");
    host_fs.fail("list", {EACCES});
    EXPECT_EQ(ended([] { services::open_record_file("PALETTE.PAL", 1, 1); }), 53);
    // Tried as typed, a name is never cut short at a byte 0.
    host_fs.fail("list", {EACCES});
    // Eleven characters, the byte 0 and the x make 13. Cut at the 0, the name would be
    // palette.pal, which exists and would be opened.
    EXPECT_EQ(ended([] { services::open_record_file(std::string("palette.pal\0x", 13), 1, 1); }),
              64);
}

TEST_F(FileAccess, MissingDirectoryIsPathNotFound) {
    put_file("plain", "");
    EXPECT_EQ(ended([] { services::open_record_file("nodir\\x.pal", 1, 1); }), 76);
    EXPECT_EQ(ended([] { services::open_text_output("nodir\\x.txt", 1); }), 76);
    // Here the first part exists but is a regular file, which counts as a missing directory as
    // well.
    EXPECT_EQ(ended([] { services::open_text_output("plain\\x.txt", 1); }), 76);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"plain"});
}

TEST_F(FileAccess, MissingPaletteIsFileNotFoundAndNothingIsCreated) {
    EXPECT_EQ(ended([] { services::open_record_file("missing.pal", 1, 1); }), 53);
    EXPECT_TRUE(entries(dir).empty());
    // Besides the status, the message must have reached the host's output.
    EXPECT_NE(host.output.find("File not found"), std::string::npos);
}

TEST_F(FileAccess, DirectoryNamedAsPaletteIsRefusedAtTheRead) {
    fs::create_directory(dir / "sub");
    // Stands outside ended because the open has to return. Reading a directory's descriptor on
    // Linux fails with EISDIR, which RefusedReadsEndWithTheirError gives the same number 75.
    services::open_record_file("SUB", 1, 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(ended([&] { services::read_record(1, 1, &byte, 1); }), 75);
}

TEST_F(FileAccess, RecordsPastTheEndReadAsZero) {
    put_file("TEN.PAL", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xFF");
    // Ten bytes of the file and 38 zeros make the 48 records asked for. The last byte of the file
    // is 0xFF, so it cannot be confused with the filling.
    std::string expected = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xFF" + std::string(38, '\0');
    EXPECT_EQ(read_records("ten.pal", 48), expected);
    // One positioning and one read for each record, nothing buffered.
    EXPECT_EQ(host_fs.seeks, 48);
    EXPECT_EQ(host_fs.reads, 48);

    put_file("EMPTY.PAL", "");
    EXPECT_EQ(read_records("empty.pal", 3), std::string(3, '\0'));
}

TEST_F(FileAccess, ReadOnlyPaletteIsOpenedWithLessAccessAndRead) {
    put_file("RO.PAL", "rgb");
    // Two refusals use up the queue and the third open goes through, which gives the three
    // accesses in the order expected below.
    host_fs.fail("open", {EACCES, EACCES});
    EXPECT_EQ(read_records("ro.pal", 3), "rgb");
    EXPECT_EQ(host_fs.opens,
              (std::vector<Access>{Access::read_write, Access::write_only, Access::read_only}));
}

TEST_F(FileAccess, ScriptReachesTheDiskInBlocksOf512) {
    services::open_text_output("s512.txt", 1);
    services::write_text_line(1, std::string(510, 'a'));
    // The 510 letters with CR LF fill the block exactly, and a full block still waits. It goes out
    // only when another byte needs the room or the file is closed.
    EXPECT_TRUE(host_fs.writes.empty());
    services::close_file(1);
    EXPECT_EQ(host_fs.writes, std::vector<std::size_t>{512});
    EXPECT_EQ(file_text("S512.TXT"), std::string(510, 'a') + "\r\n");

    host_fs.writes.clear();
    services::open_text_output("s513.txt", 1);
    services::write_text_line(1, std::string(511, 'b'));
    // Now there are 513 bytes, so the last one pushes out the full block during the call and
    // remains alone for the close.
    EXPECT_EQ(host_fs.writes, std::vector<std::size_t>{512});
    services::close_file(1);
    EXPECT_EQ(host_fs.writes, (std::vector<std::size_t>{512, 1}));
    EXPECT_EQ(file_text("S513.TXT"), std::string(511, 'b') + "\r\n");
}

TEST_F(FileAccess, ExistingScriptIsCutOnlyAtTheFirstWriteOut) {
    put_file("OLD.TXT", std::string(2000, 'o'));
    services::open_text_output("old.txt", 1);
    services::write_text_line(1, "new");
    // The five bytes of the new line are still in the buffer, so the old content must be
    // untouched.
    EXPECT_EQ(file_text("OLD.TXT"), std::string(2000, 'o'));
    services::close_file(1);
    EXPECT_EQ(file_text("OLD.TXT"), "new\r\n");

    // Opened for output and never written: still cut, at the close.
    services::open_text_output("old.txt", 1);
    services::close_file(1);
    EXPECT_EQ(file_text("OLD.TXT"), "");
    // One cut for each of the two openings: the first with the block written out, the second at
    // the close without any write.
    EXPECT_EQ(host_fs.cuts, 2);
}

TEST_F(FileAccess, DeviceTakesEveryByteAndIsNeverCut) {
    put_file("DEV", "0123456789");
    host_fs.pretend_device = true;
    services::open_text_output("dev", 1);
    services::write_text_line(1, "ab");
    // Each byte, CR and LF included, is handed over on its own and before the close, unlike the
    // blocks of a disk file.
    EXPECT_EQ(host_fs.writes, (std::vector<std::size_t>{1, 1, 1, 1}));
    services::close_file(1);
    EXPECT_EQ(host_fs.cuts, 0);
    // Four of the ten old bytes are overwritten and the other six stay, which they would not after
    // a cut.
    EXPECT_EQ(file_text("DEV"), "ab\r\n456789");
}

TEST_F(FileAccess, TerminalNamedAsOutputTakesRawBytesAndGetsItsModeBack) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    // The slave side stays open here for the whole test, so its mode can be read before, during
    // and after the use by the services.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ASSERT_TRUE(mode.c_oflag & OPOST);

    services::open_text_output(name, 1);
    ::tcgetattr(slave, &mode);
    EXPECT_FALSE(mode.c_oflag & OPOST);
    EXPECT_FALSE(mode.c_lflag & ICANON);
    services::write_text_line(1, "ab");
    // Untranslated: a cooked terminal would make the line feed CR LF.
    std::string shown;
    char bytes[16];
    // The bytes can arrive in several pieces, so reading goes on until the four of "ab" with CR LF
    // are there. With translation a second CR would follow the first, and the comparison would
    // fail.
    while (shown.size() < 4) {
        ssize_t got = ::read(master, bytes, sizeof bytes);
        ASSERT_GT(got, 0);
        shown.append(bytes, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(shown, "ab\r\n");
    services::close_file(1);
    ::tcgetattr(slave, &mode);
    EXPECT_TRUE(mode.c_oflag & OPOST);
    ::close(slave);
    ::close(master);
}

TEST_F(FileAccess, ShortWriteClosesTheFileAndLeavesWhatWasWritten) {
    services::open_text_output("full.txt", 1);
    host_fs.disk_room = 100;
    int status = ended([] {
        // Each line takes 40 bytes with its CR LF. Twelve lines make 480, so the thirteenth fills
        // the block and starts the write; only 100 bytes fit, which is two whole lines and 20
        // letters of the third.
        for (int i = 0; i < 20; ++i) services::write_text_line(1, std::string(38, 'x'));
    });
    EXPECT_EQ(status, 61);
    EXPECT_EQ(host_fs.writes, std::vector<std::size_t>{512}) << "closed at once, not written again";
    EXPECT_EQ(file_text("FULL.TXT"),
              std::string(38, 'x') + "\r\n" + std::string(38, 'x') + "\r\n" + std::string(20, 'x'));
    // The number is no longer bound, so writing to it is refused with 52 and not with the disk's
    // error again.
    EXPECT_EQ(ended([] { services::write_text_line(1, "more"); }), 52);
    host_fs.disk_room.reset();
    services::open_text_output("full.txt", 1);  // the number is free again
}

// A file written whole takes its name only at its writer's close; a full
// disk, a refused write or rename, or an end before the close leaves the
// old file as it was and nothing beside it.
TEST_F(FileAccess, AReplacementTakesTheNameOnlyWhenWhole) {
    // The fault is a function because it has to be set after the old file is in place and just
    // before the new one is opened.
    struct Case {
        const char* rule;
        std::function<void()> fault;
        bool closed;  // the writer closes it; else the end closes every file
        int status;   // -1: no error end
        std::string text;
    };
    const std::string bytes(2000, 'x');
    // On the full disk 700 of the 2000 bytes fit, so the failure comes when part of the new
    // content is already stored, and that part must disappear.
    const std::vector<Case> cases{
        {"whole", [] {}, true, -1, bytes},
        {"a full disk", [&] { host_fs.disk_room = 700; }, true, 61, "old"},
        {"a refused write", [&] { host_fs.fail("write", {EIO}); }, true, 57, "old"},
        {"a refused rename", [&] { host_fs.fail("rename", {EACCES}); }, true, 75, "old"},
        {"an end before the close", [] {}, false, -1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        put_file("FADE.GIF", "old");
        c.fault();
        const int status = ended([&] {
            services::open_replacing_output("fade.gif", 1);
            services::write_file_bytes(1, bytes);
            if (c.closed)
                services::close_file(1);
            else
                services::close_all_files();
        });
        host_fs.disk_room.reset();
        // A fault that a case did not use up must not reach the next one.
        host_fs.faults.clear();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(file_text("FADE.GIF"), c.text);
        // The old name alone in the directory shows that the file written beside it has been
        // renamed or removed.
        EXPECT_EQ(entries(dir), std::vector<std::string>{"FADE.GIF"});
    }
}

TEST_F(FileAccess, RefusedWritesEndWithTheirError) {
    struct Case {
        const char* rule;
        bool device;
        std::string call;
        int error;
        int expected;
    };
    // The same ENOSPC gives 61 for a disk file and 57 for a device. The two cut cases are reached
    // because an opened file is cut before its first block is written.
    const Case cases[] = {
        {"disk full", false, "write", ENOSPC, 61},
        {"quota", false, "write", EDQUOT, 61},
        {"file too large", false, "write", EFBIG, 61},
        {"device takes less", true, "write", ENOSPC, 57},
        {"disk fault", false, "write", EIO, 57},
        {"cut refused", false, "truncate", EPERM, 75},
        {"handle opened without write access", false, "write", EBADF, 75},
        {"cut fault", false, "truncate", EIO, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Set before the open, since that is when the file's status is asked for.
        host_fs.pretend_device = c.device;
        services::open_text_output("out.txt", 1);
        host_fs.fail(c.call, {c.error});
        // 600 letters are more than a block, so the refused call is made inside write_text_line
        // and not only at the close.
        EXPECT_EQ(ended([] { services::write_text_line(1, std::string(600, 'x')); }), c.expected);
        ended([] { services::close_all_files(); });
    }
}

// Each open fails at the host call a test names, with the error number the
// program gives that condition.
TEST_F(FileAccess, OpenFailuresTakeTheirNumbers) {
    struct Case {
        const char* rule;
        bool record;
        std::map<std::string, std::deque<int>> faults;
        int expected;
    };
    // A record open is tried with up to three accesses, and the last error decides: EACCES,
    // EACCES, ETXTBSY gives 70, not 75. A text open that meets ENOENT goes on to create the file
    // and then opens it again, so a second errno in the "open" queue hits the open after the
    // creation.
    const Case cases[] = {
        {"record: path not found", true, {{"open", {ENOTDIR}}}, 76},
        {"record: file not found", true, {{"open", {ENOENT}}}, 53},
        {"record: too many open files", true, {{"open", {EMFILE}}}, 75},
        {"record: disk fault", true, {{"open", {EIO}}}, 57},
        {"record: no such unit", true, {{"open", {ENXIO}}}, 68},
        {"record: no medium", true, {{"open", {ENOMEDIUM}}}, 71},
        {"record: every access refused", true, {{"open", {EACCES, EPERM, EROFS}}}, 75},
        {"record: last refusal a sharing violation",
         true,
         {{"open", {EACCES, EACCES, ETXTBSY}}},
         70},
        {"record: a retry meets a missing file", true, {{"open", {EACCES, ENOENT}}}, 53},
        {"text: access denied", false, {{"open", {EACCES}}}, 75},
        {"text: sharing violation", false, {{"open", {ETXTBSY}}}, 70},
        {"text: a directory", false, {{"open", {EISDIR}}}, 75},
        {"text: too many open files", false, {{"open", {ENFILE}}}, 67},
        {"text: path not found", false, {{"open", {ENOTDIR}}}, 76},
        {"text: disk fault", false, {{"open", {EIO}}}, 57},
        {"text: creating refused", false, {{"open", {ENOENT}}, {"create", {EACCES}}}, 75},
        {"text: creating on a read-only disk",
         false,
         {{"open", {ENOENT}}, {"create", {EROFS}}},
         75},
        {"text: no directory entry", false, {{"open", {ENOENT}}, {"create", {ENOSPC}}}, 67},
        {"text: no directory entry (quota)", false, {{"open", {ENOENT}}, {"create", {EDQUOT}}}, 67},
        {"text: creating finds no path", false, {{"open", {ENOENT}}, {"create", {ENOENT}}}, 53},
        {"text: creating, anything else", false, {{"open", {ENOENT}}, {"create", {EMFILE}}}, 67},
        {"text: gone after creating", false, {{"open", {ENOENT, ENOENT}}}, 53},
        {"text: path lost after creating", false, {{"open", {ENOENT, ENOTDIR}}}, 67},
        {"text: refused after creating", false, {{"open", {ENOENT, EACCES}}}, 75},
        {"text: status fault", false, {{"status", {EIO}}}, 57},
        {"record: raw transfer refused", true, {{"raw", {EIO}}}, 57},
        {"text: raw transfer refused", false, {{"raw", {EIO}}}, 57},
    };
    put_file("FILE", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        host_fs.faults = c.faults;
        // Only the raw transfer cases need the file to look like a device; the assignment also
        // switches the pretence off again for the cases after them.
        host_fs.pretend_device = c.faults.contains("raw");
        int status = ended([&] {
            if (c.record)
                services::open_record_file("file", 1, 1);
            else
                services::open_text_output("file", 1);
        });
        EXPECT_EQ(status, c.expected);
        // Nothing half-bound: the number is free and no descriptor is left.
        host_fs.faults.clear();
        EXPECT_EQ(open_descriptors(), descriptors);
        // Must succeed under the same number, so an open that failed may not keep it occupied.
        services::open_record_file("file", 1, 1);
        services::close_file(1);
    }
}

TEST_F(FileAccess, RefusedReadsEndWithTheirError) {
    put_file("P.PAL", "abc");
    struct Case {
        std::string call;
        int error;
        int expected;
    };
    // The number depends on the call as well as on the errno: EINVAL from the seek is 63, but from
    // the read it is 57.
    const Case cases[] = {
        {"read", EISDIR, 75}, {"read", EACCES, 75}, {"read", ETXTBSY, 70}, {"read", EIO, 57},
        {"read", EINVAL, 57}, {"seek", EINVAL, 63}, {"read", EBADF, 75},
    };
    // Every error end closes all files, so each case opens its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call + " " + std::to_string(c.error));
        services::open_record_file("p.pal", 1, 1);
        // Queued after the open, so that it hits the calls made by read_record.
        host_fs.fail(c.call, {c.error});
        std::uint8_t byte = 0;
        EXPECT_EQ(ended([&] { services::read_record(1, 1, &byte, 1); }), c.expected);
    }
}

TEST_F(FileAccess, NumbersAndArgumentsAreChecked) {
    put_file("A.PAL", "abc");
    // The buffer has four bytes, so even the length 3 that must be refused below would fit in it.
    auto read = [](int number, std::int32_t record, int length) {
        return ended([=] {
            std::uint8_t bytes[4] = {};
            services::read_record(number, record, bytes, length);
        });
    };
    // A record file of two-byte records as 1, a text output file as 2.
    auto with_files_open = [](const std::function<int()>& check) {
        services::open_record_file("a.pal", 1, 2);
        services::open_text_output("out.txt", 2);
        // The check returns a status instead of letting the end pass through, so the closing below
        // still runs. It is needed when the check succeeded and both files are still open.
        int status = check();
        ended([] { services::close_all_files(); });
        return status;
    };
    EXPECT_EQ(ended([] { services::open_record_file("", 1, 1); }), 52);
    EXPECT_EQ(ended([] { services::open_record_file("a*.pal", 1, 1); }), 64);
    EXPECT_EQ(ended([] { services::open_record_file("a.pal", 0, 1); }), 52);
    EXPECT_EQ(ended([] { services::open_record_file("a.pal", 256, 1); }), 52);
    EXPECT_EQ(ended([] { services::open_record_file("a.pal", 1, 0); }), 5);
    EXPECT_EQ(read(1, 1, 1), 52);
    EXPECT_EQ(ended([] { services::write_text_line(1, "x"); }), 52);

    // b.pal does not exist, so 55 in place of 53 shows that the number in use is noticed before
    // the file is looked for.
    EXPECT_EQ(
        with_files_open([] { return ended([] { services::open_record_file("b.pal", 1, 1); }); }),
        55);
    EXPECT_EQ(with_files_open([&] { return read(1, 0, 1); }), 63);
    EXPECT_EQ(with_files_open([&] { return read(1, -1, 1); }), 63);
    // The byte position does not fit in 32 bits.
    EXPECT_EQ(with_files_open([&] { return read(1, INT32_MAX, 2); }), 63);
    // Records of file 1 are two bytes long: asking for three is refused, and so is a negative
    // length.
    EXPECT_EQ(with_files_open([&] { return read(1, 1, 3); }), 59);
    EXPECT_EQ(with_files_open([&] { return read(1, 1, -1); }), 59);
    EXPECT_EQ(with_files_open([&] { return read(256, 1, 1); }), 52);
    // Number 2 is open, but for text output, so reading a record from it gives 54 and not 52. The
    // next check is the reverse, a text line sent to the record file.
    EXPECT_EQ(with_files_open([&] { return read(2, 1, 1); }), 54);
    EXPECT_EQ(with_files_open([] { return ended([] { services::write_text_line(1, "x"); }); }), 54);
    // The valid call, for contrast. Record 2 starts at offset 2 of "abc", so it has one byte from
    // the file and one past its end, and still succeeds.
    EXPECT_EQ(with_files_open([&] { return read(1, 2, 2); }), -1);
}

TEST_F(FileAccess, OneDiskFileIsNotOpenedTwiceForOutput) {
    put_file("PALETTE.PAL", "abc");
    // Number 1 is taken anew at each call, which works because the error end before it closed the
    // file.
    auto second_open = [](const std::string& name) {
        services::open_record_file("palette.pal", 1, 1);
        return ended([&] { services::open_text_output(name, 2); });
    };
    EXPECT_EQ(second_open("PALETTE.PAL"), 55);
    // Another spelling of the same file: the host says it is the same one.
    EXPECT_EQ(second_open(dir.string() + "/palette.pal"), 55);
    // Had the second open gone through, the close would have cut the file, even with nothing
    // written.
    EXPECT_EQ(file_text("PALETTE.PAL"), "abc");
    // Devices may be open under several numbers.
    services::open_text_output("/dev/null", 2);
    services::open_text_output("/dev/null", 3);
}

TEST_F(FileAccess, ClosingIsIdempotentAndFreesTheNumber) {
    // Closing a number that is not open, or one outside the accepted range such as 0 or 300,
    // simply returns.
    services::close_file(1);
    services::close_file(0);
    services::close_file(300);
    put_file("A.PAL", "a");
    EXPECT_EQ(read_records("a.pal", 1), "a");
    EXPECT_EQ(read_records("a.pal", 1), "a");
    services::open_record_file("a.pal", 1, 1);
    services::open_text_output("b.txt", 7);
    services::write_text_line(7, "b");
    services::close_all_files();
    // The line was still in the buffer, so close_all_files has to write it out as close_file does.
    EXPECT_EQ(file_text("B.TXT"), "b\r\n");
    // Both numbers must be free again after the common close; these two openings are left for
    // TearDown to close.
    services::open_record_file("a.pal", 1, 1);
    services::open_text_output("b.txt", 7);
}

TEST_F(FileAccess, FailureWhileClosingReleasesTheFileFirst) {
    struct Case {
        const char* rule;
        std::string call;
        int error;
        int expected;
    };
    const Case cases[] = {
        {"last block refused", "write", ENOSPC, 61},
        {"last block faulted", "write", EIO, 57},
        {"cut at the close faulted", "truncate", EIO, 57},
        {"close reports a full disk", "close", EDQUOT, 61},
        {"close faulted", "close", EIO, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        services::open_text_output("out.txt", 1);
        services::write_text_line(1, "line");
        // The line takes six bytes with CR LF, far less than a block, so the write and the cut
        // happen only at the close and the fault lands there.
        host_fs.fail(c.call, {c.error});
        EXPECT_EQ(ended([] { services::close_file(1); }), c.expected);
        services::open_text_output("out.txt", 1);  // free again
        services::close_file(1);
    }
}

TEST_F(FileAccess, FaultWhileWritingLeavesTheFileForTheClosingSequence) {
    services::open_text_output("out.txt", 1);
    // Only one refusal is queued. A second attempt at the block would succeed, and the file would
    // not be empty at the end.
    host_fs.fail("write", {EIO});
    EXPECT_EQ(ended([] { services::write_text_line(1, std::string(600, 'x')); }), 57);
    // The error end closed it; the refused block was dropped, so the close
    // neither wrote it again nor reported the fault a second time, and the
    // rest of the line was abandoned with the call.
    EXPECT_EQ(host_fs.writes, std::vector<std::size_t>{512});
    EXPECT_EQ(file_text("OUT.TXT"), "");
}

}  // namespace

namespace {

// The long-name fallback is looked for once, and not at all when the name as
// typed is spelled as its short name.
TEST_F(FileAccess, AMissingNameIsLookedForOnce) {
    EXPECT_EQ(ended([] { services::open_record_file("missing.pal", 1, 1); }), 53);
    EXPECT_EQ(host_fs.directory_asks, 1);
    EXPECT_EQ(host_fs.listings, 1);
    // A name the cuts changed is looked for as typed too, in the same
    // directory, which is asked for once.
    host_fs.directory_asks = 0;
    host_fs.listings = 0;
    // This name gives 64 and not 53, and a single listing serves the search for it.
    EXPECT_EQ(ended([] { services::open_record_file("missingname.pal", 1, 1); }), 64);
    EXPECT_EQ(host_fs.directory_asks, 1);
    EXPECT_EQ(host_fs.listings, 1);
    host_fs.directory_asks = 0;
    host_fs.listings = 0;
    // Two searches in the same directory: first for the cut name LONGNAME.XY, then for longnamexy
    // as typed.
    EXPECT_EQ(ended([] { services::open_record_file("longnamexy", 1, 1); }), 53);
    EXPECT_EQ(host_fs.directory_asks, 1);
    EXPECT_EQ(host_fs.listings, 2);
}

// A write refused with an error (a FIFO whose reader has gone) is made once
// and reported once: the close at the end does not try the block again.
TEST_F(FileAccess, ARefusedWriteIsMadeAndReportedOnce) {
    services::open_text_output("out.txt", 1);
    // Two refusals are queued so that a second attempt would fail as well and show up both in
    // writes and as a second message.
    host_fs.fail("write", {EPIPE, EPIPE});
    EXPECT_EQ(ended([] { services::write_text_line(1, std::string(600, 'x')); }), 57);
    EXPECT_EQ(host_fs.writes, std::vector<std::size_t>{512});
    std::size_t reports = 0;
    // Counts the occurrences by starting each search one character after the last find.
    for (std::size_t at = host.output.find("Device I/O error"); at != std::string::npos;
         at = host.output.find("Device I/O error", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << host.output;
}

// A palette that cannot seek (ESPIPE: a FIFO, a pipe) is read from its start
// in order, records beyond its end as 0; one that can seeks every record.
TEST_F(FileAccess, APaletteThatCannotSeekIsReadInOrder) {
    put_file("P.PAL", "abc");
    // Refused once only. A second seek would succeed, so the count below is what shows that the
    // refusal is remembered for this opening.
    host_fs.fail("seek", {ESPIPE});
    EXPECT_EQ(read_records("p.pal", 5), std::string("abc\0\0", 5));
    EXPECT_EQ(host_fs.seeks, 1) << "no seek after the first was refused";
    // A record before the place the reading has got to cannot be reached.
    services::open_record_file("p.pal", 1, 1);
    // Queued again because the new opening tries to seek afresh.
    host_fs.fail("seek", {ESPIPE});
    std::uint8_t byte = 0;
    // Starts with record 2, so the byte of record 1 has to be read and dropped first. After this
    // the reading stands behind record 2, and record 1 can no longer be had.
    services::read_record(1, 2, &byte, 1);
    EXPECT_EQ(byte, 'b') << "the first record was skipped";
    EXPECT_EQ(ended([&] { services::read_record(1, 1, &byte, 1); }), 63);
}

// A call that waited and was broken off by Ctrl+C ends the run as a break
// at a prompt does.
TEST_F(FileAccess, ACallBrokenOffByCtrlCIsABreak) {
    // A single interruption is queued, so an open that was tried again would succeed and return.
    // The status 130 is the shell's usual one for Ctrl+C, 128 plus the number 2 of SIGINT.
    host_fs.fail("open", {EINTR});
    EXPECT_EQ(ended([] { services::open_text_output("out.txt", 1); }), 130);
    EXPECT_NE(host.output.find("*Break*"), std::string::npos) << host.output;
}

}  // namespace
