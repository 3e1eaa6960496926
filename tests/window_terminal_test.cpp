// The dialogue on a terminal shorter than the text area or narrower than the
// screen: it shows the window of the screen that follows the cursor, so the
// prompt and the typed line are always in sight. Each run is checked against
// the same keys on a terminal that shows the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fade_files.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace {

namespace ff = fade_files;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::screen_row;
using testing_support::VtermScreen;

constexpr int k_screen_rows = 25;

struct Size {
    int rows;
    int cols;
};

struct WindowCase {
    const char* name;
    Size start;
    Size resized;  // in the middle of the redo loop
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// The screen row and column a terminal shows at its top-left.
struct WindowPlace {
    int top = 0;
    int left = 0;
    bool operator==(const WindowPlace&) const = default;
};

// The farthest the window onto the screen can move: a terminal shorter than
// the text area, or narrower than the screen, shows the part of it around
// the cursor.
WindowPlace farthest_place(const VtermScreen& shown, const VtermScreen& whole) {
    return {shown.rows() < k_screen_rows - 1 ? k_screen_rows - shown.rows() : 0,
            std::max(whole.cols() - shown.cols(), 0)};
}

// Every cell of `shown` holds the cell of the window at `place` onto `whole`
// (the whole screen, from a terminal with room for it): the same character,
// background and, where it is not blank, foreground; the terminal beside a
// narrower screen stays blank; the cursor stands where the screen's cursor
// is, so it is on the terminal.
bool shows_window_at(const VtermScreen& shown, const VtermScreen& whole, WindowPlace place) {
    WindowPlace farthest = farthest_place(shown, whole);
    if (place.top < 0 || place.top > farthest.top || place.left < 0 || place.left > farthest.left)
        return false;
    for (int row = 0; row < std::min(shown.rows(), k_screen_rows); ++row) {
        for (int col = 0; col < shown.cols(); ++col) {
            testing_support::ScreenCell got = shown.cell(row, col);
            if (place.left + col >= whole.cols()) {
                if (got.text != " ") return false;
                continue;
            }
            testing_support::ScreenCell want = whole.cell(place.top + row, place.left + col);
            if (got.text != want.text || got.bg != want.bg) return false;
            if (want.text != " " && got.fg != want.fg) return false;
        }
    }
    return shown.cursor_row() == whole.cursor_row() - place.top &&
           shown.cursor_col() == whole.cursor_col() - place.left;
}

// The window onto `whole` that `shown` shows, wherever the cursor has
// taken it.
bool shows_window_of(const VtermScreen& shown, const VtermScreen& whole) {
    return shows_window_at(
        shown, whole,
        {whole.cursor_row() - shown.cursor_row(), whole.cursor_col() - shown.cursor_col()});
}

// The prompt stands on the cursor's row, ready for the next key, with the
// answer before it and "Redo from start" just above.
bool asked_again(const VtermScreen& screen, const std::string& prompt, const std::string& answer) {
    int row = screen.cursor_row();
    return row >= 2 && screen.row_text(row) == screen_row(prompt) &&
           screen.cursor_col() == static_cast<int>(prompt.size()) &&
           screen.row_text(row - 1) == "Redo from start" && screen.contains(answer);
}

// Answers the step count does not take, each asked again: a letter, a number
// too large (Overflow first), and one that wraps on the 40-column screen.
const std::vector<std::string> k_refused = {"a", "99999", "b", std::string(45, 'x') + "c",
                                            "d", "e"};
constexpr std::size_t k_resize_after = 3;

class WindowOnTerminal : public testing::TestWithParam<WindowCase> {
  protected:
    PtyOptions terminal_of(Size size) const {
        PtyOptions options;
        options.rows = size.rows;
        options.cols = size.cols;
        options.working_directory = dir.path().string();
        return options;
    }

    ff::ScratchDirectory dir;
};

TEST_P(WindowOnTerminal, PromptAndTypedLineStayInSightThroughARedoLoopAndAResize) {
    const WindowCase& c = GetParam();
    ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
    // The whole screen: 80 columns, or 40 on a terminal narrower than 80.
    Size whole{k_screen_rows, c.start.cols >= 80 ? 80 : 40};
    PtySession reference(TARNVEL_BINARY, {}, terminal_of(whole));
    PtySession session(TARNVEL_BINARY, {}, terminal_of(c.start));
    auto in_step = [&](const std::string& what) -> testing::AssertionResult {
        if (testing::AssertionResult shown = session.wait_for([&](const VtermScreen& screen) {
                return shows_window_of(screen, reference.screen());
            });
            !shown)
            return shown << "\nat " << what << "; the whole screen:\n" << reference.screen().text();
        return testing::AssertionSuccess();
    };

    ASSERT_TRUE(reference.wait_for_text("FROM:"));
    ASSERT_TRUE(in_step("the first prompt"));
    for (PtySession* run : {&reference, &session}) run->send("SRC.PAL\r2");
    const std::string prompt = ff::k_steps;
    ASSERT_TRUE(reference.wait_for([&](const VtermScreen& screen) {
        return screen.row_text(screen.cursor_row()) == screen_row(prompt) &&
               screen.cursor_col() == static_cast<int>(prompt.size());
    }));
    ASSERT_TRUE(in_step("the step count's prompt"));

    for (std::size_t i = 0; i < k_refused.size(); ++i) {
        for (PtySession* run : {&reference, &session}) run->send(k_refused[i] + "\r");
        // The tail of the answer as the screen shows it, wrapped or not.
        std::string tail = k_refused[i].size() > 2 ? k_refused[i].substr(k_refused[i].size() - 3)
                                                   : ": " + k_refused[i];
        ASSERT_TRUE(reference.wait_for([&](const VtermScreen& screen) {
            return asked_again(screen, prompt, tail);
        })) << "answer "
            << i;
        ASSERT_TRUE(in_step("answer " + std::to_string(i)));
        if (i + 1 == k_resize_after) {
            session.resize(c.resized.rows, c.resized.cols);
            ASSERT_TRUE(in_step("the resize"));
        }
    }

    for (PtySession* run : {&reference, &session}) run->send("2\r10\rOUT.TXT\r");
    EXPECT_EQ(reference.wait_exit().code, 0);
    EXPECT_EQ(session.wait_exit().code, 0);
}

INSTANTIATE_TEST_SUITE_P(ShortAndNarrow, WindowOnTerminal,
                         testing::Values(WindowCase{"rows_12_of_80", {12, 80}, {20, 80}},
                                         WindowCase{"rows_20_of_80", {20, 80}, {12, 80}},
                                         WindowCase{"full_then_rows_20", {25, 80}, {20, 80}},
                                         WindowCase{"rows_20_of_60", {20, 60}, {15, 40}},
                                         WindowCase{"rows_15_of_40", {15, 40}, {10, 30}},
                                         WindowCase{"rows_10_of_30", {10, 30}, {20, 60}},
                                         WindowCase{"a_single_row", {1, 30}, {3, 12}}),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                             return info.param.name;
                         });

}  // namespace
