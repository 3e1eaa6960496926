// A terminal smaller than the screen, and one resized in the middle of a
// run: the program draws what fits, repaints on the new size, and the run
// goes on to its end as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fade_files.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace {

namespace ff = fade_files;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

// The screen is 40 columns wide on a terminal of fewer than 80, so the
// first prompt wraps after its 40th character.
const std::string k_prompt_first_row = "Enter the name of the .PAL file to fade ";

PtyOptions terminal_of(int rows, int cols, const ff::ScratchDirectory& dir) {
    PtyOptions options;
    options.rows = rows;
    options.cols = cols;
    options.working_directory = dir.path().string();
    return options;
}

TEST(ResizedTerminal, SmallTerminalShowsWhatFitsAndTheRunEndsAsUsual) {
    ff::ScratchDirectory dir;
    ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
    PtySession session(TARNVEL_BINARY, {}, terminal_of(10, 30, dir));
    ASSERT_TRUE(session.wait_for([](const VtermScreen& screen) {
        return screen.row_text(4) == k_prompt_first_row.substr(0, 30) &&
               screen.row_text(5) == "FROM:";
    }));
    session.send("SRC.PAL\r");
    session.send("2");
    // The window follows the cursor to the end of the prompt, past column 30.
    ASSERT_TRUE(session.wait_for_text("number of steps for fading:"));
    session.send("2\r10\rOUT.TXT\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string script = ff::read_file(dir.path() / "OUT.TXT");
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 50);
}

TEST(ResizedTerminal, ResizeRepaintsTheWholeScreenOnTheNewSize) {
    ff::ScratchDirectory dir;
    ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
    PtySession session(TARNVEL_BINARY, {}, terminal_of(10, 30, dir));
    ASSERT_TRUE(session.wait_for_text("FROM:"));
    session.send("SRC.PAL");

    // The grid keeps its 40 columns; the larger terminal now shows all of
    // them, and nothing beside or below it.
    session.resize(30, 100);
    ASSERT_TRUE(session.wait_for([](const VtermScreen& screen) {
        return screen.row_text(0) == "Quorvane" &&
               screen.row_text(4) == testing_support::screen_row(k_prompt_first_row) &&
               screen.row_text(5) == "FROM: SRC.PAL";
    }));
    for (int row = 0; row < 30; ++row)
        for (int col = 40; col < 100; ++col)
            EXPECT_EQ(session.screen().cell(row, col).text, " ") << row << "," << col;

    session.send("\r2");
    ASSERT_TRUE(session.wait_for_text("Enter the number of steps"));
    session.send("-1\r\rOUT.TXT\r");
    ASSERT_TRUE(session.wait_for_text("done."));
    EXPECT_EQ(session.wait_exit().code, 0);
}

}  // namespace
