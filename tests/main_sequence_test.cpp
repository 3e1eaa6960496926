/*
 * Drives the interactive fade dialogue in process and checks its exit status, its output and the
 * files it leaves. Each test installs a fake host, starts the console, queues keystrokes and calls
 * run_program, which runs the dialogue to its end. File names are relative, and the files are
 * expected in the scratch directory, so that object must exist before any input is written. Most
 * tests compare a redirected transcript; the last two use a host with terminal features, to check
 * waiting for keys and the painted screen.
 */
#include "modes/main_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fade_files.h"
#include "fake_host.h"
#include "services/console.h"

namespace {

using fade_files::asked;
using fade_files::crlf_lines;
using fade_files::k_choice;
using fade_files::k_done;
using fade_files::k_from;
using fade_files::k_save;
using fade_files::k_start_screen;
using fade_files::k_steps;
using fade_files::k_to;
using fade_files::k_wait;
using fade_files::read_file;
using fade_files::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The transcript of a run to a white target, the choice key unseen.
const std::string k_white_run = k_start_screen + asked(k_from, "SRC.PAL") + k_choice +
                                asked(k_steps, "2") + asked(k_wait, "10") +
                                asked(k_save, "OUT.TXT") + k_done;

// A run that yields no exit status becomes -1, so it cannot pass for a normal end with 0.
int run_program() {
    return testing_support::end_status(fade::run_main_sequence).value_or(-1);
}

// The whole dialogue in process, with both standard streams redirected: the
// fake host's output is what a file given as standard output would hold.
class MainSequence : public ::testing::Test {
  protected:
    // The host goes in first, because a service that reaches for it earlier ends the program.
    void SetUp() override {
        platform::install_host(fake_);
        services::start_console();
        write_file("SRC.PAL", fade_files::worked_example_source());
        write_file("DST.PAL", fade_files::worked_example_target());
    }

    testing_support::FakeHost fake_{0, 0, false, false};
    fade_files::ScratchDirectory scratch_;
};

TEST_F(MainSequence, FileTargetRunWritesTheScript) {
    // Names and numbers end with a carriage return, but the choice is a single key, so "1" runs
    // straight into DST.PAL.
    fake_.type("SRC.PAL\r1DST.PAL\r2\r10\rOUT.TXT\r");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(fake_.output, fade_files::worked_example_transcript("OUT.TXT"));
    EXPECT_EQ(read_file("OUT.TXT"), fade_files::worked_example_script());
}

TEST_F(MainSequence, WhiteTargetAsksNoTargetName) {
    // The first 2 picks white and the second is the step count.
    fake_.type(
        "SRC.PAL\r2"
        "2\r10\rOUT.TXT\r");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(fake_.output, k_white_run);
    const std::vector<std::string> lines = crlf_lines(read_file("OUT.TXT"));
    // Two steps of 16 colours and a wait make 34 lines, and the 16 final colours bring it to 50.
    // Index 33 is therefore the second wait, and the final white starts at 34.
    ASSERT_EQ(lines.size(), 50U);
    EXPECT_EQ(lines[33], "wait 10");
    for (std::size_t c = 0; c < 16; ++c)
        EXPECT_EQ(lines[34 + c], "set color " + std::to_string(c) + " 63 63 63");
    EXPECT_THAT(fade_files::entries(scratch_.path()), ElementsAre("DST.PAL", "OUT.TXT", "SRC.PAL"));
}

struct ChoiceEnd {
    const char* rule;
    const char* keys;
    int status;
    std::string error_line;
};

TEST_F(MainSequence, EndsQuietlyAtTheChoiceBeforeAnyFileIsOpened) {
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
    // so the 2 would become part of it.
    for (const ChoiceEnd& c : {ChoiceEnd{"Esc",
                                         "NONE.PAL\r\x1b"
                                         "2\r10\rOUT.TXT\r",
                                         1, ""},
                               ChoiceEnd{"input ends", "NONE.PAL\r", 62,
                                         "tarnvel: Input past end of file (each answer ends with "
                                         "a carriage return)"}}) {
        SCOPED_TRACE(c.rule);
        // One fake serves both cases, so the first run's output and errors must go before the
        // second is judged.
        fake_.output.clear();
        fake_.error_lines.clear();
        fake_.type(c.keys);
        EXPECT_EQ(run_program(), c.status);
        EXPECT_EQ(fake_.error_lines, c.error_line);
        // NONE.PAL does not exist, yet the transcript stops at the choice with no file error,
        // which shows the source was not opened.
        EXPECT_EQ(fake_.output, k_start_screen + asked(k_from, "NONE.PAL") + k_choice);
        EXPECT_THAT(fade_files::entries(scratch_.path()), ElementsAre("DST.PAL", "SRC.PAL"));
        // Keys left behind Esc would otherwise answer the next run's first question.
        fake_.keys.clear();
    }
}

TEST_F(MainSequence, MissingSourceIsReportedOnlyAfterTheTargetName) {
    // Answers for the whole dialogue are queued, so the run stops because of the missing file and
    // not for want of input.
    fake_.type("NONE.PAL\r1DST.PAL\r2\r10\rOUT.TXT\r");
    EXPECT_EQ(run_program(), 53);
    const std::string dialogue =
        k_start_screen + asked(k_from, "NONE.PAL") + k_choice + asked(k_to, "DST.PAL");
    EXPECT_THAT(fake_.output, StartsWith(dialogue));
    EXPECT_THAT(fake_.output.substr(dialogue.size()), HasSubstr("File not found"));
    EXPECT_THAT(fake_.output, ::testing::Not(HasSubstr(k_steps)));
}

TEST_F(MainSequence, NegativeStepCountWritesOnlyTheTarget) {
    fake_.type("SRC.PAL\r1DST.PAL\r-5\r10\rOUT.TXT\r");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(fake_.output, ::testing::EndsWith(asked(k_steps, "-5") + asked(k_wait, "10") +
                                                  asked(k_save, "OUT.TXT") + k_done));
    const std::vector<std::string> lines = crlf_lines(read_file("OUT.TXT"));
    // With -5 steps there are no step blocks and no waits, just the 16 target colours; index 2 is
    // colour 2.
    ASSERT_EQ(lines.size(), 16U);
    EXPECT_EQ(lines[2], "set color 2 63 0 5");
}

// Keys typed on a terminal come only after the choice has been waiting for
// them; a choice that polled without waiting would never see them.
class KeysAfterAWait : public testing_support::FakeHost {
  public:
    KeysAfterAWait() : FakeHost(80, 25, true, false) {}
    std::vector<platform::Key> later;

    platform::Key read_key() override {
        spin_guard();
        return FakeHost::read_key();
    }
    bool key_waiting() override {
        spin_guard();
        return FakeHost::key_waiting();
    }
    // The held keys join the queue before the base class waits, since the fake ends a run that
    // waits with nothing to come. Resetting the count gives each wait a fresh allowance of polls.
    void wait_for_input() override {
        polls_ = 0;
        for (platform::Key& key : later) keys.push_back(std::move(key));
        later.clear();
        FakeHost::wait_for_input();
    }

  private:
    // Counts only calls made while the queue is empty. The 10001st without a wait throws, so a
    // busy loop ends the run instead of hanging the test.
    void spin_guard() {
        if (keys.empty() && ++polls_ > 10000) throw testing_support::ProcessEnded{-2};
    }
    int polls_ = 0;
};

TEST(TargetChoice, PassesOverOtherKeysUnseen) {
    KeysAfterAWait fake;
    platform::install_host(fake);
    services::start_console();
    fade_files::ScratchDirectory scratch;
    write_file("SRC.PAL", fade_files::worked_example_source());
    fake.type("SRC.PAL\r");
    using platform::Key;
    using platform::KeyEvent;
    // Keys that start with a NUL carry an explicit length, because a plain literal would end at
    // the NUL. Only the closing "2" is a valid choice.
    fake.later = {Key{KeyEvent::key, "a"},        Key{KeyEvent::key, "!"},
                  Key{KeyEvent::key, {"\0;", 2}}, Key{KeyEvent::key, {"\0H", 2}},
                  Key{KeyEvent::key, "\x03"},     Key{KeyEvent::ctrl_break, {}},
                  Key{KeyEvent::key, "2"}};
    for (char c : std::string("2\r10\rOUT.TXT\r")) fake.later.push_back({KeyEvent::key, {c}});
    EXPECT_EQ(run_program(), 0);
    EXPECT_GE(fake.waits, 1);
    // Matching the ordinary white transcript shows that the rejected keys were not echoed.
    EXPECT_EQ(fake.output, k_white_run);
    EXPECT_EQ(crlf_lines(read_file("OUT.TXT")).size(), 50U);
}

TEST(StartScreen, YellowTitleThenBrightWhite) {
    testing_support::FakeHost fake(80, 25, true, true);
    // Filling the grid with X in another colour makes any cell the start screen fails to clear
    // show up below.
    for (platform::Cell& cell : fake.grid.cells) cell = {'X', 0x1E};
    platform::install_host(fake);
    services::start_console();
    fake.type("SRC.PAL\r");
    // The fake ends the run when the choice waits for a key that never comes.
    EXPECT_EQ(run_program(), -1);
    // Trims trailing spaces. On a blank row the search gives npos, which wraps to 0 when 1 is
    // added, so the result is empty.
    auto row = [&](int r) {
        std::string text = fake.row_text(r);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row(0), "Quorvane");
    EXPECT_EQ(row(1), "------- -------- -------");
    EXPECT_EQ(row(2), "    By Tirlamond");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), k_from + "SRC.PAL");
    EXPECT_EQ(row(5), "Fade to (1) Another .PAL file or (2) white?");
    for (int r = 6; r < 25; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(platform::cell_at(fake.grid, r, 0).attr, 0x0E) << "row " << r;
    EXPECT_EQ(platform::cell_at(fake.grid, 4, 0).attr, 0x0F);
    EXPECT_EQ(platform::cell_at(fake.grid, 4, 46).attr, 0x0F);  // the typed answer
    EXPECT_EQ(platform::cell_at(fake.grid, 5, 0).attr, 0x0F);
}

}  // namespace
