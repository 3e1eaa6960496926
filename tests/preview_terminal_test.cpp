// The preview mode as a user meets it: the real program writes a script, the
// preview draws it on a pseudo-terminal read by libvterm, or prints its table
// into a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "process_runner.h"
#include "pty_session.h"
#include "terminal_modes.h"

namespace {

using testing_support::same_modes;

namespace fs = std::filesystem;

// The default program for run_on_pty. It takes the script's name and flags directly, while
// TARNVEL_BINARY needs an option such as --preview or --palette first.
const std::string k_preview = std::string(TARNVEL_TEST_PROGRAMS) + "/preview_program";

// Each object makes a fresh directory and removes it with all its contents when its scope ends.
// The tests use it as the working directory, so fixed names such as OUT.TXT don't collide between
// tests.
class TempDir {
  public:
    TempDir() {
        std::string name = (fs::temp_directory_path() / "tarnvel-preview-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs the writable buffer of `name`. The path
        // copies the result before `name` goes out of scope.
        path = ::mkdtemp(name.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

void write_file(const fs::path& path, std::string_view bytes) {
    // Binary mode keeps every \r\n as written. The stream is a temporary, so the file is flushed
    // and closed when this statement ends, before a program is started on it.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Ran {
    // Stays -1 if run_redirected can't make its pipe; no test expects that status.
    int status = -1;
    std::string out;
    std::string err;
};

// A shell's status: the exit status, or 128 and the signal that ended it.
int shell_status(int code, int signal) {
    // SIGINT is 2, so a run it ends gives 130; with no signal the exit code passes through
    // unchanged.
    return signal != 0 ? 128 + signal : code;
}

// Runs a program in `dir` with its output and errors captured; its input is
// the file `input`, or the bytes `piped` through a pipe.
Ran run_redirected(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& input,
                   const std::string* piped = nullptr) {
    testing_support::ProcessSetup setup;
    setup.program = argv.front();
    // argv holds the program first, as on a command line, while ProcessSetup takes the program and
    // its arguments apart.
    setup.arguments.assign(argv.begin() + 1, argv.end());
    setup.directory = dir;
    int pipe_ends[2] = {-1, -1};
    // A pointer to an empty string still chooses the pipe: the program then meets the end of its
    // input at once. With a pipe, `input` is ignored, which is why such callers pass "".
    if (piped != nullptr) {
        // The program must hold no write end, or it never sees the end.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
        setup.input = testing_support::Stream::of_descriptor(pipe_ends[0]);
    } else {
        setup.input =
            testing_support::Stream::of_descriptor(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    }
    testing_support::RunningProcess process(setup);
    ::close(setup.input.fd);
    if (piped != nullptr) {
        std::string_view rest = *piped;
        // One write may take just part of the bytes, so the loop sends what is left. Closing the
        // write end afterwards gives the program its end of input, and this must come before
        // wait(): a program that reads to the end would otherwise not finish.
        while (!rest.empty()) {
            ssize_t n = ::write(pipe_ends[1], rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(pipe_ends[1]);
    }
    testing_support::ProcessResult result = process.wait();
    return {shell_status(result.status, result.signal), std::move(result.out),
            std::move(result.err)};
}

// A script from a whole dialogue of the real program: the palette file, a
// white target, the steps, wait text 10, and the output OUT.TXT.
fs::path script_from_real_run(const fs::path& dir, std::string_view palette, int steps) {
    write_file(dir / "SRC.PAL", palette);
    // For 3 steps the answers are SRC.PAL, Enter, 23, Enter, 10, Enter, OUT.TXT, Enter. The 2
    // picks the white target and has no Enter of its own, so the 3 right after it is already the
    // number of steps.
    write_file(dir / "answers", "SRC.PAL\r2" + std::to_string(steps) + "\r10\rOUT.TXT\r");
    Ran run = run_redirected({TARNVEL_BINARY}, dir, dir / "answers");
    // gtest's ASSERT macros can't be used in a function that returns a value, so a failed dialogue
    // is recorded here and the caller goes on with the path.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::exists(dir / "OUT.TXT"));
    return dir / "OUT.TXT";
}

// What a terminal run leaves for the checks: the raw bytes, to be replayed in a Screen, and the
// terminal's modes from both ends of the run, to be compared with same_modes.
struct PtyRun {
    int status = -1;
    std::string bytes;
    termios before{};
    termios after{};
};

// Runs the preview on a pseudo-terminal of 80 by 24 and collects all it
// draws. `colour_term` is COLORTERM, or nullptr for none. `while_running`
// sees the output so far as it comes, with the process id.
PtyRun run_on_pty(const std::vector<std::string>& args, const fs::path& dir,
                  const char* colour_term,
                  const std::function<void(pid_t, const std::string&)>& while_running = {},
                  const std::vector<std::string>& program = {k_preview}) {
    testing_support::PtyOptions options;
    // The same size as the terminal in Screen. If the two differ, rows wrap or scroll differently
    // in the replay and the checks on rows and columns no longer hold.
    options.rows = 24;
    options.cols = 80;
    options.working_directory = dir.string();
    // For nullptr COLORTERM is set to an empty value, not left out of this list.
    options.env = {"TERM=xterm-256color",
                   std::string("COLORTERM=") + (colour_term != nullptr ? colour_term : "")};
    std::vector<std::string> arguments(program.begin() + 1, program.end());
    // The program's fixed arguments come before those of the run: {TARNVEL_BINARY, "--palette"}
    // with {"P.PAL"} runs --palette P.PAL.
    arguments.insert(arguments.end(), args.begin(), args.end());
    testing_support::PtySession session(program.front(), arguments, options);
    PtyRun run;
    run.before = session.terminal_modes();
    // The condition is never met on purpose: wait_for serves here to call while_running as output
    // arrives, and its result means nothing.
    if (while_running)
        static_cast<void>(session.wait_for(
            [&](const testing_support::VtermScreen&) {
                while_running(session.pid(), session.output());
                return false;
            },
            std::chrono::seconds(60)));
    // The output and the final modes are read after the exit, so they include what the program did
    // on its way out.
    const testing_support::ExitStatus ended = session.wait_exit(std::chrono::seconds(60));
    run.status = shell_status(ended.code, ended.signal);
    run.bytes = session.output();
    run.after = session.terminal_modes();
    return run;
}

// Every escape sequence in the output sets colours (CSI ... m), so the
// preview cannot have changed any mode of the terminal.
bool only_colour_sequences(const std::string& bytes) {
    // "\x1b[48;2;85;85;85m" passes, since the first character after its digits and semicolons is
    // m. "\x1b[2J" fails at J, "\x1b[?25l" fails at the question mark, and a sequence cut off at
    // the end of the output fails too. Output with no escape at all passes.
    for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
         at = bytes.find('\x1b', at + 1)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') return false;
        std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') return false;
    }
    return true;
}

// Replays the collected bytes in a fresh libvterm terminal and answers questions about the result.
// Everything is fed in by the constructor, so a Screen shows the state after the last byte. It
// owns the VTerm, and copying is barred because two owners would free it twice.
class Screen {
  public:
    explicit Screen(const std::string& bytes) : vt_(vterm_new(24, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // The reset has to come before the bytes: it clears the screen and would wipe out whatever
        // had been drawn.
        vterm_screen_reset(screen_, 1);
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, {row, col}, &cell);
        return cell;
    }
    // The row's characters as ASCII ('?' for others), trailing blanks cut.
    std::string text(int row) const {
        std::string out;
        for (int col = 0; col < 80; ++col) {
            // A cell that was never written has character 0 and reads as a blank, so a row of text
            // and a row padded with blanks compare equal. Swatches drawn as coloured blanks vanish
            // from the text in the same way, and cell() is what shows their colour.
            std::uint32_t ch = cell(row, col).chars[0];
            out += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return out.substr(0, out.find_last_not_of(' ') + 1);
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    // The pen that the next character would be written with is the
    // terminal's default: no colour, no attribute left on.
    bool pen_is_default() const {
        VTermState* state = vterm_obtain_state(vt_);
        VTermValue value{};
        // The pen is asked, not the cells: a colour left on after the last character shows in no
        // cell, but would tint whatever the shell prints next.
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
        if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) return false;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
        if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
        for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                               VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE}) {
            vterm_state_get_penattr(state, attr, &value);
            if (value.boolean != 0) return false;
        }
        // Underline is a number in libvterm, as it has several styles, so it can't join the loop
        // over the boolean attributes.
        vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
        return value.number == 0;
    }

  private:
    VTerm* vt_;
    // Belongs to vt_ and goes with it, so it isn't freed on its own.
    VTermScreen* screen_;
};

struct Rgb {
    int red, green, blue;
};

// The swatch of colour c starts at this column: 5 for the step, the mark
// between two blanks, then three cells and a blank for each colour.
int swatch_column(int colour) {
    // Colour 0 covers columns 8 to 10 and colour 15 columns 68 to 70. Column 71 is the blank after
    // the last swatch, where the wait text is cut off for its check.
    return 8 + 4 * colour;
}

// Source colour 0 black, colour 1 (0, 30, 255), colour 15 (3, 0, 30), faded
// to white in 3 steps: every step lands on a whole value.
std::string test_palette() {
    // Three bytes for each colour, red, green and blue: byte 4 is the green of colour 1 (3 * 1 +
    // 1) and byte 47 the blue of colour 15 (3 * 15 + 2). The 255 lies outside 0-63 on purpose, to
    // bring out the clamping and its mark.
    std::string palette(48, '\0');
    palette[4] = 30;
    palette[5] = static_cast<char>(255);
    palette[45] = 3;
    palette[47] = 30;
    return palette;
}

// The colour expected at one place on the screen, in both modes. `row` counts screen rows: step 1
// is on row 2, below the title and the column heads, and the final block of a 3-step fade is on
// row 5.
struct Swatch {
    int row;
    int colour;
    Rgb direct;
    int indexed;
};

// Colour 1 after step 1 of 3: red 0 + 63/3 = 21, green 30 + 33/3 = 41, blue 255 - 192/3 = 191,
// which is clamped to 63. Scaled by 255/63 these give 85, 166 and 255. In 256 colours the nearest
// is 75, which is 16 + 36 * 1 + 6 * 3 + 5, or (95, 175, 255) in the usual colour cube.
const std::vector<Swatch> k_chosen_swatches{
    {2, 0, {85, 85, 85}, 240},    {2, 1, {85, 166, 255}, 75},    {2, 15, {93, 85, 166}, 61},
    {3, 0, {170, 170, 170}, 248}, {3, 1, {170, 210, 255}, 153},  {3, 15, {174, 170, 210}, 146},
    {4, 1, {255, 255, 255}, 231}, {5, 15, {255, 255, 255}, 231},
};

// The parameter is true for 24-bit colour and false for 256 colours.
class RealScript : public testing::TestWithParam<bool> {};

TEST_P(RealScript, PreviewsWithItsRowsAndColoursAndLeavesTheTerminalAsFound) {
    bool direct = GetParam();
    TempDir dir;
    script_from_real_run(dir.path, test_palette(), 3);
    PtyRun run = run_on_pty({"OUT.TXT"}, dir.path, direct ? "truecolor" : nullptr);
    ASSERT_EQ(run.status, 0) << run.bytes;
    Screen screen(run.bytes);

    EXPECT_EQ(screen.text(0), std::string("OUT.TXT: 3 steps and the final block, ") +
                                  (direct ? "24-bit colour" : "256 colours"));
    EXPECT_EQ(screen.text(1),
              " step     0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15 wait");
    // The mark stands in column 6. Blue of colour 1 is 191 after step 1 and 127 after step 2, both
    // above 63, so these rows carry it; step 3 reaches 63 exactly and has none.
    EXPECT_EQ(screen.text(2).substr(0, 8), "    1 ! ");
    EXPECT_EQ(screen.text(3).substr(0, 8), "    2 ! ");
    EXPECT_EQ(screen.text(4).substr(0, 8), "    3   ");
    EXPECT_EQ(screen.text(2).substr(71), " 10");
    // The whole row reads as "final" because its swatches are coloured blanks, and because no wait
    // text follows the last block.
    EXPECT_EQ(screen.text(5), "final");
    EXPECT_EQ(screen.text(6),
              "! component outside 0-63 (clamped)  final: colours after the last wait line");
    EXPECT_EQ(screen.text(7), "");
    // Seven lines, each with its line end, leave the cursor at the start of row 7, where a shell's
    // prompt would go.
    EXPECT_EQ(screen.cursor().row, 7);
    EXPECT_EQ(screen.cursor().col, 0);

    for (const Swatch& swatch : k_chosen_swatches) {
        // The first and the last of the three cells: together with the gap checked below they fix
        // where the swatch begins and ends.
        for (int offset : {0, 2}) {
            VTermColor bg = screen.cell(swatch.row, swatch_column(swatch.colour) + offset).bg;
            if (direct) {
                // The colour is a union, so its kind must be settled before rgb or indexed is
                // read; hence ASSERT here and EXPECT for the components.
                ASSERT_TRUE(VTERM_COLOR_IS_RGB(&bg)) << swatch.row << "/" << swatch.colour;
                EXPECT_EQ(bg.rgb.red, swatch.direct.red) << swatch.row << "/" << swatch.colour;
                EXPECT_EQ(bg.rgb.green, swatch.direct.green) << swatch.row << "/" << swatch.colour;
                EXPECT_EQ(bg.rgb.blue, swatch.direct.blue) << swatch.row << "/" << swatch.colour;
            } else {
                ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&bg)) << swatch.row << "/" << swatch.colour;
                EXPECT_EQ(bg.indexed.idx, swatch.indexed) << swatch.row << "/" << swatch.colour;
            }
        }
        // The blank after a swatch must have the default background, so the colour is switched off
        // before it and does not run into the next swatch.
        VTermColor gap = screen.cell(swatch.row, swatch_column(swatch.colour) + 3).bg;
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&gap)) << swatch.row << "/" << swatch.colour;
    }

    EXPECT_TRUE(same_modes(run.before, run.after));
    EXPECT_TRUE(screen.pen_is_default());
    EXPECT_TRUE(only_colour_sequences(run.bytes));
}

INSTANTIATE_TEST_SUITE_P(ColourModes, RealScript, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DirectColour" : "Indexed256";
                         });

TEST(PreviewTerminal, LongFadeFitsTheTerminalAndAllLetsItScroll) {
    TempDir dir;
    script_from_real_run(dir.path, test_palette(), 100);

    PtyRun fitted = run_on_pty({"OUT.TXT"}, dir.path, "truecolor");
    ASSERT_EQ(fitted.status, 0);
    Screen fitted_screen(fitted.bytes);
    EXPECT_EQ(fitted_screen.text(0),
              "OUT.TXT: 19 rows stand for 100 steps (--all shows each), 24-bit colour");
    // The steps are spread evenly from first to last: row i stands for 1 + i * 99 / 18, with
    // halves rounded up. Row 1 gives 6.5 and so 7, row 2 gives 12, row 18 gives 100.
    const std::vector<std::string> steps{"1",  "7",  "12", "18", "23", "29", "34", "40", "45", "51",
                                         "56", "62", "67", "73", "78", "84", "89", "95", "100"};
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(fitted_screen.text(2 + static_cast<int>(i)).substr(0, 5),
                  std::string(5 - steps[i].size(), ' ') + steps[i]);
    EXPECT_EQ(fitted_screen.text(21).substr(0, 5), "final");
    // Title, column heads, 19 steps, the final block and the legend make 23 lines. The cursor ends
    // on the last of the 24 rows, so nothing has scrolled off.
    EXPECT_EQ(fitted_screen.cursor().row, 23);

    PtyRun all = run_on_pty({"--all", "OUT.TXT"}, dir.path, "truecolor");
    ASSERT_EQ(all.status, 0);
    Screen all_screen(all.bytes);
    // 104 lines have scrolled by: the screen shows steps 80 to 100.
    EXPECT_EQ(all_screen.text(0).substr(0, 5), "   80");
    EXPECT_EQ(all_screen.text(20).substr(0, 5), "  100");
    EXPECT_EQ(all_screen.text(21).substr(0, 5), "final");
    EXPECT_EQ(all_screen.cursor().row, 23);
    EXPECT_TRUE(all_screen.pen_is_default());
}

// n steps of 16 colour lines and a wait line, then the final block.
std::string generated_script(int steps) {
    std::string text;
    auto block = [&](int value) {
        // Every component stays within 0-63: the callers pass values from 0 to 63, the green is
        // their complement, and the blue is at most 15 * 4 = 60. The scripts are valid unless a
        // test damages them.
        for (int c = 0; c < 16; ++c)
            text += "set color " + std::to_string(c) + " " + std::to_string(value) + " " +
                    std::to_string(63 - value) + " " + std::to_string(c * 4) + "\r\n";
    };
    for (int j = 1; j <= steps; ++j) {
        block(j % 64);
        text += "wait 10\r\n";
    }
    block(63);
    return text;
}

TEST(PreviewTerminal, InterruptedMidRowTheTerminalGetsItsColoursBack) {
    TempDir dir;
    write_file(dir.path / "LONG.TXT", generated_script(32767));
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        bool sent = false;
        PtyRun run = run_on_pty({"LONG.TXT", "--all"}, dir.path, "truecolor",
                                [&](pid_t pid, const std::string& bytes) {
                                    // The program is blocked in a write of its next batch now.
                                    if (!sent && bytes.size() > 100000) {
                                        ::kill(pid, signal_number);
                                        sent = true;
                                    }
                                });
        // Without this check a program that stopped before 100000 bytes would be judged as if it
        // had been interrupted.
        ASSERT_TRUE(sent) << signal_number;
        // Met both by a program that dies of the signal and by one that exits with 128 and its
        // number, since shell_status gives the same value for the two.
        EXPECT_EQ(run.status, 128 + signal_number);
        EXPECT_LT(run.bytes.size(), 5000000u) << "the run ended early";
        // The colour reset must be the very last thing written. A row cut off in the middle of a
        // swatch would otherwise leave its background on in the user's terminal.
        EXPECT_TRUE(run.bytes.ends_with("\x1b[0m")) << signal_number;
        Screen screen(run.bytes);
        EXPECT_TRUE(screen.pen_is_default()) << signal_number;
        EXPECT_TRUE(same_modes(run.before, run.after)) << signal_number;
    }
}

TEST(PreviewTerminal, MalformedScriptDrawsNothing) {
    TempDir dir;
    std::string text = generated_script(30);
    text.replace(text.rfind("set color 15 "), std::string::npos, "set color 16 63 0 60\r\n");
    write_file(dir.path / "BAD.TXT", text);
    PtyRun run = run_on_pty({"BAD.TXT"}, dir.path, "truecolor");
    EXPECT_EQ(run.status, 65);
    // Equality shows that no row was drawn first, even though the error stands in the last line:
    // the script is checked to its end before drawing begins. The \r\n comes from the terminal,
    // which turns \n into it.
    EXPECT_EQ(run.bytes, "tarnvel: BAD.TXT:526: colour number 16 is outside 0-15\r\n");
    EXPECT_TRUE(same_modes(run.before, run.after));
}

// The worked example: 2 steps, wait text 10, as the program writes it.
const std::string k_worked_example =
    "set color 0 0 0 0\r\nset color 1 2 2 2\r\nset color 2 32 0 2\r\nset color 3 0 0 0\r\n"
    "set color 4 0 0 0\r\nset color 5 0 0 0\r\nset color 6 0 0 0\r\nset color 7 0 0 0\r\n"
    "set color 8 0 0 0\r\nset color 9 0 0 0\r\nset color 10 0 0 0\r\nset color 11 0 0 0\r\n"
    "set color 12 0 0 0\r\nset color 13 0 0 0\r\nset color 14 0 0 0\r\nset color 15 62 32 32\r\n"
    "wait 10\r\n"
    "set color 0 0 0 0\r\nset color 1 2 2 0\r\nset color 2 63 0 5\r\nset color 3 0 0 0\r\n"
    "set color 4 0 0 0\r\nset color 5 0 0 0\r\nset color 6 0 0 0\r\nset color 7 0 0 0\r\n"
    "set color 8 0 0 0\r\nset color 9 0 0 0\r\nset color 10 0 0 0\r\nset color 11 0 0 0\r\n"
    "set color 12 0 0 0\r\nset color 13 0 0 0\r\nset color 14 0 0 0\r\nset color 15 62 0 1\r\n"
    "wait 10\r\n"
    "set color 0 0 0 0\r\nset color 1 2 2 0\r\nset color 2 63 0 5\r\nset color 3 0 0 0\r\n"
    "set color 4 0 0 0\r\nset color 5 0 0 0\r\nset color 6 0 0 0\r\nset color 7 0 0 0\r\n"
    "set color 8 0 0 0\r\nset color 9 0 0 0\r\nset color 10 0 0 0\r\nset color 11 0 0 0\r\n"
    "set color 12 0 0 0\r\nset color 13 0 0 0\r\nset color 14 0 0 0\r\nset color 15 62 0 1\r\n";

// Values are scaled by 255/63 and rounded: 32 gives 129.5 and so 130, 62 gives 251, 5 gives 20.
// The mark column is empty because nothing lies outside 0-63, and the final row keeps its last tab
// although it has no wait text.
const std::string k_worked_example_table =
    "step\tmark\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\twait\n"
    "1\t\t0,0,0\t8,8,8\t130,0,8\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0"
    "\t0,0,0\t0,0,0\t0,0,0\t251,130,130\t10\n"
    "2\t\t0,0,0\t8,8,0\t255,0,20\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0"
    "\t0,0,0\t0,0,0\t0,0,0\t251,0,4\t10\n"
    "final\t\t0,0,0\t8,8,0\t255,0,20\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t0,0,0"
    "\t0,0,0\t0,0,0\t0,0,0\t0,0,0\t251,0,4\t\n";

TEST(PreviewPipe, TableOfTheWorkedExampleByteForByte) {
    TempDir dir;
    write_file(dir.path / "EXAMPLE.TXT", k_worked_example);
    Ran run = run_redirected({k_preview, "EXAMPLE.TXT"}, dir.path, "/dev/null");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, k_worked_example_table);
}

TEST(PreviewPipe, AScriptFromAPipeIsReadTwiceLikeAFile) {
    TempDir dir;
    // A pipe can't be rewound, so a second pass over the script has to work from bytes kept from
    // the first.
    Ran example = run_redirected({k_preview, "/dev/stdin"}, dir.path, "", &k_worked_example);
    EXPECT_EQ(example.status, 0) << example.err;
    EXPECT_EQ(example.out, k_worked_example_table);

    // Over 900000 bytes, far more than a Linux pipe holds by default, so the script can't sit in
    // the pipe whole and must be read while it is still being written.
    std::string long_script = generated_script(3000);
    write_file(dir.path / "LONG.TXT", long_script);
    Ran from_file = run_redirected({k_preview, "LONG.TXT"}, dir.path, "/dev/null");
    Ran from_pipe = run_redirected({k_preview, "/dev/stdin"}, dir.path, "", &long_script);
    EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
    EXPECT_EQ(from_pipe.out.size(), from_file.out.size());
    // EXPECT_TRUE keeps gtest from printing both long tables when they differ, as EXPECT_EQ would;
    // the size check above gives a first hint instead.
    EXPECT_TRUE(from_pipe.out == from_file.out);
}

TEST(PreviewPipe, AFileWithoutLineEndsEndsAtItsFirstLine) {
    TempDir dir;
    // /dev/zero never ends and holds no line end, so the run can finish only because the length of
    // a line is limited.
    Ran run = run_redirected({k_preview, "/dev/zero"}, dir.path, "/dev/null");
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.err, "tarnvel: /dev/zero:1: a line longer than 32772 characters\n");
    EXPECT_EQ(run.out, "");
}

TEST(PreviewPipe, DashReadsTheScriptFromStandardInput) {
    TempDir dir;
    write_file(dir.path / "EXAMPLE.TXT", k_worked_example);
    Ran redirected =
        run_redirected({TARNVEL_BINARY, "--preview", "-"}, dir.path, dir.path / "EXAMPLE.TXT");
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, k_worked_example_table);
    // In a pipe --all changes nothing for this script: the table is the same with and without it.
    Ran piped = run_redirected({TARNVEL_BINARY, "--preview", "-", "--all"}, dir.path, "",
                               &k_worked_example);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, k_worked_example_table);

    const std::string bad = k_worked_example.substr(0, 52);
    Ran malformed = run_redirected({TARNVEL_BINARY, "--preview", "-"}, dir.path, "", &bad);
    EXPECT_EQ(malformed.status, 65);
    EXPECT_EQ(malformed.err, "tarnvel: -:3: no green component\n");
}

// Bytes 0, 1, 2, ... of the given length: a full palette file at 48.
std::string counting_bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// One palette file and what the terminal should show for it. Colour 3 is the one examined because
// its bytes are 9 to 11, and the short file of 10 bytes ends after the first of them.
struct PaletteFile {
    const char* name;
    std::string bytes;
    std::string header;    // on the terminal
    std::string colour_3;  // its line of values
    Rgb swatch_3;          // in 24-bit colour
};

// In the short file byte 9 gives colour 3 its red, 9 * 255 / 63 = 36.4 and so 36, while green and
// blue lie past the end and count as 0. In the full file 10 gives 40 and 11 gives 45. PalettePipe
// takes its tables by the same index, so a file added or moved here needs its table there too.
const std::vector<PaletteFile> k_palette_files{
    {"full",
     counting_bytes(48),
     "P.PAL: 48-byte palette file, 16 colours, shown in 24-bit colour",
     "     3     9  10  11    36  40  45",
     {36, 40, 45}},
    {"short",
     counting_bytes(10),
     "P.PAL: 48-byte palette file, 10 bytes, the rest 0, shown in 24-bit colour",
     "     3     9   0   0    36   0   0",
     {36, 0, 0}},
    {"empty",
     "",
     "P.PAL: 48-byte palette file, empty: all 0, shown in 24-bit colour",
     "     3     0   0   0     0   0   0",
     {0, 0, 0}},
};

TEST(PaletteTerminal, SwatchesWithTheirNumbersAndValuesForAFullAShortAndAnEmptyFile) {
    for (const PaletteFile& file : k_palette_files) {
        TempDir dir;
        write_file(dir.path / "P.PAL", file.bytes);
        PtyRun run =
            run_on_pty({"P.PAL"}, dir.path, "truecolor", {}, {TARNVEL_BINARY, "--palette"});
        ASSERT_EQ(run.status, 0) << file.name << ": " << run.bytes;
        Screen screen(run.bytes);
        EXPECT_EQ(screen.text(0), file.header) << file.name;
        EXPECT_EQ(screen.text(1),
                  "  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15");
        EXPECT_EQ(screen.text(3), "colour   0-63 values   8-bit values");
        // The list of values starts on row 4, so colour 3 is on row 7 and colour 15 on row 19,
        // which puts the cursor on row 20.
        EXPECT_EQ(screen.text(7), file.colour_3) << file.name;
        // The palette's swatches have no step or mark before them: colour c starts at column 4 *
        // c, so colour 3 covers 12 to 14 and its gap is column 15.
        for (int column : {12, 13, 14}) {
            VTermColor bg = screen.cell(2, column).bg;
            ASSERT_TRUE(VTERM_COLOR_IS_RGB(&bg)) << file.name;
            EXPECT_EQ(bg.rgb.red, file.swatch_3.red) << file.name;
            EXPECT_EQ(bg.rgb.green, file.swatch_3.green) << file.name;
            EXPECT_EQ(bg.rgb.blue, file.swatch_3.blue) << file.name;
        }
        VTermColor gap = screen.cell(2, 15).bg;
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&gap)) << file.name;
        EXPECT_EQ(screen.cursor().row, 20) << file.name;
        EXPECT_EQ(screen.cursor().col, 0) << file.name;
        EXPECT_TRUE(screen.pen_is_default()) << file.name;
        EXPECT_TRUE(only_colour_sequences(run.bytes)) << file.name;
        EXPECT_TRUE(same_modes(run.before, run.after)) << file.name;
    }
}

TEST(PaletteTerminal, WithoutDirectColourSwatchesTakeTheNearestOf256) {
    TempDir dir;
    write_file(dir.path / "P.PAL", counting_bytes(10));
    PtyRun run = run_on_pty({"P.PAL"}, dir.path, nullptr, {}, {TARNVEL_BINARY, "--palette"});
    ASSERT_EQ(run.status, 0);
    Screen screen(run.bytes);
    EXPECT_EQ(screen.text(0),
              "P.PAL: 48-byte palette file, 10 bytes, the rest 0, shown as 256-colour swatches");
    VTermColor bg = screen.cell(2, 12).bg;  // colour 3: (36, 0, 0), nearest the darkest grey
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&bg));
    // Index 232 is the grey (8, 8, 8), at a squared distance of 28² + 8² + 8² = 912 from (36, 0,
    // 0). The next grey, (18, 18, 18), is at 972 and black at 1296, while the cube's darkest red
    // (95, 0, 0) is at 3481.
    EXPECT_EQ(bg.indexed.idx, 232);
}

TEST(PalettePipe, ATableForAFullAShortAndAnEmptyFileFromAFileOrStandardInput) {
    // In the order of k_palette_files: full, short, empty. The full file goes from 0 to 47, so the
    // mark column stays empty in all three.
    const std::vector<std::string> tables{
        "colour\tmark\tvalue\t8-bit\n0\t\t0,1,2\t0,4,8\n1\t\t3,4,5\t12,16,20\n"
        "2\t\t6,7,8\t24,28,32\n3\t\t9,10,11\t36,40,45\n4\t\t12,13,14\t49,53,57\n"
        "5\t\t15,16,17\t61,65,69\n6\t\t18,19,20\t73,77,81\n7\t\t21,22,23\t85,89,93\n"
        "8\t\t24,25,26\t97,101,105\n9\t\t27,28,29\t109,113,117\n"
        "10\t\t30,31,32\t121,125,130\n11\t\t33,34,35\t134,138,142\n"
        "12\t\t36,37,38\t146,150,154\n13\t\t39,40,41\t158,162,166\n"
        "14\t\t42,43,44\t170,174,178\n15\t\t45,46,47\t182,186,190\n",
        "colour\tmark\tvalue\t8-bit\n0\t\t0,1,2\t0,4,8\n1\t\t3,4,5\t12,16,20\n"
        "2\t\t6,7,8\t24,28,32\n3\t\t9,0,0\t36,0,0\n4\t\t0,0,0\t0,0,0\n5\t\t0,0,0\t0,0,0\n"
        "6\t\t0,0,0\t0,0,0\n7\t\t0,0,0\t0,0,0\n8\t\t0,0,0\t0,0,0\n9\t\t0,0,0\t0,0,0\n"
        "10\t\t0,0,0\t0,0,0\n11\t\t0,0,0\t0,0,0\n12\t\t0,0,0\t0,0,0\n13\t\t0,0,0\t0,0,0\n"
        "14\t\t0,0,0\t0,0,0\n15\t\t0,0,0\t0,0,0\n",
        "colour\tmark\tvalue\t8-bit\n0\t\t0,0,0\t0,0,0\n1\t\t0,0,0\t0,0,0\n2\t\t0,0,0\t0,0,0\n"
        "3\t\t0,0,0\t0,0,0\n4\t\t0,0,0\t0,0,0\n5\t\t0,0,0\t0,0,0\n6\t\t0,0,0\t0,0,0\n"
        "7\t\t0,0,0\t0,0,0\n8\t\t0,0,0\t0,0,0\n9\t\t0,0,0\t0,0,0\n10\t\t0,0,0\t0,0,0\n"
        "11\t\t0,0,0\t0,0,0\n12\t\t0,0,0\t0,0,0\n13\t\t0,0,0\t0,0,0\n14\t\t0,0,0\t0,0,0\n"
        "15\t\t0,0,0\t0,0,0\n",
    };
    for (std::size_t i = 0; i < k_palette_files.size(); ++i) {
        const PaletteFile& file = k_palette_files[i];
        TempDir dir;
        write_file(dir.path / "P.PAL", file.bytes);
        Ran named = run_redirected({TARNVEL_BINARY, "--palette", "P.PAL"}, dir.path, "/dev/null");
        EXPECT_EQ(named.status, 0) << file.name;
        EXPECT_EQ(named.err, "") << file.name;
        EXPECT_EQ(named.out, tables[i]) << file.name;
        // The same bytes through standard input must give the same table. For the empty file the
        // pipe is closed without a single write.
        Ran piped = run_redirected({TARNVEL_BINARY, "--palette", "-"}, dir.path, "", &file.bytes);
        EXPECT_EQ(piped.status, 0) << file.name;
        EXPECT_EQ(piped.out, tables[i]) << file.name;
    }
}

// Every mode that reads a named file ends at one it cannot read with the
// dialogue's error number and line, and creates nothing; the player reads
// it once it has a terminal.
TEST(FileReadingModes, AFileThatCannotBeReadHasTheDialoguesErrorNumber) {
    TempDir dir;
    fs::create_directory(dir.path / "SUB");
    // `rest` goes after the file's name; --export gets an output name there, so that the
    // unreadable input is what ends the run.
    struct Mode {
        std::string option;
        std::vector<std::string> rest;
        bool on_terminal;
    };
    const Mode modes[] = {
        {"--preview", {}, false},
        {"--palette", {}, false},
        {"--export", {"--out", "OUT.GIF"}, false},
        {"--play", {}, true},
    };
    struct Case {
        std::string file;
        int status;
        std::string line;
    };
    // The exit status is the error number itself. SUB is a directory: the name exists but can't be
    // read as a file, which must be told apart from a name that isn't there.
    const Case cases[] = {{"NOPE.TXT", 53, "tarnvel: NOPE.TXT: File not found"},
                          {"SUB", 75, "tarnvel: SUB: Path/File access error"}};
    for (const Mode& mode : modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(mode.option + " " + c.file);
            std::vector<std::string> args{TARNVEL_BINARY, mode.option, c.file};
            args.insert(args.end(), mode.rest.begin(), mode.rest.end());
            if (mode.on_terminal) {
                // The whole command line goes in as `program`, so the list of further arguments is
                // empty.
                const PtyRun run = run_on_pty({}, dir.path, nullptr, {}, args);
                EXPECT_EQ(run.status, c.status);
                // A terminal carries output and errors in one stream, so the line is searched for
                // here, while the redirected runs can compare the errors exactly and require empty
                // output.
                EXPECT_NE(run.bytes.find(c.line + "\r\n"), std::string::npos) << run.bytes;
            } else {
                const Ran run = run_redirected(args, dir.path, "/dev/null");
                EXPECT_EQ(run.status, c.status);
                EXPECT_EQ(run.err, c.line + "\n");
                EXPECT_EQ(run.out, "");
            }
            // SUB is the one entry made by the test, and directory_iterator leaves out . and ..,
            // so a count of 1 means that --export left no OUT.GIF behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
                << "nothing is created";
        }
    }
}

}  // namespace
