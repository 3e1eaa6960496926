// The arguments a Linux user expects: --help and --version on standard
// output without touching the terminal, anything else refused with status 2;
// the scripted run, which writes the dialogue's script from options alone;
// and the installed program with its manual page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fade_files.h"
#include "process_runner.h"
#include "pty_session.h"

namespace {

// What one finished run left behind. The two streams are kept apart, so a test can tell a report
// from an error line.
struct Ran {
    int status;
    std::string out;
    std::string err;
};

// Standard input from `input`, standard output and error captured.
Ran run_program(const std::vector<std::string>& args, const std::string& input = "") {
    // No working directory is set here, so relative names in the arguments are looked up from
    // wherever the test itself runs.
    testing_support::ProcessSetup setup;
    setup.arguments = args;
    setup.input = testing_support::Stream::of_bytes(input);
    testing_support::ProcessResult result = testing_support::run_process(setup);
    return {result.status, std::move(result.out), std::move(result.err)};
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        Ran help = run_program({option});
        EXPECT_EQ(help.status, 0) << option;
        // A search that may start no later than position 0 can match only at the start, so this is
        // a test of the first line.
        EXPECT_EQ(help.out.rfind("Usage: tarnvel\n", 0), 0u) << option;
        EXPECT_NE(help.out.find("--preview FILE"), std::string::npos);
        EXPECT_NE(help.out.find("--from SOURCE (--to TARGET | --white)"), std::string::npos);
        EXPECT_NE(help.out.find("manual page tarnvel(1)"), std::string::npos);
        EXPECT_EQ(help.out.find("README"), std::string::npos) << "an installed user has none";
        EXPECT_EQ(help.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        Ran version = run_program({option});
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out, "tarnvel " TARNVEL_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CommandLine, AnyOtherArgumentIsOneLineOnStandardErrorAndStatusTwo) {
    // The last argument of each row is the one refused. --fromage begins with the known option
    // --from and still has to be unknown.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"-v"},
                                                 {"file.pal"},
                                                 {"--help", "extra"},
                                                 {"-V", "x"},
                                                 {"--fromage"}}) {
        Ran bad = run_program(args);
        EXPECT_EQ(bad.status, 2) << args.back();
        EXPECT_EQ(bad.out, "") << args.back();
        // A leading dash decides the wording: "extra" after --help is an unknown argument, --bogus
        // an unknown option.
        const std::string what =
            args.back().front() == '-' ? "unknown option \"" : "unknown argument \"";
        // The usage quoted is that of the mode already named, here only -V; the rows that name no
        // mode get the one for help.
        const std::string usage = args.front() == "-V" ? "-V | --version" : "-h | --help";
        EXPECT_EQ(bad.err,
                  "tarnvel: " + what + args.back() + "\" (usage: tarnvel " + usage + ")\n");
    }
}

TEST(CommandLine, HelpLeavesTheTerminalAlone) {
    testing_support::PtySession session(TARNVEL_BINARY, {"--help"});
    termios before = session.terminal_modes();
    // The exit is awaited before the modes are read again and the output is searched, so both show
    // the finished run.
    EXPECT_EQ(session.wait_exit().code, 0);
    termios after = session.terminal_modes();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    // Without an escape byte in the output, no control sequence reached the terminal.
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
}

namespace ff = fade_files;

// One run's answers, given to the dialogue and as options.
struct Answers {
    // Shown in the trace of a failure, to tell the cases apart.
    const char* name;
    std::string source;
    std::string target;  // empty: white
    // Kept as text, since spellings such as &H20 and 1E3 have to reach the program just as they
    // are typed.
    std::string steps;
    std::string wait;
    std::string output;
    bool output_exists = false;  // a long name reaches only a file that is there
};

// The keys that give these answers to the dialogue. Each text ends in a carriage return, but the
// choice of target is one key without it: 2 for white, or 1 followed by the name. With src.pal,
// white, 3, 1.5 and out.txt the input is "src.pal\r23\r1.5\rout.txt\r", where "23" is the choice 2
// and then the steps 3.
std::string dialogue_input(const Answers& a) {
    std::string input = a.source + "\r";
    input += a.target.empty() ? "2" : "1" + a.target + "\r";
    return input + a.steps + "\r" + a.wait + "\r" + a.output + "\r";
}

// The same answers as a command line. The output is a parameter of its own, so one set of answers
// can go to a file and to "-". Steps use the joined form and the others the separate one, so each
// line mixes both.
std::vector<std::string> options(const Answers& a, const std::string& output) {
    std::vector<std::string> args{
        "--steps=" + a.steps, "--from", a.source, "--out", output, "--wait", a.wait};
    // A target goes in right after the steps, as in --steps=2 --to DST.PAL --from SRC.PAL, so --to
    // comes before --from here.
    if (a.target.empty())
        args.emplace_back("--white");
    else
        args.insert(args.begin() + 1, {"--to", a.target});
    return args;
}

// Gives each test a fresh directory with palettes in it. One name is in capitals, others are
// lower-case or longer than eight characters, and one palette lies in a subdirectory, so that the
// lookup of names has something to work on.
class ScriptedRun : public testing::Test {
  protected:
    void SetUp() override {
        // SRC.PAL and sunset-v2.pal hold the same bytes, and so do dst.pal and my_sunset.pal; only
        // the names differ.
        ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
        ff::write_file(dir.path() / "dst.pal", ff::worked_example_target());
        ff::write_file(dir.path() / "my_sunset.pal", ff::worked_example_target());
        std::filesystem::create_directory(dir.path() / "palettes");
        ff::write_file(dir.path() / "palettes" / "sunset-v2.pal", ff::worked_example_source());
        std::filesystem::create_directory(dir.path() / "sub");
    }
    // The directory's own entries after SetUp, without what lies inside palettes and sub. Tests
    // compare whole lists, so a file left behind, lost or renamed shows up, and the order here has
    // to match that of ff::entries. A file added in SetUp belongs here too.
    const std::vector<std::string> k_entries{"SRC.PAL", "dst.pal", "my_sunset.pal", "palettes",
                                             "sub"};
    // Runs started by run_program and std::system use relative names with no directory passed, so
    // these tests depend on this directory being the current one.
    ff::ScratchDirectory dir;
};

// Runs each set of answers three times, through the dialogue, to a named file and to standard
// output, and takes the dialogue's script as the expected bytes of the other two.
TEST_F(ScriptedRun, WritesTheBytesTheDialogueWritesForTheSameAnswers) {
    const Answers cases[] = {
        {"file target", "SRC.PAL", "DST.PAL", "2", "10", "OUT.TXT"},
        {"white, lower-case names", "src.pal", "", "3", "1.5", "out.txt"},
        {"negative steps", "src.pal", "dst.pal", "-5", "7", "neg.txt"},
        {"hexadecimal steps", "src.pal", "", "&H20", "x\"y;z", "hex.txt"},
        {"exponent steps", "Src.Pal", "dst.PAL", "1E3", "-", "big.txt"},
        {"empty wait text", "src.pal", "", "4", "", "empty"},
        {"a directory and a cut name", "src.pal", "", "2", "%1 & more", "sub\\longname.text"},
        {"long palette names", "my_sunset.pal", "palettes/sunset-v2.pal", "3", "2", "long.txt"},
        {"an existing long-named output", "src.pal", "", "2", "1", "sub/my-fade.script", true},
    };
    for (const Answers& a : cases) {
        SCOPED_TRACE(a.name);
        // Called before both runs that write a file, because the output is removed after each of
        // them and a long name needs its file there again.
        auto prepare = [&] {
            if (a.output_exists) ff::write_file(dir.path() / a.output, "an older script");
        };
        prepare();
        Ran dialogue = run_program({}, dialogue_input(a));
        ASSERT_EQ(dialogue.status, 0) << dialogue.out;
        const std::vector<std::string> written = ff::entries(dir.path());
        // The dialogue may store a name in another form than the one typed, as fade.txt becomes
        // FADE.TXT, so its script is found as the regular file that has no palette extension. The
        // search goes into subdirectories because some outputs lie in sub.
        std::string typed_file;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file() && entry.path().extension() != ".pal" &&
                entry.path().extension() != ".PAL")
                typed_file = entry.path().string();
        ASSERT_FALSE(typed_file.empty());
        const std::string script = ff::read_file(typed_file);
        // Removed so that the scripted run cannot pass by leaving the dialogue's file in place.
        std::filesystem::remove(typed_file);

        // A name on the command line is a Linux path: a new file has the
        // name exactly as given.
        prepare();
        Ran scripted = run_program(options(a, a.output));
        EXPECT_EQ(scripted.status, 0);
        EXPECT_EQ(scripted.out, "");
        EXPECT_EQ(scripted.err, "");
        // In the case of sub\longname.text the backslash is an ordinary character of a Linux path,
        // so this file lies beside sub and not in it.
        EXPECT_EQ(ff::read_file(dir.path() / a.output), script);
        std::filesystem::remove(dir.path() / a.output);

        // With "-" the script itself is the whole of standard output, so any added message would
        // break the comparison.
        Ran piped = run_program(options(a, "-"));
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, script);
        EXPECT_EQ(piped.err, "");
        // The list is back to its first state: the files written were removed, and "-" did not
        // become a file of that name.
        EXPECT_EQ(ff::entries(dir.path()), k_entries);
    }
}

// A command line that has to fail, with its exit status and the whole of standard error, line end
// included, compared byte for byte.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string line;
};

// Ends the errors about which options are given and how. Errors about a value or a file, such as
// "--steps: Overflow", come without it.
const std::string k_usage =
    " (usage: tarnvel --from SOURCE (--to TARGET | --white) --steps N --wait TEXT --out FILE "
    "[--scheme NAME])\n";

TEST_F(ScriptedRun, RefusesABadCommandLineWithOneLineAndTouchesNoFile) {
    // The end that most cases share. A case that leaves out --wait or --out, gives one of them
    // another value, or must end in a bare --steps spells out its whole line instead.
    const std::vector<std::string> rest{"--wait", "1", "--out", "out.txt"};
    // Takes its list by value, so the shared end is added to a copy that is then returned.
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // Status 2 goes with a bad line or value, 1 with a division by 0, 53 with a missing file and
    // 76 with a missing path. The row with both missing.pal and 0 steps expects 53, which fixes
    // the order: the source is looked up before the steps are refused. 40000 is past 32767, and
    // &H10000 is 65536, one more than sixteen bits hold.
    const Refusal cases[] = {
        {with({"--from", "src.pal", "--white"}), 2, "tarnvel: --steps is missing" + k_usage},
        {with({"--white", "--steps", "1"}), 2, "tarnvel: --from is missing" + k_usage},
        {with({"--from", "src.pal", "--steps", "1"}), 2,
         "tarnvel: --to or --white is missing" + k_usage},
        {{"--from", "src.pal", "--white", "--steps", "1", "--wait", "1"},
         2,
         "tarnvel: --out is missing" + k_usage},
        {with({"--from", "src.pal", "--white", "--steps", "1", "--out=x.txt"}), 2,
         "tarnvel: --out is given twice" + k_usage},
        {with({"--from", "src.pal", "--to", "dst.pal", "--white", "--steps", "1"}), 2,
         "tarnvel: --to and --white exclude each other" + k_usage},
        {with({"--from", "src.pal", "--white=yes", "--steps", "1"}), 2,
         "tarnvel: --white takes no value" + k_usage},
        {{"--from", "src.pal", "--white", "--wait", "1", "--out", "out.txt", "--steps"},
         2,
         "tarnvel: --steps needs a value" + k_usage},
        {with({"--from", "src.pal", "--white", "--colour", "3"}), 2,
         "tarnvel: unknown option \"--colour\"" + k_usage},
        {with({"--from", "src.pal", "--white", "--steps", "40000"}), 2,
         "tarnvel: --steps: Overflow\n"},
        {with({"--from", "src.pal", "--white", "--steps", "&H10000"}), 2,
         "tarnvel: --steps: Overflow\n"},
        {with({"--from", "src.pal", "--white", "--steps", "12 steps"}), 2,
         "tarnvel: --steps: Redo from start\n"},
        {with({"--from", "src.pal", "--white", "--steps", "1,2"}), 2,
         "tarnvel: --steps: Redo from start\n"},
        {{"--from", "src.pal", "--white", "--steps", "1", "--out", "out.txt", "--wait",
          std::string(32768, 'w')},
         2,
         "tarnvel: --wait: Out of string space\n"},
        {with({"--from", "src.pal", "--white", "--steps", "0"}), 1, "tarnvel: divide by 0\n"},
        {with({"--from", "src.pal", "--white", "--steps="}), 1,
         "tarnvel: divide by 0 (an empty answer reads as 0)\n"},
        {with({"--from", "missing.pal", "--white", "--steps", "0"}), 53,
         "tarnvel: missing.pal: File not found\n"},
        {with({"--from", "src.pal", "--to", "no\\dst.pal", "--steps", "3"}), 76,
         "tarnvel: no\\dst.pal: Path not found\n"},
        {{"--from", "src.pal", "--white", "--steps", "1", "--wait", "1", "--out", "none/out.txt"},
         76,
         "tarnvel: none/out.txt: Path not found\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        Ran ran = run_program(c.args);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "") << "no report on standard output";
        EXPECT_EQ(ran.err, c.line);
        // Checked after each case, so a run that made its output before it found the error would
        // fail here.
        EXPECT_EQ(ff::entries(dir.path()), k_entries);
    }
}

TEST_F(ScriptedRun, TakesAWaitTextLongerThanTheDialogueHolds) {
    // One character fewer than the 32768 refused in the test above, so the two tests together fix
    // the limit from both sides.
    const std::string wait(32767, 'w');
    Ran ran =
        run_program({"--from", "src.pal", "--white", "--steps", "1", "--wait", wait, "--out", "-"});
    EXPECT_EQ(ran.status, 0);
    // The line ends on both sides are part of the search, so a text cut short or split over lines
    // would not be found.
    EXPECT_NE(ran.out.find("\r\nwait " + wait + "\r\n"), std::string::npos);
}

TEST_F(ScriptedRun, StandardOutputRedirectedToAFileIsNeverCut) {
    // Text that is there before the runs shows whether opening standard output cuts the file.
    ff::write_file(dir.path() / "both.txt", "kept\r\n");
    // The single quotes keep a path with spaces in one piece for the shell, and >> makes each run
    // append.
    const std::string twice = "'" TARNVEL_BINARY
                              "' --from src.pal --white --steps 1 --wait 1 "
                              "--out - >> both.txt";
    // The second run starts only if the first succeeded, so a result of 0 stands for both.
    ASSERT_EQ(std::system((twice + " && " + twice).c_str()), 0);
    Ran once =
        run_program({"--from", "src.pal", "--white", "--steps", "1", "--wait", "1", "--out", "-"});
    // The earlier text comes first and then two whole scripts, so neither run cut or overwrote
    // what was there before it.
    EXPECT_EQ(ff::read_file(dir.path() / "both.txt"), "kept\r\n" + once.out + once.out);
}

TEST_F(ScriptedRun, UnderATerminalWritesNothingToItAndLeavesItsModes) {
    // The session is given its directory outright, so that src.pal and out.txt are found in the
    // scratch directory.
    testing_support::PtyOptions in_dir;
    in_dir.working_directory = dir.path().string();
    for (const char* output : {"out.txt", "-"}) {
        testing_support::PtySession session(
            TARNVEL_BINARY,
            {"--from", "src.pal", "--white", "--steps", "2", "--wait", "9", "--out", output},
            in_dir);
        // Read while the session is open and again after the exit, so a mode that was changed and
        // not given back would differ.
        const termios before = session.terminal_modes();
        EXPECT_EQ(session.wait_exit().code, 0);
        const termios after = session.terminal_modes();
        EXPECT_EQ(before.c_lflag, after.c_lflag);
        EXPECT_EQ(before.c_iflag, after.c_iflag);
        EXPECT_EQ(before.c_oflag, after.c_oflag);
        // The expected text stops at the carriage return because a terminal may turn the line feed
        // after it into a return and a line feed of its own.
        if (std::string_view(output) == "-") {
            // The script is the only thing the terminal sees.
            EXPECT_EQ(session.output().rfind("set color 0 32 32 32\r", 0), 0u) << session.output();
            EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
        } else {
            // With a named output even the terminal has to stay empty, so no progress or closing
            // message is allowed.
            EXPECT_EQ(session.output(), "");
            EXPECT_TRUE(
                ff::read_file(dir.path() / "out.txt").starts_with("set color 0 32 32 32\r\n"));
        }
    }
}

// Every mode's options in either order and either form give the same run.
TEST_F(ScriptedRun, EveryModeTakesItsOptionsInAnyOrderAndEitherForm) {
    // This run comes first because it makes the fade.txt that the preview rows below read.
    const std::vector<std::string> script{"--from", "src.pal", "--white", "--steps", "3",
                                          "--wait", "1",       "--out",   "fade.txt"};
    ASSERT_EQ(run_program(script).status, 0);
    // Each group holds spellings of one run, the first being the one the others are compared with.
    // FADE.TXT and SRC.PAL in the joined form also take the lookup of names through another case.
    const std::vector<std::vector<std::vector<std::string>>> same_runs{
        {{"--from", "src.pal", "--white", "--steps", "3", "--wait", "1", "--out", "-"},
         {"--out=-", "--wait=1", "--steps=3", "--white", "--from=src.pal"}},
        {{"--preview", "fade.txt", "--all"}, {"--all", "--preview=fade.txt"}},
        {{"--preview", "fade.txt"}, {"--preview=FADE.TXT"}},
        {{"--palette", "src.pal"}, {"--palette=SRC.PAL"}},
        {{"--help"}, {"-h"}},
        {{"--version"}, {"-V"}},
    };
    for (const auto& runs : same_runs) {
        SCOPED_TRACE(runs.front().front());
        const Ran first = run_program(runs.front());
        EXPECT_EQ(first.status, 0);
        // Two runs that both printed nothing would compare equal, so the first has to print
        // something.
        EXPECT_NE(first.out, "");
        EXPECT_EQ(first.err, "");
        // The first spelling is run again too, which also shows that a repeated run prints the
        // same bytes.
        for (const auto& other : runs) {
            const Ran again = run_program(other);
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(again.out, first.out);
            EXPECT_EQ(again.err, "");
        }
    }
}

TEST_F(ScriptedRun, RefusesAnUnknownMissingOrDoubledOptionOfAnyMode) {
    const std::string preview_usage = " (usage: tarnvel --preview FILE [--all])\n";
    // The usage quoted follows the mode the line names: with --help --version the first one sets
    // the mode and the second is the unknown option. --all alone is enough to name the preview,
    // and after --preview it is not taken for a file name.
    const Refusal cases[] = {
        {{"--preview"},
         2,
         "tarnvel: --preview needs a file name (usage: tarnvel --preview FILE [--all])\n"},
        {{"--all"},
         2,
         "tarnvel: --preview needs a file name (usage: tarnvel --preview FILE [--all])\n"},
        {{"--preview", "--all"},
         2,
         "tarnvel: --preview needs a file name (usage: tarnvel --preview FILE [--all])\n"},
        {{"--preview", "a", "--preview=b"}, 2, "tarnvel: --preview is given twice" + preview_usage},
        {{"--all", "--preview", "a", "--all"}, 2, "tarnvel: --all is given twice" + preview_usage},
        {{"--all=yes", "--preview", "a"}, 2, "tarnvel: --all takes no value" + preview_usage},
        {{"--preview", "a", "--steps", "3"},
         2,
         "tarnvel: unknown option \"--steps\" (usage: tarnvel --preview FILE [--all])\n"},
        {{"--palette", "a", "b"},
         2,
         "tarnvel: unknown argument \"b\" (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] [--out "
         "NAME [--as FORM]])\n"},
        {{"--palette", "a", "--all"},
         2,
         "tarnvel: unknown option \"--all\" (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] [--out "
         "NAME [--as FORM]])\n"},
        {{"--palette"},
         2,
         "tarnvel: --palette needs a file name (usage: tarnvel --palette FILE [--scheme NAME | "
         "--schemes] "
         "[--out NAME [--as FORM]])\n"},
        {{"--help", "--version"},
         2,
         "tarnvel: unknown option \"--version\" (usage: tarnvel -h | --help)\n"},
        {{"--version", "--help"},
         2,
         "tarnvel: unknown option \"--help\" (usage: tarnvel -V | --version)\n"},
        {{"--from", "src.pal", "--from", "dst.pal"}, 2, "tarnvel: --from is given twice" + k_usage},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        Ran ran = run_program(c.args);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, c.line);
        EXPECT_EQ(ff::entries(dir.path()), k_entries);
    }
}

TEST_F(ScriptedRun, RefusesAWaitTextWithALineEndAndAnOutputThatIsAPalette) {
    // The target is relative, so it is resolved from the directory that holds the link and leads
    // to the SRC.PAL beside it.
    std::filesystem::create_symlink("SRC.PAL", dir.path() / "link.pal");
    // Both palettes are read before any run, to compare with after each refusal.
    const std::string source = ff::read_file(dir.path() / "SRC.PAL");
    const std::string target = ff::read_file(dir.path() / "dst.pal");
    // Builds a line in which an empty `to` means white. The wait text is always at index 5 and the
    // output at index 7, with the target after them; the trace below relies on those places.
    auto run = [](const std::string& to, const std::string& wait, const std::string& out) {
        std::vector<std::string> args{"--from", "src.pal", "--steps", "3",
                                      "--wait", wait,      "--out",   out};
        if (to.empty())
            args.emplace_back("--white");
        else
            args.insert(args.end(), {"--to", to});
        return args;
    };
    // The same file is reached by another case, by a link and by a path with "./", so comparing
    // the names as text would not be enough to refuse these.
    const Refusal cases[] = {
        {run("", "a\nb", "out.txt"), 2, "tarnvel: --wait: a wait text cannot hold a line end\n"},
        {run("", "a\rb", "out.txt"), 2, "tarnvel: --wait: a wait text cannot hold a line end\n"},
        {run("", "1\n", "-"), 2, "tarnvel: --wait: a wait text cannot hold a line end\n"},
        {run("", "1", "src.pal"), 2, "tarnvel: --out: the same file as --from\n"},
        {run("", "1", "SRC.PAL"), 2, "tarnvel: --out: the same file as --from\n"},
        {run("", "1", "link.pal"), 2, "tarnvel: --out: the same file as --from\n"},
        {run("dst.pal", "1", "DST.PAL"), 2, "tarnvel: --out: the same file as --to\n"},
        {run("DST.PAL", "1", "./dst.pal"), 2, "tarnvel: --out: the same file as --to\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.args[5] + " " + c.args[7]);
        Ran ran = run_program(c.args);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, c.line);
        // A program that opened its output before it compared the files would have emptied the
        // palette by now.
        EXPECT_EQ(ff::read_file(dir.path() / "SRC.PAL"), source);
        EXPECT_EQ(ff::read_file(dir.path() / "dst.pal"), target);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "OUT.TXT"));
    }
}

// The names the dialogue finds: a typed name in any case reaches the short
// name it wrote, a long name reaches the file that has it.
TEST_F(ScriptedRun, PreviewAndPaletteFindNamesAsTheDialogueDoes) {
    // The dialogue's answers in one string: the source, the key 2 for white, then 3 steps, the
    // wait text 1 and the output name.
    ASSERT_EQ(run_program({},
                          "src.pal\r2"
                          "3\r1\rfade.txt\r")
                  .status,
              0);
    // The name typed in lower case is stored in capitals, which gives the lookups below a file in
    // another case to find.
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "FADE.TXT"));
    // The copy has a name longer than the dialogue's short form, so it can be found only by its
    // full name.
    std::filesystem::copy_file(dir.path() / "FADE.TXT",
                               dir.path() / "palettes" / "long-fade.script");
    for (const char* name : {"fade.txt", "Fade.Txt", "FADE.TXT", "palettes/long-fade.script"}) {
        SCOPED_TRACE(name);
        const Ran shown = run_program({"--preview", name});
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.err, "");
        // The preview's table starts with this heading, so a match shows that the file was read as
        // a script and not just found.
        EXPECT_TRUE(shown.out.starts_with("step\t")) << shown.out;
    }
    for (const char* name :
         {"src.pal", "my_sunset.pal", "MY_SUNSET.PAL", "palettes/sunset-v2.pal"}) {
        SCOPED_TRACE(name);
        const Ran shown = run_program({"--palette", name});
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.err, "");
        EXPECT_NE(shown.out, "");
    }
    // A name that matches nothing in any case gives the dialogue's numbered error, with 53 as the
    // exit status.
    const Ran missing = run_program({"--preview", "nothere.txt"});
    EXPECT_EQ(missing.status, 53);
    EXPECT_EQ(missing.err, "tarnvel: nothere.txt: File not found\n");
}

// A name on the command line is a Linux path: a new file takes it exactly
// as given, case and length kept, and the dialogue's lookup finds it again
// in any case.
TEST_F(ScriptedRun, ANewFileTakesTheNameAsGivenAndIsFoundInAnyCase) {
    // The name has fourteen characters before its extension, more than the eight that a short name
    // keeps.
    const Ran written = run_program({"--from", "src.pal", "--white", "--steps", "3", "--wait", "1",
                                     "--out", "my_fade_script.txt"});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "my_fade_script.txt"));
    // This is the short form of the same name, cut to eight characters and in capitals; a file
    // here would mean that the command line had used the dialogue's naming.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "MY_FADE_.TXT"));
    const Ran shown = run_program({"--preview", "My_Fade_Script.TXT"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(shown.out.starts_with("step\t")) << shown.out;
    // The new name has a space and capitals to keep, and as no form is asked for, the copy has to
    // match the source byte for byte.
    const Ran converted = run_program({"--palette", "Src.Pal", "--out", "Sunset Copy.pal"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(ff::read_file(dir.path() / "Sunset Copy.pal"), ff::read_file(dir.path() / "SRC.PAL"));
}

TEST(CommandLine, InstallPutsTheProgramAndItsManualPageInPlace) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test programs that run at the same time out of each
    // other's stage.
    fs::path stage = fs::temp_directory_path() / ("tarnvel_stage_" + std::to_string(::getpid()));
    // DESTDIR is put in front of the prefix, so the files land in the stage and the real
    // /usr/local is not touched. The install step only copies, so the build directory has to be
    // built already.
    std::string command = "DESTDIR='" + stage.string() +
                          "' cmake --install '" TARNVEL_BUILD_DIR
                          "' --prefix /usr/local >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(stage / "usr/local/bin/tarnvel"));
    fs::path page = stage / "usr/local/share/man/man1/tarnvel.1";
    ASSERT_TRUE(fs::exists(page));
    // The page is rendered only where man is installed; elsewhere its being in place is all that
    // is checked.
    if (std::system("command -v man >/dev/null 2>&1") == 0) {
        // The status of a pipeline is that of its last command, so 0 means that grep found the
        // phrase in the rendered page.
        std::string render =
            "man -l '" + page.string() + "' 2>/dev/null | grep -q 'write a palette fade script'";
        EXPECT_EQ(std::system(render.c_str()), 0);
    }
    fs::remove_all(stage);
}

}  // namespace
