/*
 * Checks the text of a fade script, from single numbers and lines up to whole files. The fixture
 * builds palettes, has the script written through the file services under a fake host, closes it
 * and reads the bytes back. A step is 16 colour lines and a wait line, and the target's 16 lines
 * close the script, so n steps give 17n + 16 lines. Expected lines come from worked examples, a
 * block built from the target, or an exact reference interpolation.
 */
#include "fade/script_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exact_interpolation.h"
#include "fade_files.h"
#include "fake_host.h"
#include "services/file_access.h"

namespace {

using fade_files::crlf_lines;
using fade_files::read_file;

struct NumberCase {
    std::int16_t value;
    const char* text;
};

TEST(NumberText, PlainDecimal) {
    // The cases sit on both sides of each change in length up to three digits, and include -32768,
    // whose magnitude does not fit in 16 bits.
    constexpr NumberCase cases[] = {
        {0, "0"},     {7, "7"},       {9, "9"},           {10, "10"},     {99, "99"},
        {100, "100"}, {255, "255"},   {256, "256"},       {1000, "1000"}, {32767, "32767"},
        {-1, "-1"},   {-100, "-100"}, {-32768, "-32768"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(fade::number_text(c.value), c.text);
}

TEST(ColourLine, NumbersSeparatedByOneBlank) {
    EXPECT_EQ(fade::colour_line({15, 62, 32, 32}), "set color 15 62 32 32");
    EXPECT_EQ(fade::colour_line({0, 0, 0, 0}), "set color 0 0 0 0");
    // Numbers outside a palette's range, negative ones included, are printed as they are, neither
    // clamped nor refused.
    EXPECT_EQ(fade::colour_line({3, -1, 255, -32768}), "set color 3 -1 255 -32768");
}

// The text is neither trimmed nor quoted, and an empty one still leaves the blank after "wait".
TEST(WaitLine, CarriesTheWaitTextUnchanged) {
    EXPECT_EQ(fade::wait_line("10"), "wait 10");
    EXPECT_EQ(fade::wait_line(""), "wait ");
    EXPECT_EQ(fade::wait_line("  a, \"b\" \xff"), "wait   a, \"b\" \xff");
}

// Needs at least 48 bytes, 16 colours of three components, as the indexing is unchecked. Going
// through unsigned char keeps a byte such as 0xFF at 255 where a signed char would give -1.
fade::Palette palette_from(const std::string& bytes) {
    fade::Palette palette;
    for (std::size_t k = 0; k < 48; ++k)
        palette.components[k] = static_cast<unsigned char>(bytes[k]);
    return palette;
}

// Writes a script in a scratch directory through the file services and ends
// as the program does, closing every file.
class ScriptWriter : public ::testing::Test {
  protected:
    void SetUp() override { platform::install_host(fake_); }

    std::string write(std::int16_t steps, std::string wait_text, const fade::Palette& source,
                      const fade::Palette& target) {
        fade::FadeSettings settings;
        settings.step_count = steps;
        settings.wait_text = std::move(wait_text);
        settings.output_name = "OUT.TXT";
        fade::write_fade_script(settings, source, target);
        // The writer leaves its file open, so it has to be closed before the bytes are read back.
        services::close_all_files();
        return read_file("OUT.TXT");
    }

    testing_support::FakeHost fake_{0, 0, false, false};
    fade_files::ScratchDirectory scratch_;
    fade::Palette source_ = palette_from(fade_files::worked_example_source());
    fade::Palette target_ = palette_from(fade_files::worked_example_target());
};

TEST_F(ScriptWriter, WorkedExampleByteForByte) {
    const std::string script = write(2, "10", source_, target_);
    EXPECT_EQ(crlf_lines(script).size(), 50U);
    EXPECT_EQ(script, fade_files::worked_example_script());
}

// The 16 lines of the closing block, taken straight from the target without interpolation. The
// last step of a fade must give the same lines.
std::vector<std::string> target_block(const fade::Palette& target) {
    std::vector<std::string> lines;
    for (int c = 0; c < 16; ++c) {
        const auto colour = target.colour(c);
        lines.push_back(
            fade::colour_line({static_cast<std::int16_t>(c), colour[0], colour[1], colour[2]}));
    }
    return lines;
}

// Step 1 of 1 already lands on the target, so the script has 16 + 1 + 16 = 33 lines.
TEST_F(ScriptWriter, OneStepIsTheTargetTwiceAroundOneWait) {
    std::vector<std::string> expected = target_block(target_);
    expected.push_back("wait ");
    for (const std::string& line : target_block(target_)) expected.push_back(line);
    EXPECT_EQ(crlf_lines(write(1, "", source_, target_)), expected);
}

// With a count below zero no step is written, hence no wait line either, and only the closing
// block remains.
TEST_F(ScriptWriter, NegativeStepCountWritesTheTargetAlone) {
    for (int steps : {-5, -1, -32768}) {
        SCOPED_TRACE(steps);
        const std::string script = write(static_cast<std::int16_t>(steps), "10", source_, target_);
        EXPECT_EQ(crlf_lines(script), target_block(target_));
        EXPECT_TRUE(script.ends_with("set color 15 62 0 1\r\n"));
    }
}

TEST_F(ScriptWriter, EveryStepIsTheInterpolatedColourForAnyComponents) {
    // Components beyond a palette file's bytes, either sign, so the lines
    // take numbers of every length.
    fade::Palette source;
    fade::Palette target;
    for (std::size_t k = 0; k < 48; ++k) {
        // k is unsigned, so -32768 + 977 * k wraps around until the cast brings it back to 16
        // bits: k = 2 gives -30814. Component 0 goes from -32768 to 32767, a difference of 65535
        // that 16 bits cannot hold.
        source.components[k] = static_cast<std::int16_t>(k % 2 == 0 ? -32768 + 977 * k : 5 * k);
        target.components[k] = static_cast<std::int16_t>(k % 3 == 0 ? 32767 - 1231 * k : 300 - k);
    }
    constexpr std::int16_t steps = 8;
    std::vector<std::string> expected;
    for (std::int16_t j = 1; j <= steps; ++j) {
        for (int c = 0; c < 16; ++c)
            expected.push_back(fade::colour_line(
                testing_support::interpolate_colour(source, target, c, j, steps)));
        expected.push_back("wait 10");
    }
    for (const std::string& line : target_block(target)) expected.push_back(line);
    EXPECT_EQ(crlf_lines(write(steps, "10", source, target)), expected);
}

TEST_F(ScriptWriter, WhiteTargetEndsInWhite) {
    const std::vector<std::string> lines =
        crlf_lines(write(3, "x", source_, fade::white_palette()));
    ASSERT_EQ(lines.size(), 67U);
    // Three steps take 3 * 17 = 51 lines, so the closing block starts at index 51.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(lines[static_cast<std::size_t>(51 + c)],
                  "set color " + std::to_string(c) + " 63 63 63");
}

// 32767 is the largest 16-bit step count, so a 16-bit counter cannot go past the last step. The
// script has 32767 * 17 + 16 = 557055 lines.
TEST_F(ScriptWriter, LongestFadeEndsAfterItsLastStep) {
    const std::string script = write(32767, "1", source_, target_);
    ASSERT_TRUE(script.ends_with("\r\n"));
    const std::vector<std::string> lines = crlf_lines(script);
    ASSERT_EQ(lines.size(), 557055U);
    // The bound leaves out the closing block, which starts at index 557039 and has no wait line
    // after it.
    for (std::size_t i = 0; i + 16 < lines.size(); i += 17) {
        ASSERT_EQ(lines[i + 16], "wait 1") << "step " << i / 17 + 1;
        ASSERT_THAT(lines[i], ::testing::StartsWith("set color 0 ")) << "step " << i / 17 + 1;
    }
    // Counted from the end: 16 closing lines, one wait line, then the 16 lines of the last step.
    // They must equal the target exactly, with no drift after 32767 steps.
    const std::vector<std::string> last_step(lines.end() - 33, lines.end() - 17);
    const std::vector<std::string> final_block(lines.end() - 16, lines.end());
    EXPECT_EQ(last_step, target_block(target_));
    EXPECT_EQ(final_block, target_block(target_));
    // Around the middle colour 15 lies a hair either side of 62.5 and 31.5.
    EXPECT_EQ(lines[17 * 16382 + 15], "set color 15 63 32 32");
    // Steps count from 1, so this is step 16384, the first past half of 32767, and the check
    // before it reads step 16383.
    EXPECT_EQ(lines[17 * 16383 + 15], "set color 15 62 31 32");
}

TEST_F(ScriptWriter, LeavesTheScriptOpen) {
    fade::FadeSettings settings;
    settings.step_count = -1;
    settings.output_name = "OUT.TXT";
    // Called directly because the fixture's write() would close the file. The wait text can stay
    // unset, as a count of -1 writes no wait line.
    fade::write_fade_script(settings, source_, target_);
    services::write_text_line(1, "more");
    services::close_all_files();
    EXPECT_TRUE(read_file("OUT.TXT").ends_with("set color 15 62 0 1\r\nmore\r\n"));
}

TEST_F(ScriptWriter, EndsBetweenStepsOnTerminationRequest) {
    fake_.pending_signal = 15;
    EXPECT_EQ(testing_support::end_status([&] { write(32767, "1", source_, target_); }), 128 + 15);
    // What was written before the end is whole lines, written out on closing.
    const std::string script = read_file("OUT.TXT");
    // An empty script would fail here, so at least one line must have been written before the end.
    EXPECT_TRUE(script.ends_with("\r\n"));
    EXPECT_LT(crlf_lines(script).size(), 557055U);
}

}  // namespace
