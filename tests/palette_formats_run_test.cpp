// Palettes in the formats users keep, through the real program: --palette
// FILE --out NAME writes the 48-byte palette file the dialogue reads, a fade
// from a format and from the file it converts to is the same script, a
// format's fault is status 65 with its line for every mode that reads one,
// and a file no format claims is the palette file it always was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fade_files.h"
#include "palette_fixtures.h"
#include "process_checks.h"
#include "process_runner.h"

namespace {

namespace ff = fade_files;
namespace fs = std::filesystem;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

Ran run(const std::vector<std::string>& arguments) {
    testing_support::ProcessSetup setup;
    setup.arguments = arguments;
    testing_support::ProcessResult result = testing_support::run_process(setup);
    return {result.status, std::move(result.out), std::move(result.err)};
}

namespace pf = palette_fixtures;
using pf::k_pc_colours;
using pf::palette_file_of;

// A RIFF palette of 16 colours whose data chunk says `size` bytes.
std::string riff_palette(std::uint32_t size = 68) {
    return pf::riff(pf::chunk("data", pf::riff_data(k_pc_colours, 16), size));
}

struct Fixture {
    const char* format;
    const char* name;  // as written; --out names it in lower case
    std::string bytes;
    std::string_view colours;  // what it reads as, PC order, 8-bit
};

// Each format in its own words. The terminal themes list their colours in
// the terminal's order, which the reading puts in the PC's.
const std::vector<Fixture> k_fixtures{
    {"GIMP palette", "dusk.gpl",
     "GIMP Palette\nName: dusk\nColumns: 4\n# the first three\n  0   0   0\tBlack\n"
     "  0   0 170\tBlue\n  0 170   0 Green\n",
     "000000 0000aa 00aa00"},
    {"JASC-PAL", "psp.pal", "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n0 0 170\r\n0 170 0 255\r\n",
     "000000 0000aa 00aa00"},
    {"RIFF palette", "riff.pal", riff_palette(), k_pc_colours},
    {"Adobe colour table", "night.act", pf::act(k_pc_colours), k_pc_colours},
    {"hex list", "sunset.hex", "000000\r\n0000AA\r\n00aa00\r\n", "000000 0000aa 00aa00"},
    {"Paint.NET", "paint.txt", "; paint.net palette\nFF000000\nFF0000AA\nff00aa00\n",
     "000000 0000aa 00aa00"},
    {"Xresources", "theme.xres",
     "! a theme\n*.color0: #000000\n*color1:\t#aa0000\nURxvt.color4: #0000aa\n"
     "*.color2: rgb:00/aa/00\n",
     "000000 0000aa 00aa00 000000 aa0000"},
    {"base16 scheme", "scheme.yaml",
     "scheme: \"test\"\nbase00: \"000000\"\nbase03: \"555555\"\nbase05: \"aaaaaa\"\n"
     "base07: \"#FFFFFF\"\nbase08: aa0000\nbase0A: \"aa5500\"\nbase0B: \"00aa00\"\n"
     "base0C: \"00aaaa\"\nbase0D: \"0000aa\" # blue\nbase0E: \"aa00aa\"\n",
     "000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa "
     "555555 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 ffffff"},
    {"Linux console", "vtrgb",
     "0,170,0,170,0,170,0,170,85,255,85,255,85,255,85,255\n"
     "0,0,170,85,0,0,170,170,85,85,255,255,85,85,255,255\n"
     "0,0,0,0,170,170,170,170,85,85,85,85,255,255,255,255\n",
     k_pc_colours},
    {"Linux console, #RRGGBB lines", "vtrgb.hex", "#000000\n#AA0000\n#00aa00\n#aa5500\n#0000aa\n",
     "000000 0000aa 00aa00 000000 aa0000 000000 aa5500"},
};

class PaletteFormatsRun : public testing::Test {
  protected:
    ff::ScratchDirectory dir;
};

TEST_F(PaletteFormatsRun, PaletteOutWritesTheFortyEightBytesOfEachFormat) {
    for (const Fixture& f : k_fixtures) {
        SCOPED_TRACE(f.format);
        ff::write_file(f.name, f.bytes);
        const std::string expected = palette_file_of(f.colours);
        const Ran converted = run({"--palette", f.name, "--out", "out.pal"});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(converted.out, "");
        EXPECT_EQ(converted.err, "");
        // A new name is made exactly as given.
        EXPECT_EQ(ff::read_file("out.pal"), expected);
        const Ran printed = run({"--palette", f.name, "--out", "-"});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, expected);
        fs::remove("out.pal");
        fs::remove(f.name);
    }
}

TEST_F(PaletteFormatsRun, AFadeFromAFormatIsTheFadeFromThePaletteFileItConvertsTo) {
    ff::write_file("dusk.gpl", k_fixtures.front().bytes);
    ff::write_file("night.act", k_fixtures[3].bytes);
    ASSERT_EQ(run({"--palette", "dusk.gpl", "--out", "dusk.pal"}).status, 0);
    ASSERT_EQ(run({"--palette", "night.act", "--out", "night.pal"}).status, 0);
    const std::vector<std::string> steps{"--steps", "7", "--wait", "10", "--out", "-"};
    auto fade = [&](const std::string& from, const std::string& to) {
        std::vector<std::string> arguments{"--from", from, "--to", to};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        return run(arguments);
    };
    const Ran from_formats = fade("dusk.gpl", "night.act");
    const Ran from_files = fade("DUSK.PAL", "night.pal");
    EXPECT_EQ(from_formats.status, 0);
    EXPECT_EQ(from_formats.err, "");
    EXPECT_EQ(from_files.status, 0);
    EXPECT_TRUE(from_formats.out.starts_with("set color 0 ")) << from_formats.out;
    EXPECT_EQ(from_formats.out, from_files.out);
}

TEST_F(PaletteFormatsRun, StandardInputIsReadWholeHoweverLong) {
    std::string gimp = "GIMP Palette\n";
    for (int n = 0; n < 5000; ++n) gimp += "# a comment line that makes the file long\n";
    gimp += "0 0 170 blue\n";
    testing_support::ProcessSetup setup;
    setup.arguments = {"--palette", "-", "--out", "-"};
    setup.input = testing_support::Stream::of_bytes(gimp);
    const testing_support::ProcessResult result = testing_support::run_process(setup);
    EXPECT_GT(gimp.size(), std::size_t{150000});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, palette_file_of("0000aa"));
}

// A conversion that waits for its palette (a pipe or a FIFO with no writer)
// ends at Ctrl+C at once, writing nothing.
TEST_F(PaletteFormatsRun, AnInterruptEndsAConversionWaitingForItsPalette) {
    ASSERT_EQ(::mkfifo("WAITING.GPL", 0644), 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        long call;
    };
    const Case cases[] = {
        {"standard input", {"--palette", "-", "--out", "new.pal"}, SYS_read},
        {"a FIFO", {"--palette", "waiting.gpl", "--out", "new.pal"}, SYS_openat},
        {"a FIFO to fade from",
         {"--from", "waiting.gpl", "--white", "--steps", "2", "--wait", "1", "--out", "new.pal"},
         SYS_openat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ProcessSetup setup;
        setup.arguments = c.arguments;
        setup.input = testing_support::Stream::of_descriptor(pipe_ends[0]);
        testing_support::RunningProcess process(setup);
        ASSERT_TRUE(testing_support::blocks_in(process.pid(), {c.call}));
        process.send(SIGINT);
        const testing_support::ProcessResult result = process.wait(std::chrono::seconds(20));
        EXPECT_EQ(result.signal, SIGINT);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{"WAITING.GPL"});
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

struct Broken {
    const char* fault;
    const char* name;
    std::string bytes;
    std::string line;  // on standard error
};

TEST_F(PaletteFormatsRun, ABrokenFormatIsStatusSixtyFiveWithItsLineForEveryReader) {
    const std::vector<Broken> cases{
        {"a bad number", "dusk.gpl", "GIMP Palette\n# c\n0 0 0\n2x5 0 0 red\n",
         "tarnvel: dusk.gpl:4: \"2x5\" is not a number\n"},
        {"a value above 255", "vtrgb", "0,170\n0,256\n0,0\n",
         "tarnvel: vtrgb:2: \"256\" is above 255\n"},
        {"fewer colour lines than the count", "psp.pal",
         "JASC-PAL\r\n0100\r\n16\r\n0 0 0\r\n0 0 170\r\n",
         "tarnvel: psp.pal:3: the count says 16 colours, the file has 2\n"},
        {"a truncated RIFF chunk", "riff.pal", riff_palette(1028),
         "tarnvel: riff.pal: the \"data\" chunk at byte 12 says 1028 bytes, 68 follow\n"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.fault);
        ff::write_file(c.name, c.bytes);
        const std::vector<std::vector<std::string>> readers{
            {"--from", c.name, "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
            {"--from", "other.pal", "--to", c.name, "--steps", "3", "--wait", "1", "--out", "-"},
            {"--palette", c.name},
            {"--palette", c.name, "--out", "new.pal"},
            {"--palette", c.name, "--out", "-"},
        };
        ff::write_file("other.pal", std::string(48, '\0'));
        for (const std::vector<std::string>& reader : readers) {
            SCOPED_TRACE(reader.front() + " " + reader[1]);
            const Ran ran = run(reader);
            EXPECT_EQ(ran.status, 65);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, c.line);
        }
        fs::remove(c.name);
        fs::remove("other.pal");
        EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{}) << "nothing written";
    }
}

TEST_F(PaletteFormatsRun, AFileNoFormatClaimsIsThePaletteFileAsBefore) {
    // Binary bytes of every value: too long for an Adobe table, no words.
    std::string bytes;
    for (int n = 0; n < 700; ++n) bytes += static_cast<char>(n * 37 % 256);
    ff::write_file("X.ACT", bytes);
    ff::write_file("X.PAL", bytes.substr(0, 48));
    ASSERT_EQ(run({"--palette", "x.act", "--out", "copy.pal"}).status, 0);
    EXPECT_EQ(ff::read_file("copy.pal"), bytes.substr(0, 48));
    const std::vector<std::string> fade{"--white", "--steps", "4", "--wait", "1", "--out", "-"};
    std::vector<std::string> from_act{"--from", "x.act"};
    std::vector<std::string> from_pal{"--from", "x.pal"};
    from_act.insert(from_act.end(), fade.begin(), fade.end());
    from_pal.insert(from_pal.end(), fade.begin(), fade.end());
    const Ran act = run(from_act);
    EXPECT_EQ(act.status, 0);
    EXPECT_EQ(act.out, run(from_pal).out);
    const Ran shown = run({"--palette", "X.ACT"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, run({"--palette", "X.PAL"}).out);
}

TEST_F(PaletteFormatsRun, PaletteOutRefusesTheFileItReadsAndTakesTheDialoguesFileErrors) {
    const std::string gimp = k_fixtures.front().bytes;
    ff::write_file("DUSK.GPL", gimp);
    fs::create_symlink("DUSK.GPL", "link.gpl");
    fs::create_directory("sub");
    const std::vector<std::string> entries{"DUSK.GPL", "link.gpl", "sub"};
    struct Refusal {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    const std::vector<Refusal> cases{
        {{"--palette", "DUSK.GPL", "--out", "DUSK.GPL"},
         2,
         "tarnvel: --out: the same file as --palette\n"},
        {{"--palette", "dusk.gpl", "--out", "./Dusk.Gpl"},
         2,
         "tarnvel: --out: the same file as --palette\n"},
        {{"--out", "link.gpl", "--palette", "dusk.gpl"},
         2,
         "tarnvel: --out: the same file as --palette\n"},
        {{"--palette", "dusk.gpl", "--out", "none/new.pal"},
         76,
         "tarnvel: none/new.pal: Path not found\n"},
        {{"--palette", "gone.gpl", "--out", "new.pal"}, 53, "tarnvel: gone.gpl: File not found\n"},
        {{"--palette", "dusk.gpl", "--out", "sub"}, 75, "tarnvel: sub: Path/File access error\n"},
        {{"--out", "new.pal"},
         2,
         "tarnvel: --from or --palette or --export is missing (usage: tarnvel --from SOURCE (--to "
         "TARGET | --white) --steps N --wait TEXT --out FILE or tarnvel --palette FILE [--out "
         "NAME] or tarnvel --export SCRIPT --out NAME [--as gif|png|sh] [--wait-unit U])\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        const Ran ran = run(c.arguments);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, c.line);
        EXPECT_EQ(ff::read_file("DUSK.GPL"), gimp);
        EXPECT_EQ(ff::entries(dir.path()), entries);
    }
}

}  // namespace
