/*
 * Plays whole dialogues of prompt and answer against a fake host and compares what appears on the
 * screen or in the redirected output. Prompting installs the host and starts the console; a test
 * then queues its answers, each closed by a carriage return, and calls a prompt function.
 * prompt_line asks again until its rule accepts, so one queue can serve several tries. Redirecting
 * input or output changes where the text goes, and the last tests cover those combinations.
 */
#include "services/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "services/console.h"

namespace {

using services::AnswerOutcome;
using testing_support::FakeHost;

struct Prompting {
    FakeHost fake;
    explicit Prompting(FakeHost host = FakeHost()) : fake(std::move(host)) {
        platform::install_host(fake);
        services::start_console();
        services::clear_screen();
    }
    // Counts from the top row. Trailing blanks are dropped, so the prompt "Steps: " with an empty
    // answer reads "Steps:".
    std::vector<std::string> rows(int count) const {
        std::vector<std::string> texts;
        for (int row = 0; row < count; ++row) texts.push_back(fake.row_trimmed(row));
        return texts;
    }
};

// An answer rule whose verdicts are plain to see: "big" overflows, "odd" is
// a type mismatch, "left,over" leaves text behind, anything else is taken.
AnswerOutcome plain_rule(std::string_view line) {
    if (line == "big") return AnswerOutcome::overflow;
    if (line == "odd") return AnswerOutcome::type_mismatch;
    if (line == "left,over") return AnswerOutcome::redo;
    return AnswerOutcome::accepted;
}

std::string prompt_plainly() {
    return services::prompt_line("Name: ", plain_rule, {"here", 1});
}

TEST(LineInput, ThePromptAndTheAnswerShareALine) {
    Prompting prompting;
    prompting.fake.type("hello\r");
    EXPECT_EQ(services::prompt_text("Name: "), "hello");
    EXPECT_EQ(prompting.rows(2), (std::vector<std::string>{"Name: hello", ""}));
    EXPECT_EQ(services::console().cursor_row, 2);
    EXPECT_EQ(services::console().cursor_column, 1);
}

TEST(LineInput, AnIntegerPromptGivesTheNumberAndZeroForAnEmptyLine) {
    Prompting prompting;
    prompting.fake.type("12\r\r");
    EXPECT_EQ(services::prompt_integer("Steps: "), 12);
    EXPECT_EQ(services::prompt_integer("Steps: "), 0);
    EXPECT_EQ(prompting.rows(3), (std::vector<std::string>{"Steps: 12", "Steps:", ""}));
}

TEST(LineInput, AnAnswerReachingTheRightEdgeContinuesOnTheNextRow) {
    Prompting prompting;
    prompting.fake.type("0123456789\r");
    // 75 columns of prompt leave room for five digits; the other five wrap, and the cursor ends on
    // the third row.
    EXPECT_EQ(services::prompt_line(std::string(75, 'p'), plain_rule, {"here", 1}), "0123456789");
    EXPECT_EQ(prompting.rows(3),
              (std::vector<std::string>{std::string(75, 'p') + "01234", "56789", ""}));
    EXPECT_EQ(services::console().cursor_row, 3);
}

TEST(LineInput, ARejectedAnswerIsShownWithItsMessageAndAskedAgain) {
    Prompting prompting;
    prompting.fake.type("big\rodd\rleft,over\rok\r");
    EXPECT_EQ(prompt_plainly(), "ok");
    // A rejected answer is followed by a blank row, its message if it has one, and the redo row.
    // That makes 4 + 4 + 3 rows, then one for "ok", and puts the cursor on row 13.
    EXPECT_EQ(prompting.rows(14),
              (std::vector<std::string>{"Name: big", "", "Overflow", "Redo from start", "Name: odd",
                                        "", "Type mismatch", "Redo from start", "Name: left,over",
                                        "", "Redo from start", "Name: ok", "", ""}));
    EXPECT_EQ(services::console().cursor_row, 13);
}

TEST(LineInput, RedirectedOutputGetsThePromptsTheAnswersAndTheRedo) {
    // With no screen and both streams redirected, prompts, echoes and messages are all collected
    // in output, with CR LF line ends.
    Prompting prompting(FakeHost(0, 0, false, false));
    prompting.fake.type("big\rleft,over\rok\r");
    EXPECT_EQ(prompt_plainly(), "ok");
    EXPECT_EQ(prompting.fake.output,
              "Name: big\r\n\r\nOverflow\r\nRedo from start\r\n"
              "Name: left,over\r\n\r\nRedo from start\r\n"
              "Name: ok\r\n");
}

TEST(LineInput, WithOnlyOutputRedirectedTheScreenShowsJustTheEcho) {
    Prompting prompting(FakeHost(80, 25, true, false));
    prompting.fake.type("big\rok\r");
    EXPECT_EQ(prompt_plainly(), "ok");
    EXPECT_EQ(prompting.fake.output,
              "Name: big\r\n\r\nOverflow\r\nRedo from start\r\nName: ok\r\n");
    // Prompts and messages went to the output, so the echoed answers take the first two rows by
    // themselves.
    EXPECT_EQ(prompting.rows(3), (std::vector<std::string>{"big", "ok", ""}));
    EXPECT_EQ(services::console().cursor_row, 3);
}

TEST(LineInput, WithOnlyInputRedirectedAllShowsOnTheScreen) {
    Prompting prompting(FakeHost(80, 25, false, true));
    prompting.fake.type("odd\rok\r");
    EXPECT_EQ(prompt_plainly(), "ok");
    EXPECT_EQ(prompting.fake.output, "");
    EXPECT_EQ(prompting.rows(6), (std::vector<std::string>{"Name: odd", "", "Type mismatch",
                                                           "Redo from start", "Name: ok", ""}));
}

}  // namespace
