/*
 * Plays short fade scripts through the player against a fake that stands in for both the script
 * source and the terminal, and checks what was shown, when, and with which exit status. The
 * helpers build a script text, queue timed events in arrivals, and hand the same fake to the
 * player twice; the tests then read its record of shows, messages and give-backs. Times are
 * milliseconds on the fake's clock, with the first block due at 0. Without a hold the final block
 * stays until an event ends it, so most tests queue a late key. The last tests leave the fake
 * aside and check how the command line and the wait texts are read.
 */
#include "modes/player.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "fake_player_io.h"
#include "modes/command_line.h"

namespace {

using services::ExitStatus;
using services::PlayerEvent;
using services::PlayerEventKind;
using services::PlayerKey;
using testing_support::FakePlayerIo;
using namespace std::chrono_literals;

// The 16 colour lines of one block: colour c gets (c, value, 63 - c).
std::string colour_lines(int value) {
    // The value goes into the green part alone, so blocks with different values differ in all 16
    // colours, while red and blue tell the colours of one block apart.
    std::string text;
    for (int c = 0; c < 16; ++c)
        text += "set color " + std::to_string(c) + " " + std::to_string(c) + " " +
                std::to_string(value) + " " + std::to_string(63 - c) + "\r\n";
    return text;
}

// A script whose step j (from 1) waits waits[j - 1] and has the value j.
std::string script(const std::vector<std::string>& waits) {
    std::string text;
    for (std::size_t j = 0; j < waits.size(); ++j)
        text += colour_lines(static_cast<int>(j + 1)) + "wait " + waits[j] + "\r\n";
    // The final block has the value 63, which no step shares as long as a script has fewer than 63
    // waits.
    return text + colour_lines(63);
}

// The last member is the signal number, which matters only for an ended event, so a key carries 0.
PlayerEvent key(PlayerKey k) {
    return {PlayerEventKind::key, k, 0};
}

// The time counts from the start of the fake's clock, not from the event before it, so it can be
// compared directly with show_times().
FakePlayerIo::Arrival at(long ms, PlayerEvent event) {
    return {std::chrono::milliseconds(ms), event};
}

// With no hold given, the play can end only by an event, so a test that uses the default has to
// queue one that ends it.
fade::PlayRequest request(fade::WaitUnit unit = fade::WaitUnit::milliseconds,
                          std::optional<std::chrono::milliseconds> hold = std::nullopt) {
    fade::PlayRequest r{"FADE.TXT", unit, {}};
    r.options.hold = hold;
    return r;
}

// The default request is a temporary that lives until the whole call expression is done, so the
// reference stays valid throughout the run. The fake is passed twice because it fills both of the
// player's roles, which lets one object record everything.
ExitStatus play(FakePlayerIo& io, const fade::PlayRequest& r = request()) {
    return fade::run_play(r, io, io);
}

TEST(PlayerPacing, EachStepComesWhenTheWaitsBeforeItAddUpTo) {
    FakePlayerIo io(script({"10", "20", "30"}));
    // The final block is due at 10 + 20 + 30 = 60, so a key at 500 falls well after it and ends
    // the play without touching the schedule.
    io.arrivals = {at(500, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 10, 30, 60}));
    EXPECT_TRUE(io.taken);
    EXPECT_EQ(io.given_back, 1);
    EXPECT_FALSE(io.shown_after_give_back);
}

// A show that costs time delays no later step: the schedule is absolute.
TEST(PlayerPacing, TheTimeAShowTakesDoesNotAddUp) {
    FakePlayerIo io(script({"10", "10", "10", "10", "10"}));
    // If each wait were counted from the end of the show before it, the times would drift to 0,
    // 13, 26, 39 and so on. Counted from the planned times, they stay multiples of 10.
    io.show_cost = 3ms;
    io.arrivals = {at(500, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 10, 20, 30, 40, 50}));
}

// One wait is played in each unit, and the time of the final block tells its length. Two ticks are
// 109.89 ms, which shows as 109 because the part below a millisecond is dropped; 7 frames in 100
// ms make a frame about a seventieth of a second. The blanks around 3 are accepted, and a wait of
// 0 puts both blocks at time 0.
TEST(PlayerPacing, TheWaitUnitSaysWhatOneUnitIs) {
    struct Case {
        fade::WaitUnit unit;
        std::string wait;
        long shown_at_ms;
    };
    const std::vector<Case> cases{
        {fade::WaitUnit::milliseconds, "250", 250},
        {fade::WaitUnit::ticks, "2", 109},  // 2 / 18.2 s
        {fade::WaitUnit::frames, "7", 100},
        {fade::WaitUnit::seconds, " 3 ", 3000},
        {fade::WaitUnit::milliseconds, "0", 0},
    };
    for (const Case& c : cases) {
        FakePlayerIo io(script({c.wait}));
        // The key has to come after the longest wait of the table, 3000 ms, or it would arrive
        // during a step, where such a key ends nothing.
        io.arrivals = {at(10'000, key(PlayerKey::other))};
        EXPECT_EQ(play(io, request(c.unit)), ExitStatus::success) << c.wait;
        EXPECT_EQ(io.show_times(), (std::vector<long>{0, c.shown_at_ms})) << c.wait;
    }
}

TEST(PlayerPacing, HoldEndsTheFinalColoursWithoutAKey) {
    // No arrival is queued, so only the hold can end this run.
    FakePlayerIo io(script({"10"}));
    EXPECT_EQ(play(io, request(fade::WaitUnit::milliseconds, 40ms)), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 10}));
    EXPECT_EQ(io.given_back, 1);
}

// One way to end a play: the event, when it comes, and the exit status it has to give.
struct EndCase {
    std::string name;
    long at_ms;  // during the first step (before 10) or at the final block (after 20)
    PlayerEvent event;
    ExitStatus status;
};

// With waits of 10 and 10 the steps show at 0 and 10 and the final block at 20, so an event at 5
// meets the first step and one at 30 the final block. The same key can mean different things
// there: stop gives stopped during a step but success at the end, while an interrupt gives broken
// in both places.
TEST(PlayerEnds, EachWayOutHasItsStatusAndGivesTheColoursBackOnce) {
    const std::vector<EndCase> cases{
        {"q or Esc while playing", 5, key(PlayerKey::stop), services::ExitStatus::stopped},
        {"Ctrl+C while playing", 5, key(PlayerKey::interrupt), ExitStatus::broken},
        {"SIGTERM", 5, {PlayerEventKind::ended, {}, SIGTERM}, services::signal_status(SIGTERM)},
        {"SIGHUP", 5, {PlayerEventKind::ended, {}, SIGHUP}, services::signal_status(SIGHUP)},
        {"any key at the final block", 30, key(PlayerKey::other), ExitStatus::success},
        {"q at the final block", 30, key(PlayerKey::stop), ExitStatus::success},
        {"Space at the final block", 30, key(PlayerKey::pause), ExitStatus::success},
        {"Ctrl+C at the final block", 30, key(PlayerKey::interrupt), ExitStatus::broken},
    };
    for (const EndCase& c : cases) {
        FakePlayerIo io(script({"10", "10"}));
        // The event under test is the only arrival, so it alone must end the run.
        io.arrivals = {at(c.at_ms, c.event)};
        EXPECT_EQ(play(io), c.status) << c.name;
        EXPECT_EQ(io.given_back, 1) << c.name;
        EXPECT_FALSE(io.shown_after_give_back) << c.name;
    }
}

// What came while the terminal was asked for its colours counts before
// the first block shows.
TEST(PlayerEnds, AnEndThatCameWhileTheColoursWereAskedForShowsNothing) {
    const std::vector<EndCase> cases{
        {"q", 0, key(PlayerKey::stop), services::ExitStatus::stopped},
        {"SIGTERM", 0, {PlayerEventKind::ended, {}, SIGTERM}, services::signal_status(SIGTERM)},
    };
    // Nothing is shown, yet the colours are given back once: the terminal was already taken when
    // the waiting event was read.
    for (const EndCase& c : cases) {
        FakePlayerIo io(script({"10"}));
        io.arrivals = {at(c.at_ms, c.event)};
        EXPECT_EQ(play(io), c.status) << c.name;
        EXPECT_TRUE(io.shown.empty()) << c.name;
        EXPECT_EQ(io.given_back, 1) << c.name;
    }
    // Events at 0 that do not end the play are dropped before the first block. A pause that took
    // effect, or a redraw that was obeyed, would add shows to the plain 0 and 10.
    FakePlayerIo io(script({"10"}));
    io.arrivals = {at(0, key(PlayerKey::pause)), at(0, {PlayerEventKind::redraw, {}, 0}),
                   at(100, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 10}));
}

TEST(PlayerKeys, KeysThatEndNothingWhilePlayingChangeNothing) {
    FakePlayerIo io(script({"10", "10"}));
    // The step key acts only while paused. Had it acted here, step 2 would have shown at 4 instead
    // of 10.
    io.arrivals = {at(3, key(PlayerKey::other)), at(4, key(PlayerKey::step)),
                   at(100, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 10, 20}));
}

// Paused, the step on show keeps what was left of its wait; Right shows the
// next one at once, which then has its whole wait after the resume.
TEST(PlayerKeys, SpacePausesAndResumesAndRightStepsWhilePaused) {
    {
        // The pause at 4 leaves 6 of the first wait. The resume at 50 shows the step again, the
        // next follows at 50 + 6 = 56, and the others keep their full 10: 66 and 76. The pause and
        // the resume each count as a show, because the status line changes with them.
        FakePlayerIo io(script({"10", "10", "10"}));
        io.arrivals = {at(4, key(PlayerKey::pause)), at(50, key(PlayerKey::pause)),
                       at(500, key(PlayerKey::other))};
        EXPECT_EQ(play(io), ExitStatus::success);
        EXPECT_EQ(io.show_times(), (std::vector<long>{0, 4, 50, 56, 66, 76}));
        EXPECT_EQ(io.shown[1].status.trail, "paused");
        EXPECT_TRUE(io.shown[1].whole);
        EXPECT_EQ(io.shown[2].status.trail, "");
    }
    {
        // Right at 100 drops the 6 ms left of step 1 and shows step 2 while still paused. After
        // the resume at 200 step 2 has its whole wait, so step 3 comes at 210 and the final block
        // at 220.
        FakePlayerIo io(script({"10", "10", "10"}));
        io.arrivals = {at(4, key(PlayerKey::pause)), at(100, key(PlayerKey::step)),
                       at(200, key(PlayerKey::pause)), at(500, key(PlayerKey::other))};
        EXPECT_EQ(play(io), ExitStatus::success);
        // shows: step 1, paused, step 2 by Right, resumed, step 3, final
        EXPECT_EQ(io.show_times(), (std::vector<long>{0, 4, 100, 200, 210, 220}));
        // The resume shows step 2 once more with the same colours; only Right moved on from the
        // colours of the paused step.
        EXPECT_EQ(io.shown[2].colours, io.shown[3].colours);
        EXPECT_NE(io.shown[1].colours, io.shown[2].colours);
    }
}

// The redraw at 5 adds a show of the same step but leaves the next one due at 10. Restarting the
// wait from the redraw would move it to 15.
TEST(PlayerKeys, ARedrawSetsTheStepAgainAndKeepsTheSchedule) {
    FakePlayerIo io(script({"10", "10"}));
    io.arrivals = {at(5, {PlayerEventKind::redraw, {}, 0}), at(100, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 5, 10, 20}));
    EXPECT_EQ(io.shown[0].colours, io.shown[1].colours);
    EXPECT_TRUE(io.shown[1].whole);
}

// A resize comes as a redraw: the line is fitted to the new width.
TEST(PlayerKeys, ARedrawFitsTheLineToTheTerminalAgain) {
    FakePlayerIo io(script({"10", "10"}));
    // The fake is 40 columns wide for the first show and 80 once the redraw has come, so a width
    // read only once at the start would leave the second line narrow.
    io.terminal_columns = 40;
    io.columns_after_redraw = 80;
    io.arrivals = {at(5, {PlayerEventKind::redraw, {}, 0}), at(100, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.shown[0].status.cell_width, 1);
    EXPECT_EQ(io.shown[1].status.cell_width, 2);
    EXPECT_EQ(io.shown[1].status.lead, "step 1/2 [----------------]");
}

// A stop from 5 to 100 ms: the step on show goes on at once, and the rest
// keep their waits from there.
TEST(PlayerKeys, AContinueAfterALongStopGoesOnFromThen) {
    FakePlayerIo io(script({"10", "10", "10"}));
    io.arrivals = {at(100, {PlayerEventKind::redraw, {}, 0}), at(500, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    // Step 1 is set again at 100 and step 2, long overdue, follows at the same time. Step 3 and
    // the final block are then counted from 100, giving 110 and 120; on the old schedule they
    // would all be due at once.
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 100, 100, 110, 120}));
}

TEST(PlayerShows, ColoursAreScaledAsThePreviewsScaleThemAndClamped) {
    // A script without any wait is only a final block, so there is exactly one show to look at,
    // and it comes at time 0.
    std::string text = colour_lines(0);
    // The blank after the 1 keeps the search from matching colours 10 to 15. The length replaced
    // is that of the line's own text, which for colour 1 and the value 0 is "1 1 0 62", so the
    // line end stays in place.
    text.replace(text.find("set color 1 "), std::string("set color 1 1 0 62").size(),
                 "set color 1 64 -1 21");
    FakePlayerIo io(text);
    io.arrivals = {at(1, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    ASSERT_EQ(io.shown.size(), 1u);
    const services::Rgb colour = io.shown[0].colours.pc[1];
    // Parts run from 0 to 63 and are scaled to 255: 64 is clamped to 63 and gives 255, -1 is
    // clamped to 0, and 21 gives 21 * 255 / 63 = 85.
    EXPECT_EQ(colour.red, 255);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 85);
    EXPECT_EQ(io.shown[0].colours.pc[15].blue, 194);  // 48 of 63
}

// The bar counts the steps already done, not the one on show: step 3 of 4 has 2 behind it, so 8 of
// the 16 places are filled. It is therefore empty at step 1 and full only at the final block.
TEST(PlayerShows, TheStatusLineSaysTheStepWithABarAndTheFinalBlock) {
    FakePlayerIo io(script({"10", "10", "10", "10"}));
    io.arrivals = {at(100, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    ASSERT_EQ(io.shown.size(), 5u);
    EXPECT_EQ(io.shown[0].status.lead, "step 1/4 [----------------]");
    EXPECT_EQ(io.shown[2].status.lead, "step 3/4 [########--------]");
    EXPECT_FALSE(io.shown[2].whole);
    EXPECT_EQ(io.shown[4].status.lead, "final    [################]");
    EXPECT_EQ(io.shown[4].status.trail, "any key ends");
    EXPECT_TRUE(io.shown[4].whole);

    // Narrower, the line never wraps: the cells narrow, then the bar goes.
    struct Narrow {
        int columns;
        std::string lead;
        int cell_width;
    };
    // The cells keep the greatest width that fits without a bar, and the bar takes what is left.
    // At 60 columns two-wide cells leave room for 3 places; at 50 they would need 8 + 33 + 13 =
    // 54, so they narrow to 1 and the bar grows to 9. At 40 the 2 columns left hold no bar, and at
    // 30 the cells go altogether, which frees room for 6 places.
    for (const Narrow& n : {Narrow{80, "step 1/1 [----------------]", 2},
                            Narrow{60, "step 1/1 [---]", 2}, Narrow{50, "step 1/1 [---------]", 1},
                            Narrow{40, "step 1/1", 1}, Narrow{30, "step 1/1 [------]", 0}}) {
        FakePlayerIo narrow(script({"10"}));
        narrow.terminal_columns = n.columns;
        narrow.arrivals = {at(100, key(PlayerKey::other))};
        EXPECT_EQ(play(narrow), ExitStatus::success);
        EXPECT_EQ(narrow.shown[0].status.lead, n.lead) << n.columns;
        EXPECT_EQ(narrow.shown[0].status.cell_width, n.cell_width) << n.columns;
        // The sum is the lead, a blank and 16 cells when there are any, and 13 more columns. For
        // 60, 50 and 30 columns it comes out exactly at the limit, so a line one character longer
        // would fail here.
        const int width =
            static_cast<int>(n.lead.size()) + (n.cell_width > 0 ? 1 + 16 * n.cell_width : 0) + 13;
        EXPECT_LE(width, n.columns) << n.columns;
    }
}

// A run that has to fail before it touches the terminal: the script text, whether it can be
// opened, whether there is a terminal, and the exact status and message expected.
struct FaultCase {
    std::string name;
    std::string text;
    bool opens;
    bool terminal;
    ExitStatus status;
    std::string error;
};

// The script is checked whole before the terminal is taken.
TEST(PlayerFaults, AScriptThatCannotPlayChangesNothingAndSaysWhy) {
    // The "malformed" case cuts 25 characters from this text: the 23 of the last colour line with
    // its line end, and the line end before it. That leaves 17 + 15 = 32 lines, which is the line
    // the message names.
    const std::string good = script({"10"});
    // This holds 32767 steps, the most a script may have. The case adds one more step and a final
    // block, so it is over the limit by a single step; PlayerFaults has a further test that plays
    // exactly 32767.
    std::string longest;
    for (int step = 0; step < 32767; ++step) longest += colour_lines(1) + "wait 1\r\n";
    const std::vector<FaultCase> cases{
        {"malformed", good.substr(0, good.size() - 25), true, true, ExitStatus::malformed,
         "tarnvel: FADE.TXT:32: the final block has 15 colour lines, not 16\n"},
        {"a wait text that is not a number", script({"10", "ten"}), true, true,
         ExitStatus::malformed,
         "tarnvel: FADE.TXT:34: wait text \"ten\" is not a whole number of milliseconds\n"},
        {"a negative wait", script({"-10"}), true, true, ExitStatus::malformed,
         "tarnvel: FADE.TXT:17: wait text \"-10\" is not a whole number of milliseconds\n"},
        {"longer than any script", longest + colour_lines(1) + "wait 1\r\n" + colour_lines(1), true,
         true, ExitStatus::malformed, "tarnvel: FADE.TXT: longer than any fade script\n"},
        {"missing", good, false, true, services::error_status(services::Error::file_not_found),
         "tarnvel: FADE.TXT: File not found\n"},
        {"no terminal", good, true, false, ExitStatus::colours_unreported,
         "tarnvel: no terminal (standard output and /dev/tty are none)\n"},
    };
    for (const FaultCase& c : cases) {
        FakePlayerIo io(c.text);
        io.opens = c.opens;
        io.terminal =
            c.terminal ? services::TerminalKind::plain : services::TerminalKind::none;
        EXPECT_EQ(play(io), c.status) << c.name;
        EXPECT_EQ(io.errors, c.error) << c.name;
        // The status and message alone would not show that the terminal was left untouched, so
        // that is checked separately.
        EXPECT_FALSE(io.taken) << c.name;
        EXPECT_TRUE(io.shown.empty()) << c.name;
    }
}

// Ctrl+C, Esc or a signal while the terminal is asked for its colours end
// the run at once, before anything changes.
TEST(PlayerQuestion, AKeyOrASignalDuringTheQuestionEndsBeforeTheFirstChange) {
    struct Case {
        services::QuestionEnd end;
        int signal;
        ExitStatus status;
    };
    for (const Case& c :
         {Case{services::QuestionEnd::interrupted, 0, ExitStatus::broken},
          Case{services::QuestionEnd::stopped, 0, ExitStatus::stopped},
          Case{services::QuestionEnd::ended, SIGHUP, services::signal_status(SIGHUP)}}) {
        // No arrival is queued: the end comes from the report on the question itself. The signal
        // number counts only when the end is ended, and is 0 otherwise.
        FakePlayerIo io(script({"10"}));
        io.report.end = c.end;
        io.report.signal = c.signal;
        EXPECT_EQ(play(io), c.status);
        EXPECT_TRUE(io.shown.empty());
        // Even with nothing shown the give-back has to happen, and exactly once, since the
        // terminal was taken in order to ask it.
        EXPECT_EQ(io.given_back, 1);
        EXPECT_FALSE(io.kept);
    }
}

// Before the first change, one line says which colours the end can only
// reset; none when every colour to change was reported.
TEST(PlayerQuestion, ColoursNotReportedAreNamedBeforeTheFirstChange) {
    struct Case {
        std::string name;
        std::vector<int> missing;
        bool palette_only;
        std::string note;
    };
    const std::vector<Case> cases{
        {"all reported", {}, false, ""},
        {"tmux 3.3: entries 8-15",
         {8, 9, 10, 11, 12, 13, 14, 15},
         false,
         "tarnvel: --play: the terminal did not report its colours 8-15; they will be reset to "
         "the terminal's defaults at the end\n"},
        {"entries and a default colour",
         {0, 3, 4, 16},
         false,
         "tarnvel: --play: the terminal did not report its colours 0, 3-4 and its default text "
         "colour; the colours will be reset to the terminal's defaults at the end, and the "
         "default text colour left alone\n"},
        {"defaults alone, as urxvt: they are never set",
         {16, 17},
         false,
         "tarnvel: --play: the terminal did not report its default colours; they are left "
         "alone\n"},
        {"the background alone",
         {17},
         false,
         "tarnvel: --play: the terminal did not report its default background; it is left "
         "alone\n"},
        {"defaults alone, left alone", {16, 17}, true, ""},
        {"none",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         false,
         "tarnvel: --play: the terminal reported none of its colours; its 16 colours will be "
         "reset to the terminal's defaults at the end, and its default colours left alone (a "
         "terminal or link that drops colour changes, as mosh does, shows no fade)\n"},
        {"none, the palette alone",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         true,
         "tarnvel: --play: the terminal reported none of its colours; its 16 colours will be "
         "reset to the terminal's defaults at the end (a terminal or link that drops colour "
         "changes, as mosh does, shows no fade)\n"},
    };
    for (const Case& c : cases) {
        FakePlayerIo io(script({"10"}));
        // The fake's report starts with every slot reported, so a case lists only the exceptions.
        for (int slot : c.missing) io.report.reported[static_cast<std::size_t>(slot)] = false;
        io.arrivals = {at(500, key(PlayerKey::other))};
        fade::PlayRequest r = request();
        r.options.palette_only = c.palette_only;
        EXPECT_EQ(play(io, r), ExitStatus::success) << c.name;
        EXPECT_EQ(io.notes, c.note) << c.name;
        // The choice must also reach the terminal side, not just the wording: the default colours
        // take part exactly when palette_only is off.
        EXPECT_EQ(io.defaults, !c.palette_only) << c.name;
    }
}

// --keep keeps the final colours after a whole play, and only then.
TEST(PlayerKeep, OnlyAWholePlayKeepsTheFinalColours) {
    struct Case {
        std::string name;
        PlayerEvent event;
        long at;
        ExitStatus status;
        bool kept;
    };
    const std::vector<Case> cases{
        {"a key at the final block", key(PlayerKey::other), 500, ExitStatus::success, true},
        {"q at the final block", key(PlayerKey::stop), 500, ExitStatus::success, true},
        {"q before it", key(PlayerKey::stop), 5, services::ExitStatus::stopped, false},
        {"Ctrl+C at the final block", key(PlayerKey::interrupt), 500, ExitStatus::broken, false},
        {"SIGTERM at the final block",
         {PlayerEventKind::ended, PlayerKey::other, SIGTERM},
         500,
         services::signal_status(SIGTERM),
         false},
    };
    for (const Case& c : cases) {
        FakePlayerIo io(script({"10"}));
        io.arrivals = {at(c.at, c.event)};
        fade::PlayRequest r = request();
        r.options.keep = true;
        EXPECT_EQ(play(io, r), c.status) << c.name;
        EXPECT_EQ(io.kept, c.kept) << c.name;
        // This holds for the runs that end up keeping nothing as well, because the wish is passed
        // on before it is known how the play will end.
        EXPECT_TRUE(io.may_keep) << "told before the first change, so nothing is pushed";
    }
}

// With no safe place for the note, one line says so before the play: a
// play cut off can then only be reset.
TEST(PlayerQuestion, ANotePlaceRefusedIsSaidOnceBeforeThePlay) {
    const std::string after =
        "; after a play that is cut off, tarnvel --reset can only reset the colours to the "
        "terminal's defaults\n";
    // A refusal with a path names the place that was turned down; one with an empty path means
    // there was no place to try. Both only add a note, and the play still succeeds.
    struct Case {
        bool kept;
        std::string refused;
        std::string note;
    };
    for (const Case& c :
         {Case{true, "", ""},
          Case{false, "/tmp/x/run",
               "tarnvel: --play: /tmp/x/run is no safe place for the colour note (it must be the "
               "user's own and writable by nobody else)" +
                   after},
          Case{false, "",
               "tarnvel: --play: no place for the colour note (neither XDG_RUNTIME_DIR nor "
               "HOME)" +
                   after}}) {
        FakePlayerIo io(script({"10"}));
        io.report.note_kept = c.kept;
        io.report.note_refused = c.refused;
        io.arrivals = {at(500, key(PlayerKey::other))};
        EXPECT_EQ(play(io), ExitStatus::success);
        EXPECT_EQ(io.notes, c.note);
    }
}

// Inside GNU screen nothing reaches the terminal: the player says so and
// plays nothing; in Konsole it says the fade will not show, and plays.
TEST(PlayerTerminals, ScreenPlaysNothingAndKonsoleIsWarned) {
    FakePlayerIo screen(script({"10"}));
    // No key is queued, since the run has to end before any block shows.
    screen.terminal = services::TerminalKind::screen;
    EXPECT_EQ(play(screen), ExitStatus::colours_unreported);
    EXPECT_EQ(screen.errors,
              "tarnvel: --play: inside GNU screen, which passes no colour change on to the "
              "terminal: nothing to play\n");
    EXPECT_FALSE(screen.taken);

    FakePlayerIo konsole(script({"10"}));
    konsole.terminal = services::TerminalKind::konsole;
    konsole.arrivals = {at(500, key(PlayerKey::other))};
    EXPECT_EQ(play(konsole), ExitStatus::success);
    EXPECT_EQ(konsole.errors,
              "tarnvel: --play: Konsole takes colour changes but never shows them: the fade "
              "will not show\n");
    // The warning changes nothing in the play: the one step and the final block are both shown.
    EXPECT_EQ(konsole.shown.size(), 2u);
}

TEST(PlayerFaults, TheLongestScriptTarnvelWritesPlays) {
    std::string longest;
    for (int step = 0; step < 32767; ++step) longest += colour_lines(1) + "wait 0\r\n";
    // All waits are 0, so every block is due at time 0 and the key at 1 meets the final block. The
    // count is 32767 steps and the final block, 32768 shows.
    FakePlayerIo io(longest + colour_lines(2));
    io.arrivals = {at(1, key(PlayerKey::other))};
    EXPECT_EQ(play(io), ExitStatus::success);
    EXPECT_EQ(io.shown.size(), 32768u);
}

// The table reads the command line; the player's rules read the values.
TEST(PlayRequest, TheCommandLineGivesTheScriptTheUnitAndTheHold) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: taken
        fade::WaitUnit unit = fade::WaitUnit::milliseconds;
        std::optional<long> hold = std::nullopt;
    };
    const std::string usage = " (usage: tarnvel " + std::string(fade::k_play_usage) + ")";
    const std::vector<Case> cases{
        {{"--play", "FADE.TXT"}, ""},
        {{"--play", "-"}, ""},
        {{"--play", "FADE.TXT", "--wait-unit", "ticks"}, "", fade::WaitUnit::ticks},
        {{"--hold=1500", "--play=FADE.TXT", "--wait-unit=s"}, "", fade::WaitUnit::seconds, 1500},
        {{"--play", "FADE.TXT", "--wait-unit", "frames", "--hold", "0"},
         "",
         fade::WaitUnit::frames,
         0},
        // An empty name is the road's to refuse, as in every mode.
        {{"--play", ""}, ""},
        {{"--play", "FADE.TXT", "--hold", "1.5"},
         "--hold: \"1.5\" is not a whole number of milliseconds"},
        {{"--play", "FADE.TXT", "--hold", " 5"},
         "--hold: \" 5\" is not a whole number of milliseconds"},
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.back();
        const fade::CommandLine line = fade::read_command_line(c.arguments);
        ASSERT_EQ(line.refusal, "") << name;
        const fade::ModeArguments& given = line.arguments;
        const fade::PlayRequestParse parsed = fade::parse_play_request(
            *given.value("--play"), given.value("--wait-unit"), given.value("--hold"));
        EXPECT_EQ(parsed.error, c.error) << name;
        // After an error the request has no expected values, so the checks on it are skipped.
        if (!c.error.empty()) continue;
        EXPECT_EQ(parsed.request.script, *given.value("--play")) << name;
        EXPECT_EQ(parsed.request.unit, c.unit) << name;
        EXPECT_EQ(parsed.request.options.hold.has_value(), c.hold.has_value()) << name;
        if (c.hold) {
            EXPECT_EQ(parsed.request.options.hold->count(), *c.hold) << name;
        }
    }
}

TEST(PlayRequest, AWaitTextIsAWholeNumberOfUnitsWithBlanksAround) {
    EXPECT_EQ(fade::wait_time("\t 12 ", fade::WaitUnit::milliseconds), 12ms);
    // A tick is 1 / 18.2 s, or 54945054.9 ns, rounded to the nearest nanosecond. Keeping
    // nanoseconds rather than milliseconds stops the error from growing over many ticks.
    EXPECT_EQ(fade::wait_time("1", fade::WaitUnit::ticks), std::chrono::nanoseconds(54945055));
    // Texts with no digits, two numbers, a sign, another base or an exponent are refused, and so
    // is one of twenty nines, which is too large for 64 bits and must not wrap round to a small
    // wait.
    for (std::string_view text : {"", " ", "1 2", "+1", "0x10", "1e3", "99999999999999999999"})
        EXPECT_FALSE(fade::wait_time(text, fade::WaitUnit::milliseconds)) << text;
}

}  // namespace
