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
#include "theme_fixtures.h"

namespace {

namespace ff = fade_files;
namespace fs = std::filesystem;

// What one run of the program left behind. In the tests that use run(), `out` is standard output;
// dialogue() reuses the struct and puts the text of the script it wrote there instead, so the two
// kinds of run can be compared field by field.
struct Ran {
    int status;
    std::string out;
    std::string err;
};

// Runs the program once with these arguments and waits for its end. The setup gives no standard
// input, so tests that need one build a ProcessSetup themselves.
Ran run(const std::vector<std::string>& arguments) {
    testing_support::ProcessSetup setup;
    setup.arguments = arguments;
    // Not const, so that the two strings can be moved out in the return below; from a const result
    // std::move would only copy them.
    testing_support::ProcessResult result = testing_support::run_process(setup);
    return {result.status, std::move(result.out), std::move(result.err)};
}

// Standard error without the line that names the colours a short palette
// lacks, which fixtures of a few colours give.
std::string without_missing_line(const std::string& err) {
    std::string kept;
    // Goes through `err` line by line. The condition also keeps an empty string out of the loop,
    // where size() - 1 would wrap round to a huge number.
    for (std::size_t at = 0; at < err.size();) {
        // `end` is one past the newline. When the last line has none, find gives npos, the minimum
        // picks the last byte, and `end` becomes err.size(), so the tail is still compared and the
        // loop ends.
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string line = err.substr(at, end - at);
        // Only the ending is matched, as the start of the line varies with the file's name and the
        // colours that are absent. Anything else on standard error is kept, so a test that expects
        // "" still fails on an unexpected message.
        if (!line.ends_with(" not in it; read as black\n")) kept += line;
        at = end;
    }
    return kept;
}

namespace pf = palette_fixtures;
using pf::k_pc_colours;
using pf::palette_file_of;

// A RIFF palette of 16 colours whose data chunk says `size` bytes.
std::string riff_palette(std::uint32_t size = 68) {
    // The default of 68 is the true length: 4 bytes of version and count, then 16 entries of 4
    // bytes. Another `size` changes what the chunk claims and not the bytes that follow, which is
    // how the truncated case is made with 1028.
    return pf::riff(pf::chunk("data", pf::riff_data(k_pc_colours, 16), size));
}

// One file and the palette it must read as. The terminal's order and the PC's differ by swapping
// red and blue: terminal colour 1 is PC colour 4, terminal 3 is PC 6. So "*color1: #aa0000" stands
// fifth in `colours`, with black at the places the file leaves out.
struct Fixture {
    const char* format;
    const char* name;  // as written; --out names it in lower case
    // Some rows carry what the reading must drop or bear: a fourth value after a JASC colour, the
    // leading FF pair of a Paint.NET line, carriage returns, hex digits in either case, a comment
    // after a YAML value.
    std::string bytes;
    // May list fewer than 16 colours. The rest are expected as black, so palette_file_of gives 48
    // bytes either way. A base16 scheme has one red, green and so on, which is why its row repeats
    // six colours in the bright half.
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
    // googletest builds a new fixture object for each test, so each starts in its own empty
    // directory. The tests write bare file names and then list dir.path(), so they rely on those
    // names landing there.
    ff::ScratchDirectory dir;
};

// Converts each fixture twice, to a named file and to standard output, and holds both against the
// bytes palette_file_of builds from the colours listed beside it. The two ways of writing must not
// differ by a byte.
TEST_F(PaletteFormatsRun, PaletteOutWritesTheFortyEightBytesOfEachFormat) {
    for (const Fixture& f : k_fixtures) {
        SCOPED_TRACE(f.format);
        ff::write_file(f.name, f.bytes);
        const std::string expected = palette_file_of(f.colours);
        const Ran converted = run({"--palette", f.name, "--out", "out.pal"});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(converted.out, "");
        // Fixtures of three colours draw the line about absent colours and full ones do not.
        // Filtering it lets one check serve both, while any other message fails it.
        EXPECT_EQ(without_missing_line(converted.err), "");
        // A new name is made exactly as given.
        EXPECT_EQ(ff::read_file("out.pal"), expected);
        const Ran printed = run({"--palette", f.name, "--out", "-"});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, expected);
        // Both files go before the next round, so out.pal is again a new name and a conversion
        // that wrote nothing cannot pass on the file of the round before.
        fs::remove("out.pal");
        fs::remove(f.name);
    }
}

// Compares two roads to one script: the fade reading the formats itself, and the fade reading the
// 48-byte files that --palette made from them. Equal output means that both modes read a format
// alike.
TEST_F(PaletteFormatsRun, AFadeFromAFormatIsTheFadeFromThePaletteFileItConvertsTo) {
    ff::write_file("dusk.gpl", k_fixtures.front().bytes);
    // Taken by position: entry 3 of k_fixtures is the Adobe colour table. A row put in before it
    // would write another format's bytes under the .act name.
    ff::write_file("night.act", k_fixtures[3].bytes);
    // ASSERT and not EXPECT, as the comparison below means nothing without both converted files.
    ASSERT_EQ(run({"--palette", "dusk.gpl", "--out", "dusk.pal"}).status, 0);
    ASSERT_EQ(run({"--palette", "night.act", "--out", "night.pal"}).status, 0);
    const std::vector<std::string> steps{"--steps", "7", "--wait", "10", "--out", "-"};
    // Puts the two sources in front of the shared settings, so the runs compared differ in nothing
    // but the files they name.
    auto fade = [&](const std::string& from, const std::string& to) {
        std::vector<std::string> arguments{"--from", from, "--to", to};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        return run(arguments);
    };
    const Ran from_formats = fade("dusk.gpl", "night.act");
    // The file on disk is dusk.pal. Naming it in capitals also checks that the program finds a
    // file whatever the case of the name it is given.
    const Ran from_files = fade("DUSK.PAL", "night.pal");
    EXPECT_EQ(from_formats.status, 0);
    EXPECT_EQ(without_missing_line(from_formats.err), "");
    EXPECT_EQ(from_files.status, 0);
    // Two runs that both printed nothing would be equal too; this makes sure that there is a
    // script to compare.
    EXPECT_TRUE(from_formats.out.starts_with("set color 0 ")) << from_formats.out;
    EXPECT_EQ(from_formats.out, from_files.out);
}

// The only colour comes last, behind 5000 comment lines of 42 bytes, so 210,013 bytes go before
// it. A reader that took just the first piece of its input would still see a GIMP header but never
// the blue.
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
    // The whole of standard error is compared here, without the filter: "-" stands where a file's
    // name would, and colour 0, the one given, is not among those listed.
    EXPECT_EQ(result.err, "tarnvel: -: colours 1 to 15 are not in it; read as black\n");
    // One colour in the input still makes a full 48-byte file, with the other 15 entries black.
    EXPECT_EQ(result.out, palette_file_of("0000aa"));
}

// A conversion that waits for its palette (a pipe or a FIFO with no writer)
// ends at Ctrl+C at once, writing nothing.
TEST_F(PaletteFormatsRun, AnInterruptEndsAConversionWaitingForItsPalette) {
    // The name is in capitals and the arguments below use small letters, so the program must find
    // the FIFO by its own lookup before it can block in opening it.
    ASSERT_EQ(::mkfifo("WAITING.GPL", 0644), 0);
    int pipe_ends[2];
    // The write end stays open in the test and nothing is written to it. A read from the other end
    // therefore waits, where with no writer left it would return end of file at once.
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // The system call in which the process must be found waiting: read for a pipe that is open
        // already, openat for a FIFO, whose opening for reading waits until a writer comes.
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
        // The signal goes out only once the process is seen to wait in that call. Sent earlier, it
        // could end the program during its start and the test would say nothing about the wait.
        ASSERT_TRUE(testing_support::blocks_in(process.pid(), {c.call}));
        process.send(SIGINT);
        // The limit turns a program that ignores the interrupt into a failure here, so that the
        // suite does not hang.
        const testing_support::ProcessResult result = process.wait(std::chrono::seconds(20));
        // The process must die of the signal itself, as a shell expects after Ctrl+C, and not exit
        // with a status of its own.
        EXPECT_EQ(result.signal, SIGINT);
        EXPECT_EQ(result.err, "");
        // The FIFO is the test's own; new.pal must not be there, not even empty, so the output may
        // not be created before the palette has been read.
        EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{"WAITING.GPL"});
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// A file that must be refused. `line` is the whole of standard error with its newline, including
// the file's name and, where the format has lines, the number of the faulty one. The tests compare
// it exactly.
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
        {"TOML the parser refuses", "dracula.toml",
         "[colors.normal]\nblack = \"#000000\"\nred \"#aa0000\"\n",
         "tarnvel: dracula.toml:3: Error while parsing key-value pair: expected '=', saw '\"' "
         "(column 5)\n"},
        {"a kitty colour of four digits", "pc.conf", "color0 #000000\ncolor1 #aa00\n",
         "tarnvel: pc.conf:2: \"#aa00\" is not a colour: give #rrggbb\n"},
        {"a plist left open", "pc.itermcolors",
         "<?xml version=\"1.0\"?>\n<plist>\n<dict>\n<key>Ansi 0 Color</key>\n<dict>\n</plist>\n",
         "tarnvel: pc.itermcolors:6: Start-end tags mismatch\n"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.fault);
        ff::write_file(c.name, c.bytes);
        // The ways into the same reader: as the source of a fade, as its target, shown on the
        // screen, converted to a file, converted to standard output. The fault must give the same
        // line and status in each.
        const std::vector<std::vector<std::string>> readers{
            {"--from", c.name, "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
            {"--from", "other.pal", "--to", c.name, "--steps", "3", "--wait", "1", "--out", "-"},
            {"--palette", c.name},
            {"--palette", c.name, "--out", "new.pal"},
            {"--palette", c.name, "--out", "-"},
        };
        // A valid palette of 48 zero bytes, the source of the second run. With it the only thing
        // wrong in that run is the file named by --to.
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
        // The inputs are removed first, so an empty directory shows that neither fade.txt nor
        // new.pal was made by a run that failed.
        EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{}) << "nothing written";
    }
}

// The dialogue, its answers on standard input: the source, white, 4 steps,
// a wait of 1, the script's name; the script it wrote.
Ran dialogue(const std::string& source, const std::string& script = "OUT.TXT") {
    testing_support::ProcessSetup setup;
    // The 2 that picks white is a single key with no carriage return after it; the other answers
    // each end in one. Together they ask for the fade that k_fade_to_white asks for with
    // arguments.
    setup.input = testing_support::Stream::of_bytes(source + "\r2" + "4\r1\r" + script + "\r");
    testing_support::ProcessResult result = testing_support::run_process(setup);
    // `out` holds the script's text and is empty when none was made. A script left by an earlier
    // call would be read as this one's, so the tests that loop remove OUT.TXT after each round.
    return {result.status, fs::exists(script) ? ff::read_file(script) : "", std::move(result.err)};
}

// The dialogue's answers as arguments: white, 4 steps, a wait of 1. The two must stay in step,
// since one test expects the same script from dialogue() and fade_from().
const std::vector<std::string> k_fade_to_white{"--white", "--steps", "4", "--wait",
                                               "1",       "--out",   "-"};

// `more` goes after the fixed arguments, for options such as --scheme=PC that only some calls
// need.
Ran fade_from(const std::string& source, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"--from", source};
    arguments.insert(arguments.end(), k_fade_to_white.begin(), k_fade_to_white.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
}

// Behind arguments an unrecognised file is refused, while the dialogue takes its first 48 bytes
// and says so. The last part of the test checks the other side of the line: files that do count as
// 48-byte palettes in spite of their length or their values.
TEST_F(PaletteFormatsRun, AFileNoFormatClaimsIsRefusedBehindArgumentsAndReadAsBeforeByTheDialogue) {
    std::string binary;
    // 37 is odd, so the sequence passes through all 256 byte values before it repeats: 0, 37, 74,
    // 111 and so on. The third byte is already above 63, which keeps even a short piece of it from
    // looking like a plain run of 0-63 values.
    for (int n = 0; n < 700; ++n) binary += static_cast<char>(n * 37 % 256);
    // Each row fails to be a palette in its own way: keys that no theme has, bytes above 63 under
    // a colour table's extension, and plain words. The 60 for the last counts its 59 characters
    // and the literal's closing zero, so it is longer than 48 bytes.
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
    } unclaimed[] = {
        {"a kitty-like text with a typo in every key", "typo.conf",
         theme_fixtures::each("colr{N} #{HEX}\n")},
        {"a 700-byte binary with bytes past 63", "x.act", binary},
        {"a 60-byte text", "words.txt",
         std::string("This is not a palette at all, only some words in a file.\n\n\n", 60)},
    };
    for (const auto& c : unclaimed) {
        SCOPED_TRACE(c.what);
        ff::write_file(c.name, c.bytes);
        // The first 48 bytes as a file of their own. At that length they count as a palette, so
        // this serves as the sound source for the --to run and as the measure of what the dialogue
        // should read.
        ff::write_file("FIRST.PAL", c.bytes.substr(0, 48));
        const std::string line = "tarnvel: " + std::string(c.name) +
                                 ": not a palette file tarnvel reads (tarnvel --help lists the "
                                 "formats)\n";
        const std::vector<std::vector<std::string>> readers{
            {"--from", c.name, "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
            {"--from", "FIRST.PAL", "--to", c.name, "--steps", "3", "--wait", "1", "--out", "-"},
            {"--palette", c.name},
            {"--palette", c.name, "--out", "new.pal"},
            {"--palette", c.name, "--out", "-"},
        };
        for (const std::vector<std::string>& reader : readers) {
            // The last argument is in the label because three of the runs begin with the same two.
            SCOPED_TRACE(reader.front() + " " + reader[1] + " " + reader.back());
            const Ran ran = run(reader);
            EXPECT_EQ(ran.status, 65);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, line);
        }
        EXPECT_EQ(ff::entries(dir.path()), (std::vector<std::string>{"FIRST.PAL", c.name}))
            << "nothing written";
        // The dialogue reads it as it always did, its first 48 bytes, and says so.
        const Ran from_file = dialogue(c.name);
        EXPECT_EQ(from_file.status, 0);
        EXPECT_EQ(from_file.err, "tarnvel: " + std::string(c.name) +
                                     ": not a palette file tarnvel reads; read as 48 bytes\n");
        // The long file and its first 48 bytes must lead to the same script, which shows that the
        // rest of the file has no effect on the dialogue.
        EXPECT_EQ(from_file.out, dialogue("FIRST.PAL").out);
        // Guards the comparison above, which two missing scripts would also satisfy.
        EXPECT_TRUE(from_file.out.starts_with("set color 0 ")) << from_file.out;
        fs::remove(c.name);
        fs::remove("FIRST.PAL");
        fs::remove("OUT.TXT");
    }
    // At most 48 bytes, or bytes of 0-63 only: the palette file still.
    for (const std::string& bytes : {binary.substr(0, 30), std::string(768, '\x2a')}) {
        // The first text is 30 bytes long with values above 63, accepted for its length. The
        // second is 768 bytes, as long as a table of 256 colours at three bytes each, but holds
        // only 42s, so it is still read as a 48-byte palette.
        ff::write_file("small.pal", bytes);
        ff::write_file("FIRST.PAL", bytes.substr(0, 48));
        EXPECT_EQ(run({"--palette", "small.pal", "--out", "-"}).out,
                  run({"--palette", "FIRST.PAL", "--out", "-"}).out);
        const Ran ran = fade_from("small.pal");
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, fade_from("FIRST.PAL").out);
    }
}

// Every theme fixture holds the same sixteen PC colours, so one palette file and one script serve
// as the answer for each of them in conversion, fade and dialogue.
TEST_F(PaletteFormatsRun, EveryThemeReadsInEveryModeTheDialogueIncluded) {
    const std::string pc_file = palette_file_of(k_pc_colours);
    ff::write_file("PC.PAL", pc_file);
    const std::string expected = fade_from("PC.PAL").out;
    // The first of 4 steps towards white, worked out: black goes from 0 to 63/4 = 15.75, written
    // 16. Colour 1 has blue 170, which is 42 on the 0-63 scale, and 42 + 21/4 = 47.25, written 47.
    ASSERT_TRUE(expected.starts_with("set color 0 16 16 16\r\nset color 1 16 16 47\r\n"))
        << expected;
    for (const theme_fixtures::Theme& theme : theme_fixtures::themes()) {
        SCOPED_TRACE(theme.what);
        ff::write_file(theme.name, theme.bytes);
        const Ran converted = run({"--palette", theme.name, "--out", "-"});
        EXPECT_EQ(converted.status, 0);
        // Unfiltered, unlike the short fixtures: these themes give all sixteen colours, so the
        // line about absent ones must not appear.
        EXPECT_EQ(converted.err, "");
        EXPECT_EQ(converted.out, pc_file);
        const Ran faded = fade_from(theme.name);
        EXPECT_EQ(faded.status, 0);
        EXPECT_EQ(faded.out, expected);
        const Ran typed = dialogue(theme.name);
        EXPECT_EQ(typed.status, 0);
        EXPECT_EQ(typed.err, "");
        EXPECT_EQ(typed.out, expected);
        fs::remove(theme.name);
        // Without this a dialogue that wrote nothing for the next theme would be given the script
        // of this one and pass.
        fs::remove("OUT.TXT");
    }
}

TEST_F(PaletteFormatsRun, ABrokenThemeEndsTheDialogueWithItsLine) {
    ff::write_file("pc.conf", "color0 #000000\ncolor1 #aa00\n");
    const Ran typed = dialogue("pc.conf");
    // The same bytes end a run with arguments in 65. The dialogue keeps its own numbers for file
    // errors, and only the line on standard error is shared.
    EXPECT_EQ(typed.status, 54);
    EXPECT_EQ(typed.err, "tarnvel: pc.conf:2: \"#aa00\" is not a colour: give #rrggbb\n");
    // No OUT.TXT beside the theme: the dialogue stops at the bad file before it makes the script.
    EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{"pc.conf"});
}

TEST_F(PaletteFormatsRun, SchemeNamesTheSchemeOfASettingsFileForEveryReader) {
    // Taken by position: this entry must be the theme whose object is named "PC". Its text from
    // the first brace on becomes the second scheme of the file below, after a short "Campbell" of
    // one colour.
    const std::string pc = theme_fixtures::themes()[4].bytes;
    // The // line is deliberate: a settings file may carry comments, which strict JSON forbids,
    // and the reader has to accept them.
    ff::write_file("settings.json",
                   "{\n  // two schemes\n  \"schemes\": [\n    {\"name\": \"Campbell\", \"black\": "
                   "\"#0C0C0C\"},\n    " +
                       pc.substr(pc.find('{')) + "  ]\n}\n");
    const std::string names =
        "tarnvel: settings.json: 2 colour schemes, \"Campbell\", \"PC\": --scheme NAME takes "
        "one\n";
    // Neither showing nor converting may pick a scheme by itself. With two in the file and no
    // --scheme, both end in 65 with the names to choose from.
    for (const std::vector<std::string>& reader : std::vector<std::vector<std::string>>{
             {"--palette", "settings.json"}, {"--palette", "settings.json", "--out", "x.pal"}}) {
        const Ran ran = run(reader);
        EXPECT_EQ(ran.status, 65);
        EXPECT_EQ(ran.err, names);
    }
    EXPECT_EQ(fade_from("settings.json").err, names);
    // The dialogue has no options, so its line cannot simply advise --scheme. It gives the full
    // command that turns one scheme into a file the dialogue can read.
    EXPECT_EQ(
        dialogue("settings.json").err,
        "tarnvel: settings.json: 2 colour schemes, \"Campbell\", \"PC\": the dialogue reads a "
        "file of one scheme (tarnvel --palette settings.json --scheme NAME --out NEW.pal "
        "writes one)\n");
    const Ran chosen = run({"--palette", "settings.json", "--scheme", "PC", "--out", "-"});
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out, palette_file_of(k_pc_colours));
    ff::write_file("PC.PAL", palette_file_of(k_pc_colours));
    // The option is joined to its value by = here and given as two arguments above; both spellings
    // must choose the same scheme.
    EXPECT_EQ(fade_from("settings.json", {"--scheme=PC"}).out, fade_from("PC.PAL").out);
    // --scheme comes before --palette, so the name can be checked only once the arguments have all
    // been read.
    const Ran unknown = run({"--scheme", "Nord", "--palette", "settings.json"});
    EXPECT_EQ(unknown.status, 65);
    EXPECT_EQ(unknown.err,
              "tarnvel: settings.json: no scheme named \"Nord\"; the file has \"Campbell\", "
              "\"PC\"\n");
}

TEST_F(PaletteFormatsRun, PaletteOutWritesTheFormItsNameNamesWhichReadsBack) {
    // The source has all sixteen colours, so every form below can be written without a gap, and
    // reading it back must give exactly the palette file it started from.
    const theme_fixtures::Theme& kitty = theme_fixtures::themes().front();
    ff::write_file(kitty.name, kitty.bytes);
    // The form is taken from the name alone, as no --as is given. The names cover capitals, mixed
    // case, an extension, and names known as a whole such as .Xresources and kitty.conf.
    for (const char* name : {"THEME.GPL", "theme.hex", ".Xresources", "kitty.conf", "theme.toml",
                             "theme.json", "Theme.itermcolors", "THEME.PAL"}) {
        SCOPED_TRACE(name);
        const Ran written = run({"--palette", kitty.name, "--out", name});
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.err, "");
        // Reads the written file through the same program. This checks writer and reader together;
        // the text checks after the loop make sure that the forms are really what their names say.
        EXPECT_EQ(run({"--palette", name, "--out", "-"}).out, palette_file_of(k_pc_colours));
    }
    EXPECT_TRUE(ff::read_file("THEME.GPL").starts_with("GIMP Palette\n"));
    // Red stands at color1, so the writer has turned the PC's order, where red is colour 4, back
    // into the terminal's.
    EXPECT_TRUE(ff::read_file("kitty.conf").find("\ncolor1 #aa0000\n") != std::string::npos);
    EXPECT_TRUE(ff::read_file("theme.toml").find("[colors.bright]\n") != std::string::npos);
    EXPECT_EQ(ff::read_file("THEME.PAL"), palette_file_of(k_pc_colours));
    // What the 48-byte file holds beyond 63 no 8-bit form can: nothing is made.
    ff::write_file("HOT.PAL", std::string(48, '\xc8'));
    // HOT.PAL is 48 bytes of 0xC8, or 200. At that length it is a valid palette file, so the
    // refusal can only come from the form to be written, and the line names the output file and
    // not the input.
    const Ran refused = run({"--palette", "HOT.PAL", "--out", "HOT.GPL"});
    EXPECT_EQ(refused.status, 65);
    EXPECT_EQ(refused.err,
              "tarnvel: HOT.GPL: colour 0 holds 200, above 63, which a GIMP palette cannot "
              "hold\n");
    EXPECT_FALSE(fs::exists("HOT.GPL"));
}

// The first refusals guard the source file: writing over it while it is being read would lose it.
// After every run its bytes and the directory's list must be as they were.
TEST_F(PaletteFormatsRun, PaletteOutRefusesTheFileItReadsAndTakesTheDialoguesFileErrors) {
    const std::string gimp = k_fixtures.front().bytes;
    ff::write_file("DUSK.GPL", gimp);
    fs::create_symlink("DUSK.GPL", "link.gpl");
    fs::create_directory("sub");
    // What the directory holds before the first run and must still hold after the last.
    const std::vector<std::string> entries{"DUSK.GPL", "link.gpl", "sub"};
    struct Refusal {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    // The same file is recognised by its exact name, through "./" and another case, and through a
    // symbolic link, with the options in either order. The row with "sub" gives --as so that the
    // directory, and not the missing extension, is what fails. In the base16 row green is terminal
    // colour 2, but its bright twin 10 is absent and so black.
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
        {{"--palette", "dusk.gpl", "--out", "sub", "--as", "gimp"},
         75,
         "tarnvel: sub: Path/File access error\n"},
        // A name that tells no form is never a 48-byte file under a theme's name.
        {{"--palette", "dusk.gpl", "--out", "alacritty.yml"},
         2,
         "tarnvel: --out: \"alacritty.yml\" ends in no extension of one form; --as FORM names "
         "it: pal, jasc, riff, gimp, act, aco, hex, paint.net, xresources, base16, setvtrgb, "
         "kitty, alacritty, wezterm, windows-terminal, iterm2, ghostty, foot, konsole, "
         "xfce4-terminal, gogh, pywal (usage: tarnvel --palette FILE [--scheme NAME | --schemes] "
         "[--out NAME [--as FORM]])\n"},
        {{"--palette", "dusk.gpl", "--as", "kitty"},
         2,
         "tarnvel: --as: names the form of --out (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] [--out NAME [--as FORM]])\n"},
        {{"--palette", "dusk.gpl", "--out", "t.yaml", "--as", "base16"},
         65,
         "tarnvel: t.yaml: terminal colour 10 (#000000) is not colour 2 (#00aa00), and a base16 "
         "scheme gives both one colour\n"},
        {{"--out", "new.pal"},
         2,
         "tarnvel: --from or --palette or --export is missing (usage: tarnvel --from SOURCE (--to "
         "TARGET | --white) --steps N --wait TEXT --out FILE [--scheme NAME] or tarnvel --palette "
         "FILE [--scheme NAME | --schemes] [--out NAME [--as FORM]] or tarnvel --export SCRIPT "
         "--out NAME [--as "
         "gif|png|sh] [--wait-unit U] [--hold MS])\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        const Ran ran = run(c.arguments);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "");
        // The source has three colours, so runs that get as far as reading it may add the line
        // about the other thirteen. It is dropped, as it is not what these rows are about.
        EXPECT_EQ(without_missing_line(ran.err), c.line);
        EXPECT_EQ(ff::read_file("DUSK.GPL"), gimp);
        EXPECT_EQ(ff::entries(dir.path()), entries);
    }
}

// `piece` `times` times over, `between` between each two.
std::string repeated(std::string_view piece, std::size_t times, std::string_view between = "") {
    std::string out;
    for (std::size_t n = 0; n < times; ++n) {
        // Put before every piece but the first, so `between` never ends the result: "a", 3 and "."
        // give "a.a.a".
        if (n > 0) out += between;
        out += piece;
    }
    return out;
}

// A binary property list of `levels` arrays, each referring `refs` times to
// the next, the last to an integer: refs^levels objects once copied.
std::string binary_plist_chain(int levels, int refs) {
    // The highest byte goes first, as the property list format asks: n runs from width - 1 down to
    // 0, and 258 in 2 bytes becomes 01 02.
    const auto big_endian = [](std::size_t value, int width) {
        std::string bytes;
        for (int n = width; n-- > 0;) bytes += static_cast<char>(value >> (8 * n) & 255);
        return bytes;
    };
    std::string objects;
    std::vector<std::size_t> offsets;
    // One object per level and one more for the integer at the end, so `levels` arrays make levels
    // + 1 objects. Level 0 is the top object.
    for (int level = 0; level <= levels; ++level) {
        // Counted from the start of the file, hence the 8 bytes of "bplist00" in front of the
        // objects.
        offsets.push_back(8 + objects.size());
        if (level == levels) {
            // An integer of one byte with the value 1, which ends the chain.
            objects += "\x10\x01";
            continue;
        }
        // The high half of the marker says array and the low half its length. A low half of 15
        // would mean that the length follows separately, so `refs` must stay at 14 or less.
        objects += static_cast<char>(0xA0 | refs);
        // Every reference names the same next object. This keeps the file small while the unfolded
        // tree grows: 20 levels of 14 references take 580 bytes and stand for 14^20 copies. Two
        // bytes a reference limit the chain to object 65535, enough for the 60,000 used below.
        for (int r = 0; r < refs; ++r)
            objects += big_endian(static_cast<std::size_t>(level + 1), 2);
    }
    std::string table;
    for (const std::size_t offset : offsets) table += big_endian(offset, 4);
    // Offsets of 4 bytes, references of 2; the counts, the top object (0)
    // and where the table is, in 8 bytes each.
    const std::string trailer = std::string(6, '\0') + "\x04\x02" + big_endian(offsets.size(), 8) +
                                big_endian(0, 8) + big_endian(8 + objects.size(), 8);
    return "bplist00" + objects + table + trailer;
}

// Files made to break a parser: numbers too large to hold, keys and nesting
// deep enough to overflow its stack, letters it cannot classify, a header
// its assertion refuses, an alias bomb. Each ends of itself (the runner's
// limit is generous) with its line and 65 behind arguments, the dialogue's
// 54 there, and no file is written.
TEST_F(PaletteFormatsRun, AHostileThemeIsStatusSixtyFiveWithItsLineForEveryReader) {
    const std::string toml_head = "[colors.normal]\nblack = \"#000000\"\n";
    // The bytes in the message are U+FFFD, the replacement character: the line shows it in place
    // of the letter that the parser could not classify.
    const std::string not_classified =
        "Error while parsing root table: expected keys, tables, whitespace or comments, saw "
        "'\xef\xbf\xbd' (column 1)\n";
    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
    for (int n = 1; n <= 30; ++n)
        bomb += "b" + std::to_string(n) + ": &b" + std::to_string(n) + " [" +
                repeated(n == 1 ? "*a" : "*b" + std::to_string(n - 1), 9, ", ") + "]\n";
    // Some numbers in the lines can be worked out. A number of 100,000 digits is quoted as its
    // first 32 and "...". In the TOML nesting case "black = " takes 8 columns, so the bracket that
    // passes the limit of 256 is the 257th, at column 265.
    const std::vector<Broken> cases{
        {"a JSON number past any double", "wt.json",
         R"({"name":"X","black":1e400,"brightWhite":"#ffffff"})",
         "tarnvel: wt.json:1: black: \"1e400\" is not a colour: give #rrggbb\n"},
        {"a JSON number past any negative double", "wt.json",
         "{\"name\":\"X\",\n\"black\":-1e999,\"brightWhite\":\"#ffffff\"}",
         "tarnvel: wt.json:2: black: \"-1e999\" is not a colour: give #rrggbb\n"},
        {"a JSON integer of 100,000 digits, cut short", "wt.json",
         "{\"name\":\"X\",\n\n\"red\":" + std::string(100000, '9') +
             ",\"brightWhite\":\"#ffffff\"}",
         "tarnvel: wt.json:3: red: \"" + std::string(32, '9') +
             "...\" is not a colour: give #rrggbb\n"},
        {"a YAML number of 100,000 digits, cut short", "gogh.yml",
         "color_01: " + std::string(100000, '9') + "\n",
         "tarnvel: gogh.yml:1: color_01: \"" + std::string(32, '9') +
             "...\" is not a colour: give #rrggbb\n"},
        {"a TOML key of 300,000 parts", "deep.toml",
         toml_head + repeated("a", 300000, ".") + " = \"#000000\"\n",
         "tarnvel: deep.toml:3: a dotted key of more than 16 parts\n"},
        {"a TOML table header of 300,000 parts", "deep.toml",
         toml_head + "[" + repeated("a", 300000, ".") + "]\n",
         "tarnvel: deep.toml:3: a table header of more than 16 parts\n"},
        {"a letter of U+2C5E-U+2FFF outside a string", "letter.toml",
         "[colors.normal]\n\xe2\xb1\x9e = 1\n", "tarnvel: letter.toml:2: " + not_classified},
        {"a letter of U+3001-U+3057 outside a string", "letter.toml",
         "[colors.normal]\n\xe3\x81\x82 = 1\n", "tarnvel: letter.toml:2: " + not_classified},
        {"a letter of U+FB26-U+FEFE outside a string", "letter.toml",
         "[colors.normal]\n\xef\xbb\xbe = 1\n", "tarnvel: letter.toml:2: " + not_classified},
        {"a letter after a line-ending backslash", "letter.toml",
         "[colors.normal]\nblack = \"\"\"\\\n   \xe3\x81\x82\"\"\"\n",
         "tarnvel: letter.toml:2: colors.normal.black: \"\\xef\\xbf\\xbd\" is not a colour: give "
         "#rrggbb\n"},
        {"a TOML table header without a key", "at.toml", toml_head + "[@]\n",
         "tarnvel: at.toml:3: a table header without a key\n"},
        {"a TOML array's brace where its value should be", "wt.toml",
         "[colors]\nansi = [\"#000000\", # black\n  }]\n",
         "tarnvel: wt.toml:3: a '}' where the array's value should be\n"},
        {"a binary plist of 14^20 objects as copied", "bomb.itermcolors",
         binary_plist_chain(20, 14),
         "tarnvel: bomb.itermcolors: a property list of more than 100000 objects\n"},
        {"a binary plist nested 60,000 deep", "deep.itermcolors", binary_plist_chain(60000, 1),
         "tarnvel: deep.itermcolors: a property list nested more than 32 deep\n"},
        {"TOML nested past the parser's limit", "deep.toml",
         "[colors.normal]\nblack = " + std::string(100000, '[') + std::string(100000, ']') + "\n",
         "tarnvel: deep.toml:2: Error while parsing value: exceeded maximum nested value depth of "
         "256 (TOML_MAX_NESTED_VALUES) (column 265)\n"},
        {"a YAML alias bomb", "bomb.yaml", bomb + "base00: *b30\n",
         "tarnvel: bomb.yaml:32: base00 has no colour (in YAML a # begins a comment: quote the "
         "colour)\n"},
        {"YAML nested 100,000 deep", "deep.yaml",
         "base00: " + std::string(100000, '[') + std::string(100000, ']') + "\n",
         "tarnvel: deep.yaml:1: collections nested too deeply to read\n"},
        {"JSON nested 500,000 deep", "wt.json",
         "{\"name\":\"X\",\"brightWhite\":\"#ffffff\",\n\"black\": " + std::string(500000, '[') +
             std::string(500000, ']') + "}\n",
         "tarnvel: wt.json: scheme \"X\", black: not a text such as \"#rrggbb\"\n"},
        {"a plist nested 60,000 deep", "deep.itermcolors",
         "<?xml version=\"1.0\"?>\n<plist>\n<dict>\n<key>Ansi 0 Color</key>\n" +
             repeated("<dict>", 60000) + "\n</plist>\n",
         "tarnvel: deep.itermcolors:6: Start-end tags mismatch\n"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.fault);
        ff::write_file(c.name, c.bytes);
        // One run that only shows the palette and one that would write a script; the second gives
        // the check of the empty directory something to catch.
        for (const std::vector<std::string>& reader : std::vector<std::vector<std::string>>{
                 {"--palette", c.name},
                 {"--from", c.name, "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
             }) {
            SCOPED_TRACE(reader.front());
            const Ran ran = run(reader);
            EXPECT_EQ(ran.status, 65);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, c.line);
        }
        // The dialogue reads the same file and must give the same line, though with its own
        // status.
        const Ran typed = dialogue(c.name);
        EXPECT_EQ(typed.status, 54) << "the dialogue's Bad file mode";
        EXPECT_EQ(typed.err, c.line);
        fs::remove(c.name);
        EXPECT_EQ(ff::entries(dir.path()), std::vector<std::string>{}) << "nothing written";
    }
}

}  // namespace

namespace {

// "Ansi 0 Color" black and "Ansi 1 Color" of reals 170/255, 0, 0, as a
// binary property list.
const std::string k_binary_plist(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x08\x5c\x41\x6e\x73\x69\x20\x30\x20\x43"
    "\x6f\x6c\x6f\x72\x5c\x41\x6e\x73\x69\x20\x31\x20\x43\x6f\x6c\x6f\x72\xd3\x04\x05\x06\x07"
    "\x07\x07\x5e\x42\x6c\x75\x65\x20\x43\x6f\x6d\x70\x6f\x6e\x65\x6e\x74\x5f\x10\x0f\x47\x72"
    "\x65\x65\x6e\x20\x43\x6f\x6d\x70\x6f\x6e\x65\x6e\x74\x5d\x52\x65\x64\x20\x43\x6f\x6d\x70"
    "\x6f\x6e\x65\x6e\x74\x23\x00\x00\x00\x00\x00\x00\x00\x00\xd3\x04\x05\x06\x07\x07\x09\x23"
    "\x3f\xe5\x55\x55\x55\x55\x55\x55\x08\x0d\x1a\x27\x2e\x3d\x4f\x5d\x66\x6d\x00\x00\x00\x00"
    "\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x76",
    160);

// A settings file of `count` schemes named S0, S1 and so on. Two colours each are enough, as the
// rows that use it look only at the names and how many of them are listed.
std::string windows_terminal_schemes(int count) {
    std::string json = "{\"schemes\": [";
    for (int n = 0; n < count; ++n)
        json += std::string(n ? ", " : "") + "{\"name\": \"S" + std::to_string(n) +
                "\", \"black\": \"#000000\", \"red\": \"#aa0000\"}";
    return json + "]}\n";
}

// A list of two themes, "Dusk" and "Night". An empty `separator` gives the whole list on one line,
// as in a minified file; a line break with spaces gives the indented form. Both must read alike.
std::string gogh_list(const std::string& separator) {
    std::string json = "[";
    for (const char* name : {"Dusk", "Night"})
        json += std::string(json.size() > 1 ? "," : "") + separator + "{\"name\": \"" + name +
                "\"," + separator + theme_fixtures::each("\"color_{N1}\": \"#{HEX}\",") +
                "\"background\": \"#101010\", \"foreground\": \"#eeeeee\"}";
    return json + separator + "]";
}

// Must stay above k_reader_cases, which copies it: constants of one source file that are set up at
// run time are set up in the order they are written.
const std::string k_all_sixteen = theme_fixtures::each("color{N} #{HEX}\n");

// One row of the table below: a file, how the program is run on it, and the status and both
// outputs it must give.
struct ReaderCase {
    const char* what;
    const char* name;
    std::string bytes;
    // "FILE" keeps the row from repeating its own name. It is replaced only where it is a whole
    // argument, not inside a longer one.
    std::vector<std::string> arguments;  // "FILE" stands for the name; none: the dialogue
    int status;
    // In a row for the dialogue this is not printed text but the 48-byte palette that the file
    // must be read as. Left empty with status 0, it means that standard output is not compared.
    std::string out;  // the 48-byte file --out - prints, the names --schemes lists
    std::string err;
};

// The readers and the refusals, through the real program. With no arguments
// the row runs the dialogue, whose script is then the one from the palette
// file `out` holds.
const std::vector<ReaderCase> k_reader_cases{
    {"foot's light theme, chosen by --scheme",
     "foot.ini",
     "[colors]\n" + theme_fixtures::each("regular{N}=000000\n", 0, 8) +
         theme_fixtures::each("bright{N8}=000000\n", 8, 16) + "[colors-light]\n" +
         theme_fixtures::each("regular{N}={HEX}\n", 0, 8) +
         theme_fixtures::each("bright{N8}={HEX}\n", 8, 16),
     {"--palette", "FILE", "--scheme", "light", "--out", "-"},
     0,
     palette_file_of(pf::k_pc_colours),
     ""},
    {"foot's dark theme when none is named",
     "foot.ini",
     "[colors-dark]\nregular4=0000aa\n[colors-light]\nregular4=ffffff\n",
     {"--palette", "FILE", "--out", "-"},
     0,
     palette_file_of("000000 0000aa"),
     "tarnvel: foot.ini: colours 0 to 3 and 5 to 15 are not in it; read as black\n"},
    {"foot's schemes listed",
     "foot.ini",
     "[colors]\nregular0=000000\n[colors-light]\nregular0=ffffff\n",
     {"--palette", "FILE", "--schemes"},
     0,
     "dark\nlight\n",
     ""},
    {"a binary .itermcolors",
     "two.itermcolors",
     k_binary_plist,
     {"--palette", "FILE", "--out", "-"},
     0,
     palette_file_of("000000 000000 000000 000000 aa0000"),
     "tarnvel: two.itermcolors: colours 2 to 15 are not in it; read as black\n"},
    {"pywal's colors.json, its special colours and wallpaper beside the colours",
     "colors.json",
     "{\"wallpaper\": \"/home/u/sea.png\", \"alpha\": \"100\",\n \"special\": {\"background\": "
     "\"#101010\", \"foreground\": \"#eeeeee\", \"cursor\": \"#ffffff\"},\n \"colors\": {" +
         theme_fixtures::each("\"color{N}\": \"#{HEX}\", ", 0, 15) + "\"color15\": \"#ffffff\"}}\n",
     {"--palette", "FILE", "--out", "-"},
     0,
     palette_file_of(pf::k_pc_colours),
     ""},
    {"Gogh's themes.json, a theme by name",
     "themes.json",
     gogh_list("\n  "),
     {"--palette", "FILE", "--scheme", "Night", "--out", "-"},
     0,
     palette_file_of(pf::k_pc_colours),
     ""},
    {"Gogh's minified themes.json lists its themes",
     "themes.min.json",
     gogh_list(""),
     {"--palette", "FILE", "--schemes"},
     0,
     "Dusk\nNight\n",
     ""},
    {"Gogh's themes.json without a name",
     "themes.json",
     gogh_list(""),
     {"--palette", "FILE"},
     65,
     "",
     "tarnvel: themes.json: 2 colour schemes, \"Dusk\", \"Night\": --scheme NAME takes one\n"},
    {"a TOML theme broken before its colours gets the parser's position",
     "broken.toml",
     "[colors.primary]\nbackground = \"#101010\nforeground = \"#eeeeee\"\n",
     {"--palette", "FILE"},
     65,
     "",
     "tarnvel: broken.toml:2: Error while parsing string: unescaped control characters other "
     "than TAB (U+0009) are explicitly prohibited (column 22)\n"},
    {"a short broken JSON gets the parser's position",
     "short.json",
     "{\"name\": \"Dusk\",\n \"black\": \"#000000\", \"red\": \"#aa0000\",\n \"gr",
     {"--palette", "FILE"},
     65,
     "",
     "tarnvel: short.json:3: syntax error while parsing object key - invalid string: missing "
     "closing quote; last read: '\"gr'; expected string literal\n"},
    {"a lone comma is the 48-byte palette in the dialogue",
     "COMMA.PAL",
     ",",
     {},
     0,
     std::string(",") + std::string(47, '\0'),
     ""},
    {"an Adobe colour table whose first colour begins as swatches cut short",
     "dark.act",
     pf::act("0002af 0000aa", 2),
     {"--palette", "FILE", "--out", "-"},
     0,
     palette_file_of("0002af 0000aa"),
     "tarnvel: dark.act: colours 2 to 15 are not in it; read as black\n"},
    {"Paint.NET with a comment after each colour",
     "paint.txt",
     "; paint.net palette\nFF000000 ; black\nFF0000AA;blue\n",
     {"--palette", "FILE", "--out", "-"},
     0,
     palette_file_of("000000 0000aa"),
     "tarnvel: paint.txt: colours 2 to 15 are not in it; read as black\n"},
    {"kitty with color0-7 and a misspelt key",
     "eight.conf",
     theme_fixtures::each("color{N} #{HEX}\n", 0, 8) + "colour12 #5555ff\n",
     {"--palette", "FILE"},
     0,
     "",
     "tarnvel: eight.conf: colours 8 to 15 are not in it; read as black\n"},
    {"the counts line in a scripted run too",
     "eight.conf",
     theme_fixtures::each("color{N} #{HEX}\n", 0, 11) +
         theme_fixtures::each("color{N} #{HEX}\n", 12, 14) + "color15 #ffffff\n",
     {"--from", "FILE", "--white", "--steps", "2", "--wait", "1", "--out", "OUT.TXT"},
     0,
     "",
     "tarnvel: eight.conf: colours 11 and 14 are not in it; read as black\n"},
    {"--scheme on a file of one palette",
     "one.conf",
     k_all_sixteen,
     {"--palette", "FILE", "--scheme", "Dusk"},
     2,
     "",
     "tarnvel: --scheme: one.conf holds one palette\n"},
    {"--scheme on the 48-byte palette file",
     "DUSK.PAL",
     std::string(48, '\x15'),
     {"--from", "FILE", "--scheme", "Dusk", "--white", "--steps", "2", "--wait", "1", "--out",
      "OUT.TXT"},
     2,
     "",
     "tarnvel: --scheme: DUSK.PAL holds one palette\n"},
    {"--schemes on a file of one palette",
     "one.conf",
     k_all_sixteen,
     {"--palette", "FILE", "--schemes"},
     2,
     "",
     "tarnvel: --schemes: one.conf holds one palette\n"},
    {"a scheme name not in the file",
     "settings.json",
     windows_terminal_schemes(2),
     {"--palette", "FILE", "--scheme", "Nord"},
     65,
     "",
     "tarnvel: settings.json: no scheme named \"Nord\"; the file has \"S0\", \"S1\"\n"},
    {"more than ten schemes: ten names and how many more",
     "settings.json",
     windows_terminal_schemes(14),
     {"--palette", "FILE"},
     65,
     "",
     "tarnvel: settings.json: 14 colour schemes, \"S0\", \"S1\", \"S2\", \"S3\", \"S4\", \"S5\", "
     "\"S6\", \"S7\", \"S8\", \"S9\" and 4 more: --scheme NAME takes one (--schemes lists them "
     "all)\n"},
    {"--schemes lists every name",
     "settings.json",
     windows_terminal_schemes(12),
     {"--palette", "FILE", "--schemes"},
     0,
     "S0\nS1\nS2\nS3\nS4\nS5\nS6\nS7\nS8\nS9\nS10\nS11\n",
     ""},
};

TEST_F(PaletteFormatsRun, TheReadersAndTheirRefusalsAsTheUserMeetsThem) {
    for (const ReaderCase& c : k_reader_cases) {
        SCOPED_TRACE(c.what);
        ff::write_file(c.name, c.bytes);
        // The dialogue prints no palette, so its reading is checked by way of the script: the
        // expected 48 bytes are written to SAME.PAL, and both files must lead to the same fade.
        // For the lone comma that is 44 followed by 47 zeros.
        if (c.arguments.empty()) {
            const Ran typed = dialogue(c.name);
            ff::write_file("SAME.PAL", c.out);
            EXPECT_EQ(typed.status, c.status);
            EXPECT_EQ(typed.err, c.err);
            EXPECT_EQ(typed.out, dialogue("SAME.PAL").out);
            continue;
        }
        // A copy, as the table is const and the placeholder has to be replaced.
        std::vector<std::string> arguments = c.arguments;
        std::ranges::replace(arguments, std::string("FILE"), std::string(c.name));
        const Ran ran = run(arguments);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        // A palette shown as a table is not checked here, only its words.
        if (arguments[0] == "--palette" && !(c.out.empty() && c.status == 0)) {
            EXPECT_EQ(ran.out, c.out);
        }
        fs::remove(c.name);
    }
}

}  // namespace
