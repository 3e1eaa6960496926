// The dialogue on a terminal shorter than the text area or narrower than the
// screen: it shows the window of the screen that follows the cursor, so the
// prompt and the typed line are always in sight. Each run is checked against
// the same keys on a terminal that shows the whole screen.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fade_files.h"
#include "pty_session.h"
#include "screen_checks.h"

namespace {

namespace ff = fade_files;
using testing_support::blocks_in;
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

// Where the program waits for a key.
#ifdef SYS_poll
constexpr long k_poll = SYS_poll;
#else
constexpr long k_poll = SYS_ppoll;
#endif

// Waits until `run` has done all it does for what it was sent last: it has
// written more than the `before` bytes, sleeps waiting for the next key, and
// all it wrote is on its screen.
testing::AssertionResult answered(PtySession& run, std::size_t before) {
    if (testing::AssertionResult wrote =
            run.wait_for([&](const VtermScreen&) { return run.output().size() > before; });
        !wrote)
        return wrote;
    if (testing::AssertionResult waits = blocks_in(run.pid(), {k_poll, SYS_ppoll}); !waits)
        return waits;
    run.read_pending();
    return testing::AssertionSuccess();
}

// The same keys a key at a time to the run under test and to one on a
// terminal with room for the whole screen; after each key and each resize
// the window stands where the cursor's moves have taken it, moved only when
// the cursor would have left it, and by the least.
class KeyByKey {
  public:
    KeyByKey(const ff::ScratchDirectory& dir, Size size)
        : reference(TARNVEL_BINARY, {}, terminal_of(dir, {k_screen_rows, 80})),
          session(TARNVEL_BINARY, {}, terminal_of(dir, size)) {}

    testing::AssertionResult started() {
        for (PtySession* run : {&reference, &session})
            if (testing::AssertionResult drawn = answered(*run, 0); !drawn) return drawn;
        return window_in_place("the start");
    }

    testing::AssertionResult press(const std::string& key) {
        std::size_t reference_before = reference.output().size();
        std::size_t session_before = session.output().size();
        for (PtySession* run : {&reference, &session}) run->send(key);
        if (testing::AssertionResult drawn = answered(reference, reference_before); !drawn)
            return drawn << "\nthe whole screen, at " << testing_support::printable(key);
        if (testing::AssertionResult drawn = answered(session, session_before); !drawn)
            return drawn << "\nat " << testing_support::printable(key);
        return window_in_place(testing_support::printable(key));
    }

    testing::AssertionResult type(const std::string& text) {
        for (char ch : text)
            if (testing::AssertionResult shown = press(std::string(1, ch)); !shown) return shown;
        return testing::AssertionSuccess();
    }

    testing::AssertionResult resize(Size size) {
        std::size_t before = session.output().size();
        session.resize(size.rows, size.cols);
        if (testing::AssertionResult drawn = answered(session, before); !drawn)
            return drawn << "\nat the resize";
        return window_in_place("the resize to " + std::to_string(size.rows) + "x" +
                               std::to_string(size.cols));
    }

    // The key that ends both runs, each with status 0.
    testing::AssertionResult last_key(const std::string& key) {
        for (PtySession* run : {&reference, &session}) {
            run->send(key);
            if (testing_support::ExitStatus status = run->wait_exit(); status.code != 0)
                return testing::AssertionFailure() << "ended with " << status.code;
        }
        return window_in_place("the end");
    }

    PtySession reference;
    PtySession session;
    WindowPlace place;

  private:
    static PtyOptions terminal_of(const ff::ScratchDirectory& dir, Size size) {
        PtyOptions options;
        options.rows = size.rows;
        options.cols = size.cols;
        options.working_directory = dir.path().string();
        return options;
    }

    testing::AssertionResult window_in_place(const std::string& what) {
        using testing_support::window_follows;
        const VtermScreen& whole = reference.screen();
        const VtermScreen& shown = session.screen();
        if (shown.rows() < k_screen_rows - 1)
            place.top = window_follows(place.top, whole.cursor_row(), shown.rows(), k_screen_rows);
        else
            place.top = 0;
        // A key whose echo passed the first column of a row (a wrap, a line
        // cleared across one) brings the window there on the way.
        WindowPlace passing_first_column = place;
        passing_first_column.left =
            window_follows(window_follows(place.left, 0, shown.cols(), whole.cols()),
                           whole.cursor_col(), shown.cols(), whole.cols());
        place.left = window_follows(place.left, whole.cursor_col(), shown.cols(), whole.cols());
        if (shows_window_at(shown, whole, place)) return testing::AssertionSuccess();
        if (shows_window_at(shown, whole, passing_first_column)) {
            place = passing_first_column;
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "after " << what << " the window from row " << place.top << ", column "
               << place.left << " is not shown; the whole screen:\n"
               << whole.text() << "the terminal, cursor at " << shown.cursor_row() << ","
               << shown.cursor_col() << ":\n"
               << shown.text();
    }
};

// An answer that shows where it stands in every column: no two of its
// characters within a terminal's width are alike.
std::string long_answer(std::size_t length) {
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string answer;
    for (std::size_t i = 0; i < length; ++i) answer += characters[i % characters.size()];
    return answer;
}

constexpr std::string_view k_home = "\x1b[H";
constexpr std::string_view k_end = "\x1b[F";
constexpr std::string_view k_left = "\x1b[D";
constexpr std::string_view k_right = "\x1b[C";

// The dialogue started on a full terminal, narrowed to 60 and 41 columns
// and widened again at each prompt, with answers longer than the
// terminal's width: the window follows the cursor along its row, both ways,
// and every cell of it shows what the full terminal shows.
TEST(NarrowedTerminal, EveryKeyShowsTheWindowAroundTheCursor) {
    ff::ScratchDirectory dir;
    ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
    ff::write_file(dir.path() / "DST.PAL", ff::worked_example_target());
    KeyByKey runs(dir, {k_screen_rows, 80});
    ASSERT_TRUE(runs.started());
    // A long answer typed, the terminal narrowed on the way, the cursor
    // taken over it, then the line cleared (Esc) and the real answer given.
    auto answer = [&](const std::string& real) -> testing::AssertionResult {
        std::string typed = long_answer(100);
        const std::string keys[] = {std::string(k_home),
                                    std::string(k_right),
                                    std::string(k_right),
                                    std::string(k_end),
                                    std::string(k_left),
                                    std::string(k_left),
                                    "\x1b"};
        testing::AssertionResult shown = runs.type(typed.substr(0, 30));
        if (shown) shown = runs.resize({k_screen_rows, 60});
        if (shown) shown = runs.type(typed.substr(30, 30));
        if (shown) shown = runs.resize({k_screen_rows, 41});
        if (shown) shown = runs.type(typed.substr(60));
        for (const std::string& key : keys)
            if (shown) shown = runs.press(key);
        if (shown) shown = runs.type(real);
        if (shown) shown = runs.resize({k_screen_rows, 80});
        return shown;
    };
    ASSERT_TRUE(answer("SRC.PAL"));
    ASSERT_TRUE(runs.press("\r"));
    ASSERT_TRUE(runs.press("1"));
    ASSERT_TRUE(answer("DST.PAL"));
    ASSERT_TRUE(runs.press("\r"));
    // A step count refused on the narrow terminal, so the program asks
    // again there.
    ASSERT_TRUE(runs.resize({k_screen_rows, 41}));
    ASSERT_TRUE(runs.type(long_answer(90)));
    ASSERT_TRUE(runs.press("\r"));
    ASSERT_TRUE(runs.resize({k_screen_rows, 80}));
    ASSERT_TRUE(answer("2"));
    ASSERT_TRUE(runs.press("\r"));
    ASSERT_TRUE(answer("10"));
    ASSERT_TRUE(runs.press("\r"));
    ASSERT_TRUE(answer("OUT.TXT"));
    ASSERT_TRUE(runs.last_key("\r"));
    EXPECT_EQ(ff::read_file(dir.path() / "OUT.TXT"), ff::worked_example_script());
}

// A terminal of 10 rows and an answer of 4 rows at the foot of the screen:
// Home, End and the arrows move the cursor within the window, so the whole
// answer stays in view.
TEST(ShortTerminal, AnAnswerThatFitsStaysInViewWhileTheCursorMovesOverIt) {
    ff::ScratchDirectory dir;
    ff::write_file(dir.path() / "SRC.PAL", ff::worked_example_source());
    KeyByKey runs(dir, {10, 80});
    ASSERT_TRUE(runs.started());
    ASSERT_TRUE(runs.type("SRC.PAL\r2"));
    // Refused, so the prompt comes lower each time, below the window's first place.
    for (int refused = 0; refused < 4; ++refused) ASSERT_TRUE(runs.type("a\r"));
    int first_row = runs.reference.screen().cursor_row();
    ASSERT_TRUE(runs.type(long_answer(250)));
    int last_row = runs.reference.screen().cursor_row();
    ASSERT_EQ(last_row - first_row + 1, 4) << "the answer's rows";
    const std::string_view keys[] = {k_home, k_right, k_right, k_end,  k_home,
                                     k_end,  k_left,  k_left,  k_home, k_right};
    for (std::string_view key : keys) {
        ASSERT_TRUE(runs.press(std::string(key)));
        EXPECT_LE(runs.place.top, first_row) << testing_support::printable(key);
        EXPECT_GE(runs.place.top + 9, last_row) << testing_support::printable(key);
    }
    ASSERT_TRUE(runs.press("\x1b"));
    ASSERT_TRUE(runs.type("2\r10\rOUT.TXT"));
    ASSERT_TRUE(runs.last_key("\r"));
}

// The dialogue started on a full terminal and narrowed, an answer typed
// past the terminal's width that wraps onto the next row: Ctrl+C writes
// "*Break*" after it and the key prompt from the first column of the row
// below. The window follows the cursor through the first columns it took,
// so both are in view, not only where the prompt ended.
TEST(NarrowedTerminal, CtrlCAfterALongAnswerShowsBreakAndTheKeyPrompt) {
    const std::string answer = long_answer(54);
    ASSERT_EQ(ff::k_from.size() + answer.size(), 80u + 20u) << "20 characters on the next row";
    for (int cols : {60, 41}) {
        SCOPED_TRACE(std::to_string(cols) + " columns");
        ff::ScratchDirectory dir;
        PtyOptions options;
        options.working_directory = dir.path().string();
        PtySession session(TARNVEL_BINARY, {}, options);
        ASSERT_TRUE(session.wait_for_text("fade FROM:"));
        session.resize(k_screen_rows, cols);
        ASSERT_TRUE(session.wait_for([&](const VtermScreen& s) { return s.cols() == cols; }));
        // The first row filled, so the window stands at its right end, then
        // the rest, which wraps.
        ASSERT_TRUE(session.type_while_reading(answer.substr(0, 34)));
        ASSERT_TRUE(session.wait_for_text(answer.substr(24, 10)));
        ASSERT_TRUE(session.type_while_reading(answer.substr(34)));
        ASSERT_TRUE(blocks_in(session.pid(), {k_poll, SYS_ppoll}));
        session.send("\x03");
        ASSERT_TRUE(session.wait_for_text("Hit any key to return to system"))
            << session.screen().text();
        EXPECT_TRUE(session.screen().contains(answer.substr(34) + "*Break*"))
            << session.screen().text();
        // The prompt drops what comes in its first moment: the key waits for it.
        ASSERT_TRUE(blocks_in(session.pid(), {k_poll, SYS_ppoll}));
        session.send(" ");
        EXPECT_EQ(session.wait_exit().code, 130);
    }
}

}  // namespace
