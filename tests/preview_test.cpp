/*
 * Feeds generated fade scripts, good and broken, to the script reader and to whole runs of the
 * preview mode, then compares blocks, fault messages, exit statuses and output with fixed
 * expectations. The text helpers build a script and change it by line number, so the expected
 * numbers in the tests depend on the layout they produce. Preview runs use an in-memory FakeIo,
 * set up as a terminal of a given size or left as piped output, which records output, errors and
 * the number of writes. Further tests check the colour and row choices by themselves, and the line
 * reader on real temporary files, a redirected standard input and a pipe.
 */
#include "modes/preview.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fake_mode_io.h"
#include "mode_runs.h"
#include "platform/colour_sequences.h"
#include "platform/line_file.h"

namespace {

// The 16 colour lines of one block: colour c gets (c, value, 63 - c).
std::string colour_lines(int value, std::string_view eol = "\r\n") {
    // Red and blue follow the colour number and green carries the value, so a component that lands
    // in the wrong colour or the wrong step shows up. With value 1, colour 2 becomes "set color 2
    // 2 1 61".
    std::string text;
    for (int c = 0; c < 16; ++c)
        text += "set color " + std::to_string(c) + " " + std::to_string(c) + " " +
                std::to_string(value) + " " + std::to_string(63 - c) + std::string(eol);
    return text;
}

// A well-formed script of n steps; step j has the value j % 64.
std::string script(int steps, std::string_view wait = "10", std::string_view eol = "\r\n") {
    std::string text;
    for (int j = 1; j <= steps; ++j)
        text += colour_lines(j % 64, eol) + "wait " + std::string(wait) + std::string(eol);
    return text + colour_lines(63, eol);
}

// The worked example: two steps of wait "10", as the program writes it.
std::string worked_example(std::string_view eol) {
    // Colours left empty or past the end of the list are written as "0 0 0", so the caller fills
    // in just the entries that matter.
    auto block = [&](std::vector<std::string> colours) {
        std::string text;
        for (int c = 0; c < 16; ++c) {
            std::string rgb =
                c < static_cast<int>(colours.size()) && !colours[c].empty() ? colours[c] : "0 0 0";
            text += "set color " + std::to_string(c) + " " + rgb + std::string(eol);
        }
        return text;
    };
    // The second step and the final block both use target: the last step has already arrived at
    // the colours that the final block repeats.
    std::vector<std::string> step_1(16), target(16);
    step_1[1] = "2 2 2", step_1[2] = "32 0 2", step_1[15] = "62 32 32";
    target[1] = "2 2 0", target[2] = "63 0 5", target[15] = "62 0 1";
    std::string wait = "wait 10" + std::string(eol);
    return block(step_1) + wait + block(target) + wait + block(target);
}

// Cuts at the line feed alone, so the carriage return of a CR LF script stays on the line and the
// reader has to deal with it. A line feed at the very end adds no empty line, and an empty text
// gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a further line feed, find gives npos and min turns it into the end of the text,
        // so an unfinished last line is kept. The next start is then past the end and the loop
        // stops.
        std::size_t stop = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return lines;
}

// What one pass over a script left behind. Blocks handed on before a fault stay in the list, so a
// faulty script can still have some.
struct ReadOutcome {
    bool good;
    fade::ScriptFault fault;
    std::vector<fade::ScriptBlock> blocks;
};

// Plays the part of the reader's caller: it stops at the first refused line but still calls
// finish, because some faults, such as an empty file or a missing final block, show only at the
// end of the input.
ReadOutcome read(const std::string& text) {
    ReadOutcome outcome{true, {}, {}};
    // The callback keeps a copy of the block, so the tests can look at it after the reader is
    // gone.
    fade::ScriptReader reader([&](const fade::ScriptBlock& block) {
        outcome.blocks.push_back(block);
        return std::string();
    });
    for (const std::string& line : split_lines(text)) {
        if (!reader.take_line(line)) break;
    }
    outcome.good = reader.finish();
    outcome.fault = reader.fault();
    return outcome;
}

// Replaces the n-th line (from 1) of a text.
std::string with_line(const std::string& text, int n, const std::string& line) {
    // The line numbers are those that faults report. The text is joined again with bare line
    // feeds: other lines keep a carriage return they had, while the new line has one only if the
    // caller wrote it. The number must be from 1 to the line count, since the index is not
    // checked.
    std::vector<std::string> lines = split_lines(text);
    lines[static_cast<std::size_t>(n - 1)] = line;
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::string without_line(const std::string& text, int n) {
    std::vector<std::string> lines = split_lines(text);
    lines.erase(lines.begin() + (n - 1));
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The steps count the blocks that end in a wait line; the final block is not among them.
struct GoodCase {
    const char* name;
    std::string text;
    std::int64_t steps;
};

TEST(ScriptReader, TakesWellFormedScripts) {
    const std::vector<GoodCase> cases{
        {"worked example with CR LF", worked_example("\r\n"), 2},
        {"worked example with LF", worked_example("\n"), 2},
        {"one step", script(1), 1},
        {"final block alone, from a negative step count", colour_lines(0), 0},
        {"empty wait text", script(3, ""), 3},
        {"wait line cut by an editor that trims blanks", with_line(script(1, ""), 17, "wait"), 1},
        {"last line without line end", script(2).substr(0, script(2).size() - 2), 2},
        {"components outside 0-63 are the player's business",
         with_line(script(1), 3, "set color 2 255 -1 64"), 1},
        {"the longest wait text", script(1, std::string(32767, 'x')), 1},
        {"mixed line ends", with_line(script(1, "10", "\n"), 3, "set color 2 2 1 61\r"), 1},
    };
    for (const GoodCase& c : cases) {
        ReadOutcome outcome = read(c.text);
        EXPECT_TRUE(outcome.good) << c.name << ": " << outcome.fault.line << ": "
                                  << outcome.fault.what;
        // One block more than the steps, for the final block. This has to be an ASSERT, because
        // back() on an empty list is undefined.
        ASSERT_EQ(outcome.blocks.size(), static_cast<std::size_t>(c.steps + 1)) << c.name;
        // Step numbers start at 1, and 0 marks the final block.
        EXPECT_EQ(outcome.blocks.back().step, 0) << c.name;
    }
}

TEST(ScriptReader, HandsOnEachBlockWithItsColoursAndWaitText) {
    // Both line ends must give the same blocks. With CR LF the wait line reaches the reader as
    // "wait 10\r", so the comparison with "10" also shows that the carriage return is dropped.
    for (std::string_view eol : {"\r\n", "\n"}) {
        ReadOutcome outcome = read(worked_example(eol));
        ASSERT_EQ(outcome.blocks.size(), 3u);
        const fade::ScriptBlock& first = outcome.blocks[0];
        EXPECT_EQ(first.step, 1);
        EXPECT_EQ(first.wait_text, "10");
        // The index picks the component: 0 is red, 1 green and 2 blue. Step 1 sets colour 2 to "32
        // 0 2".
        EXPECT_EQ(first.palette.colour(2)[0], 32);
        EXPECT_EQ(first.palette.colour(2)[2], 2);
        EXPECT_EQ(first.palette.colour(15)[1], 32);
        EXPECT_EQ(outcome.blocks[1].step, 2);
        EXPECT_EQ(outcome.blocks[2].step, 0);
        EXPECT_EQ(outcome.blocks[2].wait_text, "");
        EXPECT_EQ(outcome.blocks[2].palette.colour(15)[0], 62);
        EXPECT_EQ(outcome.blocks[2].palette.colour(15)[2], 1);
    }
}

// However a number is spelt, the colour it sets is its value.
TEST(ScriptReader, ReadsEverySpellingOfANumberAsItsValue) {
    struct Case {
        const char* line;
        std::array<std::int16_t, 3> colour;
    };
    // Covers both ends of the 16-bit range, a negative zero, and leading zeros on the colour
    // number as well as on components. A run of zeros longer than any 16-bit number must not count
    // as out of range.
    const std::vector<Case> cases{
        {"set color 3 -32768 32767 -0", {-32768, 32767, 0}},
        {"set color 3 007 0000000000063 00000", {7, 63, 0}},
        {"set color 03 1 22 333", {1, 22, 333}},
        {"set color 3 -00001 99 -7", {-1, 99, -7}},
    };
    for (const Case& c : cases) {
        ReadOutcome outcome = read(with_line(script(1), 4, c.line));
        ASSERT_TRUE(outcome.good) << c.line << ": " << outcome.fault.what;
        const auto colour = outcome.blocks[0].palette.colour(3);
        EXPECT_EQ((std::array<std::int16_t, 3>{colour[0], colour[1], colour[2]}), c.colour)
            << c.line;
    }
}

// The line is counted from 1, with 0 for a file that has no line to blame. The message is compared
// in full, so a change of wording in the reader has to be made here too.
struct FaultCase {
    const char* name;
    std::string text;
    std::int64_t line;
    std::string what;
};

TEST(ScriptReader, NamesTheLineAndTheFault) {
    const std::string one = script(1);  // lines 1-16 colours, 17 wait, 18-33 final
    const std::vector<FaultCase> cases{
        {"unknown line", with_line(one, 5, "set colour 4 1 2 3"), 5,
         "unknown line \"set colour 4 1 2 3\", expected \"set color\" or \"wait\""},
        {"empty line", with_line(one, 17, ""), 17,
         "unknown line \"\", expected \"set color\" or \"wait\""},
        {"control bytes are shown escaped", with_line(one, 2, "\x1b[2J"), 2,
         "unknown line \"\\x1b[2J\", expected \"set color\" or \"wait\""},
        {"colour number above 15", with_line(one, 16, "set color 16 1 2 3"), 16,
         "colour number 16 is outside 0-15"},
        {"negative colour number", with_line(one, 1, "set color -1 1 2 3"), 1,
         "colour number -1 is outside 0-15"},
        {"no colour number", with_line(one, 1, "set color"), 1, "no colour number"},
        {"missing green", with_line(one, 3, "set color 2 5"), 3, "no green component"},
        {"missing blue", with_line(one, 3, "set color 2 5 6"), 3, "no blue component"},
        {"missing blue after a blank", with_line(one, 3, "set color 2 5 6 "), 3,
         "no blue component"},
        {"not a number", with_line(one, 4, "set color 3 1 2.5 3"), 4,
         "green component \"2.5\" is not a whole number"},
        {"outside 16 bits", with_line(one, 4, "set color 3 1 2 40000"), 4,
         "blue component 40000 is outside -32768 to 32767"},
        {"just past 16 bits", with_line(one, 4, "set color 3 32768 2 3"), 4,
         "red component 32768 is outside -32768 to 32767"},
        {"just below 16 bits", with_line(one, 4, "set color 3 1 -32769 3"), 4,
         "green component -32769 is outside -32768 to 32767"},
        {"a minus alone", with_line(one, 4, "set color 3 - 2 3"), 4,
         "red component \"-\" is not a whole number"},
        {"a plus sign", with_line(one, 4, "set color 3 +1 2 3"), 4,
         "red component \"+1\" is not a whole number"},
        {"a tab after the blue", with_line(one, 4, "set color 3 1 2 3\t"), 4,
         "blue component \"3\\x09\" is not a whole number"},
        {"two blanks", with_line(one, 4, "set color 3  1 2 3"), 4,
         "two blanks before the red component"},
        {"text after the blue", with_line(one, 4, "set color 3 1 2 3 4"), 4,
         "text after the blue component: \" 4\""},
        {"a colour line left out", without_line(one, 8), 8, "colour 8 where colour 7 comes next"},
        {"step block short of a line", without_line(one, 16), 16,
         "step block 1 has 15 colour lines, not 16"},
        {"a wait line with no colours before it", "wait 10\n" + one, 1,
         "step block 1 has 0 colour lines, not 16"},
        {"a 17th colour line", with_line(one, 17, "set color 0 1 2 3"), 17,
         "a 17th colour line: a block has one line for each colour 0-15"},
        {"final block short", without_line(one, 33), 32,
         "the final block has 15 colour lines, not 16"},
        {"no final block", colour_lines(0) + "wait 10\r\n", 17,
         "the script ends after a wait line: the final block of 16 colour lines is missing"},
        {"empty file", "", 0, "the file is empty"},
        {"a line longer than any script line", script(1, std::string(32768, 'x')), 17,
         "a line longer than 32772 characters"},
    };
    for (const FaultCase& c : cases) {
        // A fresh reader for each case, since a fault stays with the reader that found it.
        ReadOutcome outcome = read(c.text);
        EXPECT_FALSE(outcome.good) << c.name;
        EXPECT_EQ(outcome.fault.line, c.line) << c.name;
        EXPECT_EQ(outcome.fault.what, c.what) << c.name;
    }
}

TEST(ScriptReader, TakesNoLineAfterAFault) {
    fade::ScriptReader reader([](const fade::ScriptBlock&) { return std::string(); });
    EXPECT_FALSE(reader.take_line("bogus"));
    // These 33 lines form a good script, yet all are refused, and the reported line stays at the
    // first fault.
    for (const std::string& line : split_lines(script(1))) EXPECT_FALSE(reader.take_line(line));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.fault().line, 1);
}

// Indices 16 to 231 are a cube with levels 0, 95, 135, 175, 215 and 255, at 16 + 36r + 6g + b; 232
// to 255 are greys from 8 to 238 in steps of 10. So (95, 135, 175) is 16 + 36 + 12 + 3 = 67. For
// (85, 85, 85) the grey 88 is nearer than the cube's 95, giving 240. In (47, 48, 255) the 47 goes
// down to 0 and the 48 up to 95, giving 27.
TEST(Colours, WithoutDirectColourTheNearestOfCubeAndGreyRampIsTaken) {
    struct Case {
        std::uint8_t r, g, b;
        int index;
    };
    for (Case c : {Case{0, 0, 0, 16}, Case{255, 255, 255, 231}, Case{255, 0, 0, 196},
                   Case{95, 135, 175, 67}, Case{128, 128, 128, 244}, Case{8, 8, 8, 232},
                   Case{238, 238, 238, 255}, Case{85, 85, 85, 240}, Case{255, 93, 166, 205},
                   Case{93, 85, 166, 61}, Case{47, 48, 255, 27}}) {
        // The casts make a failure print numbers; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(platform::nearest_256_colour({c.r, c.g, c.b}), c.index)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// For rows no more than steps, the first row must be step 1, the last row the last step, and the
// gaps between rows may differ by one at most. With 19 rows for 100 steps, 99 is spread over 18
// gaps of 5 or 6.
TEST(RowChoice, StepsAreEvenlySpacedWithTheFirstAndTheLast) {
    struct Case {
        std::int64_t rows, steps;
    };
    for (Case c :
         {Case{19, 100}, Case{19, 32767}, Case{2, 5}, Case{5, 5}, Case{1, 1}, Case{7, 8}}) {
        std::vector<std::int64_t> shown;
        for (std::int64_t i = 0; i < c.rows; ++i)
            shown.push_back(fade::shown_step(i, c.rows, c.steps));
        EXPECT_EQ(shown.front(), 1);
        EXPECT_EQ(shown.back(), c.steps);
        std::vector<std::int64_t> gaps;
        for (std::size_t i = 1; i < shown.size(); ++i) gaps.push_back(shown[i] - shown[i - 1]);
        // A single row has no gaps, and the iterators found in an empty range must not be
        // dereferenced.
        if (gaps.empty()) continue;
        auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
        // A gap of at least 1 means that no step is shown twice.
        EXPECT_GE(*least, 1) << c.rows << " of " << c.steps;
        EXPECT_LE(*most - *least, 1) << c.rows << " of " << c.steps;
    }
}

using FakeIo = testing_support::FakeModeIo;

// The facts are, in order, whether output is a terminal, its columns, its rows and whether it
// takes 24-bit colour. Tests of piped output build a FakeIo from the text alone.
FakeIo terminal_io(std::string text, int columns = 80, int rows = 24, bool direct = true) {
    FakeIo io(std::move(text));
    io.facts = {true, columns, rows, direct};
    return io;
}

// The output with its colour sequences taken out, line by line.
std::vector<std::string> visible_lines(const std::string& output) {
    std::string plain;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\x1b') {
            // Jumps to the 'm' that ends a colour sequence, and the loop's own increment steps
            // past it. This suits output whose escapes are all colour sequences.
            i = output.find('m', i);
            continue;
        }
        plain += output[i];
    }
    return split_lines(plain);
}

// Counts the bytes that do not continue a UTF-8 character, that is, those not of the form
// 10xxxxxx. An ellipsis is three bytes but one cell, so the byte length would make a cut line look
// too wide.
std::size_t cell_count(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(Preview, EveryLineFitsTheTerminalAndTheRowsFitItsHeight) {
    struct Case {
        int columns, rows, steps;
        std::size_t lines;  // lines drawn
    };
    // Three steps need 7 lines: title, heading, three rows, the final row and the legend. A fade
    // of 100 steps fills the height less one line, however many lines a narrow title wraps into.
    // At 4 rows the result is 6 lines, more than the height, because title, heading, first step,
    // last step, final row and legend are all still drawn.
    for (Case c : {Case{80, 24, 3, 7}, Case{80, 24, 100, 23}, Case{120, 50, 100, 49},
                   Case{60, 24, 100, 23}, Case{45, 24, 100, 23}, Case{40, 24, 100, 23},
                   Case{30, 24, 100, 23}, Case{20, 16, 100, 15}, Case{80, 4, 100, 6}}) {
        FakeIo io = terminal_io(script(c.steps, "WAIT 10"), c.columns, c.rows);
        ASSERT_EQ(testing_support::run_preview({"fade.txt"}, io), 0);
        std::vector<std::string> lines = visible_lines(io.output);
        EXPECT_EQ(lines.size(), c.lines) << c.columns << "x" << c.rows;
        for (const std::string& line : lines)
            EXPECT_LE(cell_count(line), static_cast<std::size_t>(c.columns))
                << c.columns << "x" << c.rows << ": " << line;
        EXPECT_EQ(io.writes, 1) << "a bounded preview is one write";
    }
}

// Of 24 rows, 23 are used; title, heading, final row and legend take 4, which leaves 19 for steps.
// They fill lines[2] to lines[20], from step 1 to step 100, with 7 as the second.
TEST(Preview, LongFadeShowsEvenlySpacedStepsAndSaysSo) {
    FakeIo io = terminal_io(script(100));
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, io), 0);
    std::vector<std::string> lines = visible_lines(io.output);
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "fade.txt: 19 rows stand for 100 steps (--all shows each), 24-bit colour");
    EXPECT_EQ(lines[1].substr(0, 10), " step     ");
    EXPECT_EQ(lines[2].substr(0, 5), "    1");
    EXPECT_EQ(lines[3].substr(0, 5), "    7");
    EXPECT_EQ(lines[20].substr(0, 5), "  100");
    EXPECT_EQ(lines[21].substr(0, 5), "final");
    EXPECT_EQ(lines[22], "final: colours after the last wait line");
}

TEST(Preview, AllShowsEveryStepInEitherOrder) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--all", "fade.txt"},
                                          std::vector<std::string>{"fade.txt", "--all"}}) {
        FakeIo io = terminal_io(script(100));
        ASSERT_EQ(testing_support::run_preview(args, io), 0);
        std::vector<std::string> lines = visible_lines(io.output);
        // With --all the 24 rows of the terminal set no limit: title, heading, 100 steps, final
        // row and legend make 104 lines.
        ASSERT_EQ(lines.size(), 104u);
        EXPECT_EQ(lines[0], "fade.txt: 100 steps and the final block, 24-bit colour");
        // Step j is at index j + 1, after the title and the heading.
        for (int j = 1; j <= 100; ++j) EXPECT_EQ(std::stoi(lines[1 + j].substr(0, 5)), j);
    }
}

TEST(Preview, RowsAreSwatchesOfBackgroundColourEndingInAReset) {
    std::string text = with_line(script(1, "10"), 3, "set color 2 64 31 0");
    FakeIo direct = terminal_io(text);
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, direct), 0);
    // The raw lines are needed here, since the colour sequences themselves are compared.
    // Components are scaled by 255/63 and rounded: 1 gives 4, 62 gives 251 and 31 gives 125.
    std::vector<std::string> rows = split_lines(direct.output);
    // Colour 0 of step 1 is (0, 1, 63); colour 2 is clamped to (255, 125, 0).
    EXPECT_TRUE(
        rows[2].starts_with("    1 ! \x1b[48;2;0;4;255m   \x1b[0m \x1b[48;2;4;4;251m   \x1b[0m "
                            "\x1b[48;2;255;125;0m   "))
        << rows[2];
    EXPECT_TRUE(rows[2].ends_with("\x1b[0m 10"));
    EXPECT_TRUE(rows[3].starts_with("final   \x1b[48;2;0;255;255m"));
    // The final block has no wait text, so its row ends with the reset and no blank after it.
    EXPECT_TRUE(rows[3].ends_with("\x1b[48;2;61;255;194m   \x1b[0m"));
    EXPECT_EQ(rows[4],
              "! component outside 0-63 (clamped)  final: colours after the last wait line");

    // The same script on a terminal without 24-bit colour: the components are scaled first and
    // then matched, so (255, 125, 0) takes cube levels 255, 135 and 0, index 16 + 180 + 12 = 208.
    FakeIo indexed = terminal_io(text, 80, 24, false);
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, indexed), 0);
    EXPECT_EQ(split_lines(indexed.output)[0], "fade.txt: 1 step and the final block, 256 colours");
    EXPECT_TRUE(split_lines(indexed.output)[2].starts_with(
        "    1 ! \x1b[48;5;21m   \x1b[0m \x1b[48;5;21m   \x1b[0m \x1b[48;5;208m   "));
}

TEST(Preview, WaitTextShowsAsPcCharactersAndNeverAsControlBytes) {
    // The wait text holds an escape sequence, a byte above ASCII and a control byte. Read as code
    // page 437 they become an arrow, an accented e and a face, written in UTF-8, so the script
    // cannot recolour the terminal.
    FakeIo io = terminal_io(script(1, "\x1b[31m\x82t\x01"));
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, io), 0);
    std::string row = split_lines(io.output)[2];
    EXPECT_TRUE(row.ends_with("\x1b[0m \u2190[31m\u00e9t\u263a")) << row;
}

TEST(Preview, NarrowTerminalCutsTheWaitTextThenTheColoursAndSaysSo) {
    FakeIo cut = terminal_io(script(2, "WAIT 10"), 60);
    ASSERT_EQ(testing_support::run_preview({"f"}, cut), 0);
    // The label and all 16 colours fill the first 55 cells, leaving 5 of the 60: a blank, three
    // letters and the ellipsis. Everything before the cut is ASCII, so the byte offset is also the
    // column.
    EXPECT_EQ(visible_lines(cut.output)[2].substr(55), " WAI\u2026");

    // At 30 columns the wait text goes altogether and the colours are cut as well: 8 cells of
    // label and 2 for each of 11 colours make exactly 30. The heading then numbers every second
    // colour, and the title, which has to tell what was left out, wraps over four lines.
    FakeIo fewer = terminal_io(script(2, "WAIT 10"), 30);
    ASSERT_EQ(testing_support::run_preview({"f"}, fewer), 0);
    std::vector<std::string> lines = visible_lines(fewer.output);
    EXPECT_EQ(lines[0], "f: 2 steps and the final");
    EXPECT_EQ(lines[1], "block, 24-bit colour; colours");
    EXPECT_EQ(lines[2], "0-10 fit the width; no room");
    EXPECT_EQ(lines[3], "for the wait text");
    EXPECT_EQ(lines[4], " step    0   2   4   6   8  10");
}

// Without a terminal there is no title, legend or row limit: a heading, a row for each step and
// the final row. Colours are the scaled and clamped values as "r,g,b", and the mark column says
// "clamped" or stays empty.
TEST(Preview, PipedOutputIsATableOfEveryStep) {
    std::string text = with_line(script(2, "a\tb"), 3, "set color 2 64 31 0");
    FakeIo io(text);
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, io), 0);
    std::vector<std::string> lines = split_lines(io.output);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "step\tmark\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\twait");
    EXPECT_TRUE(lines[1].starts_with("1\tclamped\t0,4,255\t4,4,251\t255,125,0\t12,4,243\t"));
    // The wait text is written as it stands, even with a tab in it. As the last column it cannot
    // shift the others.
    EXPECT_TRUE(lines[1].ends_with("\t61,4,194\ta\tb"));
    EXPECT_EQ(lines[2].substr(0, 10), "2\t\t0,8,255");
    EXPECT_EQ(lines[3].substr(0, 16), "final\t\t0,255,255");
    // The final row keeps its empty wait column, so it ends in a tab.
    EXPECT_EQ(lines[3].back(), '\t');
    EXPECT_EQ(io.output.find('\x1b'), std::string::npos);
}

// Heading, 2000 steps and the final row make 2002 lines. Unlike the bounded preview on a terminal,
// output of this length must be written in more than one part.
TEST(Preview, LongPipedOutputGoesOutInBatches) {
    FakeIo io(script(2000));
    ASSERT_EQ(testing_support::run_preview({"fade.txt"}, io), 0);
    EXPECT_EQ(split_lines(io.output).size(), 2002u);
    EXPECT_GT(io.writes, 1);
}

struct EndCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string errors;
};

TEST(Preview, WrongArgumentsAreAUsageError) {
    // An option does not count as a file name, so --all alone gives the same error as no
    // arguments. All of these end with status 2 before anything is drawn.
    const std::vector<EndCase> cases{
        {"no file",
         {},
         2,
         "tarnvel: --preview needs a file name (usage: tarnvel --preview FILE [--all])\n"},
        {"only --all",
         {"--all"},
         2,
         "tarnvel: --preview needs a file name (usage: tarnvel --preview FILE [--all])\n"},
        {"two files",
         {"a", "b"},
         2,
         "tarnvel: unknown argument \"b\" (usage: tarnvel --preview FILE [--all])\n"},
        {"unknown option",
         {"a", "--every"},
         2,
         "tarnvel: unknown option \"--every\" (usage: tarnvel --preview FILE [--all])\n"},
    };
    for (const EndCase& c : cases) {
        FakeIo io = terminal_io(script(1));
        EXPECT_EQ(testing_support::run_preview(c.args, io), c.status) << c.name;
        EXPECT_EQ(io.errors, c.errors) << c.name;
        EXPECT_EQ(io.output, "") << c.name;
    }
}

// The script is read twice, and a fault in either pass must leave the output empty. The statuses
// tell the causes apart: 65 for a bad or changed script, 53 for a file not found and 57 for a read
// error.
TEST(Preview, FaultsAreReportedAndNothingIsDrawn) {
    struct Case {
        const char* name;
        FakeIo io;
        int status;
        std::string errors;
    };
    std::string good = script(30);
    // script(30) has 30 * 17 + 16 = 526 lines, so the extra wait line is 527. The fault is at the
    // very end, after all that could have been drawn.
    FakeIo malformed = terminal_io(good + "wait 10\n");
    FakeIo missing = terminal_io(good);
    missing.opens = false;
    FakeIo unreadable = terminal_io(good);
    unreadable.failing_line = 400;
    FakeIo changed = terminal_io(good);
    // The second pass gets this text instead. It is a well-formed script with one step fewer, so
    // the syntax check alone would not notice the change.
    changed.second_file = script(29);
    FakeIo changed_badly = terminal_io(good);
    changed_badly.second_file = with_line(good, 200, "set color 99 0 0 0");
    FakeIo piped_malformed(with_line(good, 500, "set color 5 1 2"));
    std::vector<Case> cases;
    cases.push_back(
        {"malformed at the end", malformed, 65,
         "tarnvel: f\\x1b.txt:527: the script ends after a wait line: the final block of "
         "16 colour lines is missing\n"});
    cases.push_back({"missing", missing, 53, "tarnvel: f\\x1b.txt: File not found\n"});
    cases.push_back({"unreadable", unreadable, 57, "tarnvel: f\\x1b.txt: Device I/O error\n"});
    cases.push_back({"changed between the passes", changed, 65,
                     "tarnvel: f\\x1b.txt: the file changed while it was read\n"});
    cases.push_back({"changed into a malformed script", changed_badly, 65,
                     "tarnvel: f\\x1b.txt:200: colour number 99 is outside 0-15\n"});
    cases.push_back({"piped and malformed", piped_malformed, 65,
                     "tarnvel: f\\x1b.txt:500: no blue component\n"});
    // Taken by reference and not const, because the run records its output and errors in the
    // case's own FakeIo.
    for (Case& c : cases) {
        // The file name holds an escape byte, which the messages must show as \x1b, just as they
        // do for script text.
        EXPECT_EQ(testing_support::run_preview({"f\x1b.txt"}, c.io), c.status) << c.name;
        EXPECT_EQ(c.io.errors, c.errors) << c.name;
        EXPECT_EQ(c.io.output, "") << c.name;
    }
}

// The script is good and the write fails, so the message names standard output instead of the
// file, with a status of its own.
TEST(Preview, RefusedOutputIsReported) {
    FakeIo io(script(3));
    io.refuse_output = true;
    EXPECT_EQ(testing_support::run_preview({"fade.txt"}, io), 74);
    EXPECT_EQ(io.errors, "tarnvel: standard output: No space left on device\n");
}

}  // namespace

namespace {

// What the preview writes for a small script with a clamped component and a
// wait text beyond ASCII, byte for byte: on a 24-bit terminal, a 256-colour
// one, and piped.
std::string pinned_script() {
    return with_line(script(2, "\x82go"), 19, "set color 1 70 -3 40");
}

// A row is a five-cell label, a blank, the mark or a blank, another blank, then three-blank
// swatches with a reset and a blank between them. Byte 82 of the wait text comes out as the two
// UTF-8 bytes c3 a9.
const std::string k_pinned_direct =
    "fade.txt: 2 steps and the final block, 24-bit colour\n"
    " step     0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15 wait\n"
    "    1   \x1b[48;2;0;4;255m   \x1b[0m \x1b[48;2;4;4;251m   \x1b[0m \x1b[48;2;8;4;247m   "
    "\x1b[0m \x1b[48;2;12;4;243m   \x1b[0m \x1b[48;2;16;4;239m   \x1b[0m \x1b[48;2;20;4;235m   "
    "\x1b[0m \x1b[48;2;24;4;231m   \x1b[0m \x1b[48;2;28;4;227m   \x1b[0m \x1b[48;2;32;4;223m   "
    "\x1b[0m \x1b[48;2;36;4;219m   \x1b[0m \x1b[48;2;40;4;215m   \x1b[0m \x1b[48;2;45;4;210m   "
    "\x1b[0m \x1b[48;2;49;4;206m   \x1b[0m \x1b[48;2;53;4;202m   \x1b[0m \x1b[48;2;57;4;198m   "
    "\x1b[0m \x1b[48;2;61;4;194m   \x1b[0m \xc3\xa9go\n"
    "    2 ! \x1b[48;2;0;8;255m   \x1b[0m \x1b[48;2;255;0;162m   \x1b[0m \x1b[48;2;8;8;247m   "
    "\x1b[0m \x1b[48;2;12;8;243m   \x1b[0m \x1b[48;2;16;8;239m   \x1b[0m \x1b[48;2;20;8;235m   "
    "\x1b[0m \x1b[48;2;24;8;231m   \x1b[0m \x1b[48;2;28;8;227m   \x1b[0m \x1b[48;2;32;8;223m   "
    "\x1b[0m \x1b[48;2;36;8;219m   \x1b[0m \x1b[48;2;40;8;215m   \x1b[0m \x1b[48;2;45;8;210m   "
    "\x1b[0m \x1b[48;2;49;8;206m   \x1b[0m \x1b[48;2;53;8;202m   \x1b[0m \x1b[48;2;57;8;198m   "
    "\x1b[0m \x1b[48;2;61;8;194m   \x1b[0m \xc3\xa9go\n"
    "final   \x1b[48;2;0;255;255m   \x1b[0m \x1b[48;2;4;255;251m   \x1b[0m \x1b[48;2;8;255;247m   "
    "\x1b[0m \x1b[48;2;12;255;243m   \x1b[0m \x1b[48;2;16;255;239m   \x1b[0m \x1b[48;2;20;255;235m "
    "  \x1b[0m \x1b[48;2;24;255;231m   \x1b[0m \x1b[48;2;28;255;227m   \x1b[0m "
    "\x1b[48;2;32;255;223m   \x1b[0m \x1b[48;2;36;255;219m   \x1b[0m \x1b[48;2;40;255;215m   "
    "\x1b[0m \x1b[48;2;45;255;210m   \x1b[0m \x1b[48;2;49;255;206m   \x1b[0m \x1b[48;2;53;255;202m "
    "  \x1b[0m \x1b[48;2;57;255;198m   \x1b[0m \x1b[48;2;61;255;194m   \x1b[0m\n"
    "! component outside 0-63 (clamped)  final: colours after the last wait line\n";

// Neighbouring colours can share an index here. Colour 5 of step 1 is (20, 4, 235); its blue lies
// halfway between the cube levels 215 and 255 and takes the lower, giving 20 where colour 4 still
// has 21. A change in how ties are settled would show in this text.
const std::string k_pinned_indexed =
    "fade.txt: 2 steps and the final block, 256 colours\n"
    " step     0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15 wait\n"
    "    1   \x1b[48;5;21m   \x1b[0m \x1b[48;5;21m   \x1b[0m \x1b[48;5;21m   \x1b[0m \x1b[48;5;21m "
    "  \x1b[0m \x1b[48;5;21m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   \x1b[0m "
    "\x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   "
    "\x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;56m   \x1b[0m \x1b[48;5;56m   \x1b[0m \x1b[48;5;56m "
    "  \x1b[0m \x1b[48;5;55m   \x1b[0m \xc3\xa9go\n"
    "    2 ! \x1b[48;5;21m   \x1b[0m \x1b[48;5;199m   \x1b[0m \x1b[48;5;21m   \x1b[0m "
    "\x1b[48;5;21m   \x1b[0m \x1b[48;5;21m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   "
    "\x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;20m "
    "  \x1b[0m \x1b[48;5;20m   \x1b[0m \x1b[48;5;56m   \x1b[0m \x1b[48;5;56m   \x1b[0m "
    "\x1b[48;5;56m   \x1b[0m \x1b[48;5;55m   \x1b[0m \xc3\xa9go\n"
    "final   \x1b[48;5;51m   \x1b[0m \x1b[48;5;51m   \x1b[0m \x1b[48;5;51m   \x1b[0m \x1b[48;5;51m "
    "  \x1b[0m \x1b[48;5;51m   \x1b[0m \x1b[48;5;50m   \x1b[0m \x1b[48;5;50m   \x1b[0m "
    "\x1b[48;5;50m   \x1b[0m \x1b[48;5;50m   \x1b[0m \x1b[48;5;50m   \x1b[0m \x1b[48;5;50m   "
    "\x1b[0m \x1b[48;5;50m   \x1b[0m \x1b[48;5;86m   \x1b[0m \x1b[48;5;86m   \x1b[0m \x1b[48;5;86m "
    "  \x1b[0m \x1b[48;5;85m   \x1b[0m\n"
    "! component outside 0-63 (clamped)  final: colours after the last wait line\n";

// The table keeps byte 82 of the wait text as it is, where both terminal forms turn it into UTF-8.
const std::string k_pinned_table =
    "step\tmark\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\twait\n"
    "1\t\t0,4,255\t4,4,251\t8,4,247\t12,4,243\t16,4,239\t20,4,235\t24,4,231\t28,4,227\t32,4,"
    "223\t36,4,219\t40,4,215\t45,4,210\t49,4,206\t53,4,202\t57,4,198\t61,4,194\t\x82go\n"
    "2\tclamped\t0,8,255\t255,0,162\t8,8,247\t12,8,243\t16,8,239\t20,8,235\t24,8,231\t28,8,227\t32,"
    "8,223\t36,8,219\t40,8,215\t45,8,210\t49,8,206\t53,8,202\t57,8,198\t61,8,194\t\x82go\n"
    "final\t\t0,255,255\t4,255,251\t8,255,247\t12,255,243\t16,255,239\t20,255,235\t24,255,231\t28,"
    "255,227\t32,255,223\t36,255,219\t40,255,215\t45,255,210\t49,255,206\t53,255,202\t57,255,"
    "198\t61,255,194\t\n";

TEST(Preview, WritesTheSameBytesInEachOutputMode) {
    struct Case {
        const char* name;
        FakeIo io;
        // A reference is enough, since the expected texts are constants at namespace scope and
        // outlive the cases.
        const std::string& bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"24-bit", terminal_io(pinned_script()), k_pinned_direct});
    cases.push_back({"256 colours", terminal_io(pinned_script(), 80, 24, false), k_pinned_indexed});
    cases.push_back({"piped", FakeIo(pinned_script()), k_pinned_table});
    for (Case& c : cases) {
        ASSERT_EQ(testing_support::run_preview({"fade.txt"}, c.io), 0) << c.name;
        EXPECT_EQ(c.io.output, c.bytes) << c.name;
    }
}

// Lines taken as views into the read buffer are the lines a copy takes,
// wherever they fall against the buffer's edges: lines that cross it, lines
// cut at the kept length, empty lines, and a last line without a line end.
TEST(ShownLineFile, GivesTheSameLinesAsViewsAsItCopies) {
    // The lines run from 0 to 250 characters, so some are empty and many are longer than the 100
    // that are kept. The letter changes from line to line, so text taken from a neighbouring line
    // would not compare equal.
    constexpr std::size_t keep = 100;
    std::string text;
    for (std::size_t i = 0; text.size() < 300000; ++i)
        text += std::string(i % 251, static_cast<char>('a' + i % 26)) + "\n";
    text += std::string(70000, 'z') + "\n" + "last";
    // mkstemp writes the name it chose over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/tarnvel-lines-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    // Two readers on the same file move in step, one copying and one giving views, so any
    // difference comes from the way the line is handed out.
    platform::LineFile copied, viewed;
    ASSERT_TRUE(copied.open(name));
    ASSERT_TRUE(viewed.open(name));
    std::string copy, space, last;
    std::string_view view;
    std::size_t lines = 0;
    for (;; ++lines) {
        const platform::LineRead want = copied.next_line(copy, keep);
        // The results are compared before the texts, because the view is used only when a line was
        // read. It is also used before the next call, which may refill the buffer it points into.
        ASSERT_EQ(viewed.next_line_view(view, space, keep), want) << "line " << lines;
        if (want != platform::LineRead::line) break;
        ASSERT_EQ(view, copy) << "line " << lines;
        // Kept apart because the next call reuses copy. After the loop it shows that the last
        // line, which has no line end, was still given.
        last = copy;
    }
    ::unlink(name);
    EXPECT_GT(lines, 3000u);
    EXPECT_EQ(last, "last");
}

// Standard input that was partly read before the program started (a file
// redirected after a header): the second pass starts where the first did.
TEST(ShownStandardInput, RewindsToWhereItStoodAtTheStart) {
    char name[] = "/tmp/tarnvel-stdin-XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string text = "header\nfirst\nsecond\n";
    // "header\n" is 7 bytes, so the seek to offset 7 leaves the file at "first". A rewind to
    // offset 0 would give "header" and fail the test.
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd, 7, SEEK_SET);
    // Each test runs in a process of its own: standard input may be swapped.
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);
    std::string first, second, again;
    {
        // The inner scope ends the reader's life before the saved standard input is put back. The
        // strings are declared outside it so they can be checked afterwards.
        platform::LineFile file;
        ASSERT_TRUE(file.open_standard_input());
        EXPECT_EQ(file.next_line(first, 100), platform::LineRead::line);
        EXPECT_EQ(file.next_line(second, 100), platform::LineRead::line);
        EXPECT_TRUE(file.rewind());
        EXPECT_EQ(file.next_line(again, 100), platform::LineRead::line);
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::close(fd);
    ::unlink(name);
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(again, "first");
}

// A pipe cannot seek: what the first pass read, by bytes or by lines, is
// kept, so the second pass gets every byte back.
TEST(ShownStandardInput, APipeReadByBytesRewindsToEveryByte) {
    const std::string text = "set color 0 1 2 3\nwait 1\nthe rest\n";
    struct Pass {
        const char* name;
        std::size_t bytes_first;  // read by bytes, then a line
    };
    // The text has 34 bytes. Asking for 40 takes them all and leaves no line to read; asking for 4
    // takes "set " and the line read then goes on from the middle of the first line. So both ways
    // of reading have to add to what is kept.
    for (const Pass pass : {Pass{"bytes only", 40}, Pass{"bytes then a line", 4}}) {
        SCOPED_TRACE(pass.name);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        // Nobody is reading yet, so the text must be short enough to fit in the pipe. The write
        // end is closed next, or the reader would wait for more instead of seeing the end.
        ASSERT_EQ(::write(pipe_ends[1], text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        ::close(pipe_ends[1]);
        const int saved = ::dup(STDIN_FILENO);
        ::dup2(pipe_ends[0], STDIN_FILENO);
        std::string first, line, again;
        {
            platform::LineFile file;
            ASSERT_TRUE(file.open_standard_input());
            EXPECT_TRUE(file.read_bytes(first, pass.bytes_first));
            // The result is not checked, since in the first case the input is already used up. The
            // call matters for what it adds to the kept bytes.
            file.next_line(line, 100);
            EXPECT_TRUE(file.rewind());
            // Asks for more than the 34 bytes there are, so a byte given twice would show as well
            // as one that is lost.
            EXPECT_TRUE(file.read_bytes(again, 1000));
        }
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        ::close(pipe_ends[0]);
        // A request past the end still succeeds and gives the bytes there were, hence the smaller
        // of the two lengths.
        EXPECT_EQ(first, text.substr(0, std::min(pass.bytes_first, text.size())));
        EXPECT_EQ(again, text);
    }
}

}  // namespace
