// Real faults on the real file system, through the real program: each run
// answers the dialogue from redirected input, as an unprivileged user, so
// that the host refuses what it would refuse anyone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "name_lengths.h"
#include "process_checks.h"
#include "process_runner.h"
#include "pty_session.h"
#include "services/messages.h"
#include "unprivileged_scene.h"

namespace {

namespace fs = std::filesystem;

using testing_support::k_nobody;

struct Outcome {
    int status;
    std::string output;
    std::string errors;  // standard error
};

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dialogue's answers for a white target: source, "2", steps, wait, output.
std::string answers(const std::string& source, const std::string& steps,
                    const std::string& output) {
    return source + "\r2" + steps + "\r1\r" + output + "\r";
}

class FileErrors : public ::testing::Test, public testing_support::UnprivilegedScene {
  protected:
    void SetUp() override { put_file(work / "SRC.PAL", std::string(48, '\x20')); }

    static void put_file(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::vector<std::string> entries(const fs::path& in) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(in)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the program in a directory with the answers on standard input and
    // standard output and error in files; file_size limits how large a file
    // may grow; arguments, when given, follow the program's name.
    Outcome run(const std::string& input, const fs::path& directory,
                std::optional<rlim_t> file_size = {}, std::vector<std::string> arguments = {}) {
        testing_support::ProcessSetup setup = program(input);
        setup.arguments = std::move(arguments);
        setup.directory = directory;
        setup.descend = descend;
        setup.file_size_limit = file_size;
        testing_support::ProcessResult result = testing_support::run_process(setup);
        EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
        return {result.status, result.out, result.err};
    }
    Outcome run(const std::string& input) { return run(input, work); }

    static void expect_error(const Outcome& outcome, int number) {
        EXPECT_EQ(outcome.status, number);
        EXPECT_NE(outcome.output.find(services::message_text(number)), std::string::npos)
            << outcome.output;
    }

    std::vector<std::string> descend;  // directories the run steps down into from its own
};

// A chain of directories below a directory, deeper than any path the host
// takes in one piece, made and removed level by level from descriptors.
class DeepDirectory {
  public:
    DeepDirectory(const fs::path& top, std::size_t depth, const std::string& level)
        : level_(level) {
        levels_.push_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        while (levels_.back() >= 0 && levels_.size() <= depth) {
            int parent = levels_.back();
            if (::mkdirat(parent, level.c_str(), 0755) != 0) break;
            if (::geteuid() == 0 && ::fchownat(parent, level.c_str(), k_nobody, k_nobody, 0) != 0)
                break;
            levels_.push_back(::openat(parent, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~DeepDirectory() {
        for (const std::string& name : files_) ::unlinkat(bottom(), name.c_str(), 0);
        for (std::size_t i = levels_.size() - 1; i > 0; --i) {
            ::close(levels_[i]);
            ::unlinkat(levels_[i - 1], level_.c_str(), AT_REMOVEDIR);
        }
        ::close(levels_[0]);
    }
    DeepDirectory(const DeepDirectory&) = delete;
    DeepDirectory& operator=(const DeepDirectory&) = delete;

    std::size_t depth() const { return levels_.size() - 1; }
    int bottom() const { return levels_.back(); }

    void put_file(const std::string& name, const std::string& bytes) {
        files_.push_back(name);
        int fd = ::openat(bottom(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    // Also removes the file at the end, when the program made it.
    std::string file_text(const std::string& name) {
        files_.push_back(name);
        std::string text;
        int fd = ::openat(bottom(), name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
        return text;
    }

  private:
    std::string level_;
    std::vector<int> levels_;
    std::vector<std::string> files_;
};

TEST_F(FileErrors, ReadOnlyFileAsOutputIsAccessError) {
    put_file(work / "OUT.TXT", "old script");
    fs::permissions(work / "OUT.TXT", fs::perms(0444));
    expect_error(run(answers("src.pal", "3", "out.txt")), 75);
    EXPECT_EQ(file_text(work / "OUT.TXT"), "old script");
}

TEST_F(FileErrors, WriteOnlyPaletteIsAccessError) {
    put_file(work / "WO.PAL", std::string(48, '\x3f'));
    fs::permissions(work / "WO.PAL", fs::perms(0222));
    expect_error(run(answers("wo.pal", "1", "out.txt")), 75);
    EXPECT_EQ(entries(work), (std::vector<std::string>{"SRC.PAL", "WO.PAL"}));
}

TEST_F(FileErrors, ReadOnlyPaletteIsReadNormally) {
    put_file(work / "RO.PAL", std::string(48, '\x3f'));
    fs::permissions(work / "RO.PAL", fs::perms(0444));
    Outcome outcome = run(answers("ro.pal", "1", "out.txt"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(file_text(work / "OUT.TXT").starts_with("set color 0 63 63 63\r\n"));
}

TEST_F(FileErrors, MissingDirectoryIsPathNotFound) {
    expect_error(run(answers("nodir\\x.pal", "3", "out.txt")), 76);
    expect_error(run(answers("src.pal", "3", "nodir\\out.txt")), 76);
    EXPECT_EQ(entries(work), std::vector<std::string>{"SRC.PAL"});
}

TEST_F(FileErrors, DirectoryNamedAsPaletteIsAccessError) {
    fs::create_directory(work / "PALDIR");
    expect_error(run(answers("paldir", "3", "out.txt")), 75);
}

TEST_F(FileErrors, MissingPaletteIsFileNotFoundAndNothingIsCreated) {
    expect_error(run(answers("missing.pal", "3", "out.txt")), 53);
    EXPECT_EQ(entries(work), std::vector<std::string>{"SRC.PAL"});
}

TEST_F(FileErrors, FullDiskIsDiskFullAndKeepsWhatWasWritten) {
    Outcome full = run(answers("src.pal", "40", "full.txt"));
    ASSERT_EQ(full.status, 0) << full.output;
    std::string script = file_text(work / "FULL.TXT");
    ASSERT_GT(script.size(), 2000u);

    constexpr rlim_t limit = 1000;
    expect_error(run(answers("src.pal", "40", "out.txt"), work, limit), 61);
    EXPECT_EQ(file_text(work / "OUT.TXT"), script.substr(0, limit));
}

TEST_F(FileErrors, FullDeviceIsDeviceError) {
    expect_error(run(answers("src.pal", "3", "/dev/full")), 57);
}

using testing_support::name_of_length;

TEST_F(FileErrors, DeepWorkingDirectoryFindsRelativeNames) {
    fs::path deep = work;
    for (int i = 0; i < 3; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    make_directory(deep);
    ASSERT_GT(deep.string().size(), 129u);
    put_file(deep / "pal.pal", std::string(48, '\x01'));

    Outcome outcome = run(answers("pal.pal", "2", "out.txt"), deep);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(file_text(deep / "OUT.TXT").starts_with("set color 0 "));

    // The typed part alone is held to the limit: 126 characters pass
    // resolution and meet a missing directory, 127 are a bad name.
    expect_error(run(answers(name_of_length(126), "2", "out.txt"), deep), 76);
    expect_error(run(answers(name_of_length(127), "2", "out.txt"), deep), 64);
}

// The line on standard error names the file as it was typed, and hints at
// the mend where the message alone leaves the user guessing.
struct ErrorLineCase {
    const char* name;
    std::string input;
    int status;
    std::string line;
};

const std::string k_name_hint =
    " (a name is up to 8 characters, a dot and up to 3 more, with one dot at most and none of "
    "\" + , : ; < = > [ ] | * ?)";

TEST_F(FileErrors, EveryErrorEndNamesWhatFailedOnStandardError) {
    put_file(work / "RO.TXT", "old script");
    fs::permissions(work / "RO.TXT", fs::perms(0444));
    fs::create_directory(work / "PALDIR");
    const ErrorLineCase cases[] = {
        {"missing palette", answers("missing.pal", "3", "out.txt"), 53,
         "tarnvel: missing.pal: File not found"},
        {"refused new name", answers("src.pal", "3", "my+sunset.txt"), 64,
         "tarnvel: my+sunset.txt: Bad file name" + k_name_hint},
        {"answers ending in line feeds", "src.pal\n2\n3\n1\nout.txt\n", 62,
         "tarnvel: Input past end of file (each answer ends with a carriage return)"},
        {"read-only output", answers("src.pal", "3", "ro.txt"), 75,
         "tarnvel: ro.txt: Path/File access error"},
        {"directory as palette", answers("paldir", "3", "out.txt"), 75,
         "tarnvel: paldir: Path/File access error"},
        {"missing directory", answers("src.pal", "3", "nodir\\out.txt"), 76,
         "tarnvel: nodir\\out.txt: Path not found"},
        {"full device", answers("src.pal", "3", "/dev/full"), 57,
         "tarnvel: /dev/full: Device I/O error"},
    };
    for (const ErrorLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = run(c.input);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.errors, c.line + "\n");
    }
    constexpr rlim_t limit = 1000;
    Outcome full = run(answers("src.pal", "40", "Out.Txt"), work, limit);
    EXPECT_EQ(full.status, 61);
    EXPECT_EQ(full.errors, "tarnvel: Out.Txt: Disk full\n");
}

TEST_F(FileErrors, EndsWithoutAnErrorWriteNothingOnStandardError) {
    for (const std::string& input :
         {answers("src.pal", "3", "out.txt"), std::string("src.pal\r\x1b")}) {
        Outcome outcome = run(input);
        EXPECT_LE(outcome.status, 1);
        EXPECT_EQ(outcome.errors, "");
    }
    // A step count of 0 says why no script came.
    Outcome zero = run(answers("src.pal", "0", "out.txt"));
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.errors, "tarnvel: divide by 0\n");
}

TEST_F(FileErrors, LongNamesReachExistingFilesAndNewOutputsAsTyped) {
    make_directory(work / "palettes");
    put_file(work / "palettes" / "sunset-v2.pal", std::string(48, '\x01'));
    put_file(work / "my_fade_script.txt", std::string(5000, 'o'));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((work / "my_fade_script.txt").c_str(), k_nobody, k_nobody), 0);
    }

    Outcome outcome = run(answers("palettes/sunset-v2.pal", "2", "my_fade_script.txt"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::string script = file_text(work / "my_fade_script.txt");
    EXPECT_TRUE(script.starts_with("set color 0 32 32 32\r\n")) << script.substr(0, 40);
    EXPECT_EQ(script.find("ooo"), std::string::npos);

    // A new long output name is created as typed; one with a forbidden
    // character is still refused, and nothing is created for it.
    outcome = run(answers("palettes\\sunset-v2.pal", "2", "palettes/new.fade-script.txt"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(file_text(work / "palettes" / "new.fade-script.txt").starts_with("set color 0 "));
    expect_error(run(answers("palettes\\sunset-v2.pal", "2", "new|fade_script.txt")), 64);
    EXPECT_EQ(entries(work),
              (std::vector<std::string>{"SRC.PAL", "my_fade_script.txt", "palettes"}));
}

TEST_F(FileErrors, WorkingDirectoryDeeperThanThePathLimitOpensRelativeNames) {
    const std::string level(200, 'd');
    DeepDirectory deep(work, 25, level);
    ASSERT_EQ(deep.depth(), 25u);
    ASSERT_GT(work.string().size() + 25 * (level.size() + 1), std::size_t{PATH_MAX});
    deep.put_file("pal.pal", std::string(48, '\x01'));
    descend.assign(25, level);

    Outcome outcome = run(answers("pal.pal", "2", "out.txt"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::string script = deep.file_text("OUT.TXT");
    EXPECT_TRUE(script.starts_with("set color 0 32 32 32\r\n")) << script.substr(0, 40);
    // Climbing out of it works from there too.
    expect_error(run(answers("..\\missing.pal", "2", "out.txt")), 53);
}

// One block of a script, step after step: a pipe of it never ends.
std::string script_block() {
    std::string block;
    for (int c = 0; c < 16; ++c) block += "set color " + std::to_string(c) + " 1 2 3\r\n";
    return block + "wait 1\r\n";
}

// A FIFO whose writer writes `block` again and again until its reader goes
// (an empty block: it writes nothing and closes, a pipe that has ended).
class FeedingFifo {
  public:
    FeedingFifo(const fs::path& path, std::string block) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
        writer_ = std::thread([path, block = std::move(block)] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            while (!block.empty() && ::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        });
    }
    ~FeedingFifo() { writer_.join(); }
    FeedingFifo(const FeedingFifo&) = delete;
    FeedingFifo& operator=(const FeedingFifo&) = delete;

  private:
    std::thread writer_;
};

// What one mode makes of a file: its status and its line on standard error.
struct Answer {
    int status;
    std::string line;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << answer.status << " \"" << answer.line << "\"";
}

// The same name, read as a palette or as a script by every mode that reads a
// file, gives the same line and the same status in each: a file's fault is
// the dialogue's error number everywhere, and what a file holds is judged the
// same by every mode that reads it as the same kind of file.
TEST_F(FileErrors, EveryModeGivesTheSameLineAndStatusForTheSameFile) {
    std::signal(SIGPIPE, SIG_IGN);  // the feeding writer meets a reader that has gone
    put_file(work / "empty.pal", "");
    put_file(work / "secret.pal", std::string(48, '\x20'));
    fs::permissions(work / "secret.pal", fs::perms::none);
    make_directory(work / "sub");
    make_directory(work / "my-long-directory-name");
    std::string longest;
    for (int step = 0; step < 32768; ++step) longest += script_block();
    put_file(work / "long.txt", longest + script_block().substr(0, 16 * 21));
    put_file(work / "FADE.TXT",
             script_block() + script_block().substr(0, script_block().find("wait")));
    const fs::path feed = work / "feed";

    struct Case {
        const char* name;
        std::string file;
        bool typed;                       // a name the dialogue's keyboard can type too
        std::optional<std::string> fed;   // "-": standard input, from the FIFO
        Answer palette;                   // as every mode that reads a palette gives it
        Answer script;                    // as every mode that reads a script gives it
        std::optional<Answer> written{};  // as every mode that writes it gives it
    };
    const Answer empty_script{65, "tarnvel: -: the file is empty"};
    constexpr std::string_view k_not_a_palette =
        "not a palette file tarnvel reads (tarnvel --help lists the formats)";
    const Answer longer{65, "tarnvel: -: longer than any fade script"};
    const std::string past_linux = std::string(296, 'a') + ".pal";
    const std::string long_part = "sub/" + std::string(252, 'b') + ".pal";
    const std::string k_linux_limits =
        ": Bad file name (Linux takes a name of up to 4095 bytes, each part of it up to 255)";
    const std::vector<Case> cases{
        {"missing", "missing.pal", true, {}, {53, "tarnvel: missing.pal: File not found"}, {}},
        {"an empty name", "", true, {}, {52, "tarnvel: '': Bad file name or number"}, {}},
        {"a directory", "sub", true, {}, {75, "tarnvel: sub: Path/File access error"}, {}},
        {"unreadable",
         "secret.pal",
         true,
         {},
         {75, "tarnvel: secret.pal: Path/File access error"},
         {}},
        {"a drive that is not there",
         "D:x.pal",
         true,
         {},
         {68, "tarnvel: D:x.pal: Device unavailable"},
         {}},
        // A Linux path's directories are what they are on disk; the
        // dialogue keeps its short-name rules.
        {"a missing file in an existing long-named directory",
         "my-long-directory-name/none.pal",
         false,
         {},
         {53, "tarnvel: my-long-directory-name/none.pal: File not found"},
         {},
         Answer{0, ""}},
        {"a missing directory",
         "nodir/none.pal",
         true,
         {},
         {76, "tarnvel: nodir/none.pal: Path not found"},
         {},
         Answer{76, "tarnvel: nodir/none.pal: Path not found"}},
        {"a name of 300 characters",
         past_linux,
         false,
         {},
         {64, "tarnvel: " + past_linux + k_linux_limits},
         {},
         Answer{64, "tarnvel: " + past_linux + k_linux_limits}},
        {"a part of 256 characters",
         long_part,
         false,
         {},
         {64, "tarnvel: " + long_part + k_linux_limits},
         {},
         Answer{64, "tarnvel: " + long_part + k_linux_limits}},
        {"a control byte in a missing name",
         "no\x1bpe.pal",
         false,
         {},
         {64, "tarnvel: no\\x1bpe.pal: Bad file name"},
         {}},
        {"empty", "empty.pal", true, {}, {0, ""}, {65, "tarnvel: empty.pal: the file is empty"}},
        {"a device", "/dev/null", true, {}, {0, ""}, {65, "tarnvel: /dev/null: the file is empty"}},
        {"a closed pipe", "-", false, "", {0, ""}, empty_script},
        // Read as a palette, a script is no format's and no palette file.
        {"an endless pipe",
         "-",
         false,
         script_block(),
         {65, "tarnvel: -: " + std::string(k_not_a_palette)},
         longer},
        {"a script of 32,769 blocks",
         "long.txt",
         false,
         {},
         {65, "tarnvel: long.txt: " + std::string(k_not_a_palette)},
         {65, "tarnvel: long.txt: longer than any fade script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer script = c.script.line.empty() && c.script.status == 0 ? c.palette : c.script;
        const std::vector<std::vector<std::string>> palette_readers{
            {"--from", c.file, "--white", "--steps", "3", "--wait", "1", "--out", "out.txt"},
            {"--palette", c.file},
            {"--palette", c.file, "--out", "out.pal"},
        };
        auto outcome = [&](const std::string& input, std::vector<std::string> arguments) {
            std::optional<FeedingFifo> fifo;
            if (c.fed) fifo.emplace(feed, *c.fed);
            testing_support::ProcessSetup setup = program(input);
            setup.arguments = std::move(arguments);
            int fed = -1;
            if (c.fed) {
                fed = ::open(feed.c_str(), O_RDONLY | O_CLOEXEC);
                setup.input = testing_support::Stream::of_descriptor(fed);
            }
            const testing_support::ProcessResult result = testing_support::run_process(setup);
            if (fed >= 0) ::close(fed);
            fifo.reset();
            fs::remove(feed);
            std::string line = result.err;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            return Answer{result.status, line};
        };
        if (c.typed) {
            EXPECT_EQ(outcome(c.file + "\r23\r1\rOUT.TXT\r", {}), c.palette) << "the dialogue";
        }
        for (const std::vector<std::string>& reader : palette_readers)
            EXPECT_EQ(outcome("", reader), c.palette) << reader.front() << " " << reader.back();
        EXPECT_EQ(outcome("", {"--preview", c.file}), script) << "--preview";
        EXPECT_EQ(outcome("", {"--export", c.file, "--out", "out.gif"}), script) << "--export";

        // The player, on a terminal of its own, says it there.
        std::optional<FeedingFifo> fifo;
        testing_support::PtyOptions options;
        options.working_directory = work.string();
        options.unprivileged = true;
        if (c.fed) {
            fifo.emplace(feed, *c.fed);
            options.stdin_file = feed.string();
        }
        testing_support::PtySession player(binary.string(), {"--play", c.file}, options);
        const testing_support::ExitStatus played = player.wait_exit(std::chrono::seconds(30));
        std::string line = player.output();
        if (line.ends_with("\r\n")) line.resize(line.size() - 2);
        EXPECT_EQ((Answer{played.code, line}), script) << "--play";
        fifo.reset();
        fs::remove(feed);
        for (const char* written : {"OUT.TXT", "out.txt", "out.pal", "out.gif"})
            fs::remove(work / written);

        if (!c.written) continue;
        const std::vector<std::vector<std::string>> writers{
            {"--from", "SRC.PAL", "--white", "--steps", "3", "--wait", "1", "--out", c.file},
            {"--palette", "SRC.PAL", "--out", c.file},
            {"--export", "FADE.TXT", "--out", c.file, "--as", "sh"},
        };
        for (const std::vector<std::string>& writer : writers) {
            EXPECT_EQ(outcome("", writer), *c.written) << writer.front() << " --out";
            std::error_code no_such_name;  // too long for the host, or never made
            fs::remove(work / c.file, no_such_name);
        }
    }

    // An output onto the file behind standard input would lose what is being
    // read, in every mode with an output and by any name; and standard input
    // gives one palette, not a source and a target.
    const std::string palette(48, '\x11');
    const std::string script = file_text(work / "FADE.TXT");
    put_file(work / "STDIN.PAL", palette);
    put_file(work / "SELF.TXT", script);
    struct Onto {
        std::vector<std::string> arguments;
        const char* input;
        std::string line;
    };
    const Onto ontos[] = {
        {{"--from", "-", "--white", "--steps", "2", "--wait", "1", "--out", "STDIN.PAL"},
         "STDIN.PAL",
         "tarnvel: --out: the same file as --from"},
        {{"--from", "SRC.PAL", "--to", "-", "--steps", "2", "--wait", "1", "--out", "./stdin.pal"},
         "STDIN.PAL",
         "tarnvel: --out: the same file as --to"},
        {{"--palette", "-", "--out", "STDIN.PAL"},
         "STDIN.PAL",
         "tarnvel: --out: the same file as --palette"},
        {{"--export", "-", "--out", "SELF.TXT", "--as", "sh"},
         "SELF.TXT",
         "tarnvel: --out: the same file as --export"},
        {{"--from", "-", "--to", "-", "--steps", "2", "--wait", "1", "--out", "OUT.TXT"},
         "STDIN.PAL",
         "tarnvel: --to: standard input is already --from"},
    };
    for (const Onto& onto : ontos) {
        SCOPED_TRACE(onto.arguments.front() + " " + onto.arguments[1]);
        testing_support::ProcessSetup setup = program("");
        setup.arguments = onto.arguments;
        const int input = ::open((work / onto.input).c_str(), O_RDONLY | O_CLOEXEC);
        setup.input = testing_support::Stream::of_descriptor(input);
        const testing_support::ProcessResult result = testing_support::run_process(setup);
        ::close(input);
        EXPECT_EQ((Answer{result.status, result.err}), (Answer{2, onto.line + "\n"}));
        EXPECT_EQ(file_text(work / "STDIN.PAL"), palette);
        EXPECT_EQ(file_text(work / "SELF.TXT"), script);
        EXPECT_FALSE(fs::exists(work / "OUT.TXT"));
    }
}

// Ctrl+Z and fg while a run waits on a FIFO only pause it: the open or read
// the stop broke off is taken up again, and the run writes its script. The
// run is a foreground job on a terminal of its own, as a shell starts it.
TEST_F(FileErrors, CtrlZAndFgWhileWaitingOnAFifoEndNoRun) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string colours = script_block().substr(0, script_block().find("wait"));
    struct Run {
        std::vector<std::string> arguments;
        std::string fed;
    };
    const Run runs[] = {
        {{"--from", "hold.pal", "--white", "--steps", "2", "--wait", "1", "--out", "OUT.TXT"},
         std::string(48, '\x20')},
        {{"--export", "hold.pal", "--out", "OUT.TXT", "--as", "sh"}, script_block() + colours},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.arguments.front());
        ASSERT_EQ(::mkfifo((work / "hold.pal").c_str(), 0644), 0);
        testing_support::PtyOptions options;
        options.working_directory = work.string();
        options.unprivileged = true;
        std::vector<std::string> job{binary.string()};
        job.insert(job.end(), r.arguments.begin(), r.arguments.end());
        testing_support::PtySession session(TARNVEL_TEST_PROGRAMS "/foreground_job", job, options);
        pid_t run = -1;
        ASSERT_TRUE(testing_support::comes_to(
            [&] {
                std::istringstream children(testing_support::proc_file(
                    session.pid(), "task/" + std::to_string(session.pid()) + "/children"));
                return static_cast<bool>(children >> run);
            },
            "the run's start"));
        // Waiting for a writer in the FIFO's open.
        ASSERT_TRUE(testing_support::blocks_in(run, {SYS_openat, SYS_open}));
        session.send("\x1a");
        ASSERT_TRUE(testing_support::comes_to(
            [&] { return testing_support::process_state(run) == 'T'; }, "a stop"));
        ::kill(session.pid(), SIGUSR1);  // fg
        ASSERT_TRUE(testing_support::blocks_in(run, {SYS_openat, SYS_open}));
        {
            std::ofstream writer(work / "hold.pal", std::ios::binary);
            writer << r.fed;
        }
        const testing_support::ExitStatus ended = session.wait_exit();
        EXPECT_EQ(ended.code, 0) << session.output();
        EXPECT_FALSE(file_text(work / "OUT.TXT").empty());
        fs::remove(work / "OUT.TXT");
        fs::remove(work / "hold.pal");
    }
}

}  // namespace
