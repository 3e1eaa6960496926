/*
 * Checks the gradual change of a terminal's colours from those it reports to those of a theme,
 * first piece by piece and then as a whole run. The pure parts come first: `switch_steps` turns a
 * theme, a report and a step count into frames with waits, `theme_colours` settles the text colour
 * and background, and `parse_switch_request` judges the option values that `read_command_line` has
 * sorted. The later tests drive `run_switch` through two fakes, one handing over the theme's
 * bytes, the other holding the terminal's report and scripted events while recording what was
 * shown, kept and written as errors. Reports are indexed by terminal entry but themes by PC
 * colour, so expectations cross between the two orders.
 */
#include "modes/theme_switch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "fake_mode_io.h"
#include "fake_player_io.h"
#include "modes/command_line.h"

namespace {

using services::ExitStatus;
using services::PlayerColours;
using services::PlayerEvent;
using services::PlayerEventKind;
using services::PlayerKey;
using services::Rgb;
using testing_support::FakeModeIo;
using testing_support::FakePlayerIo;
using namespace std::chrono_literals;

// Indexed by PC colour, gives the report entry that shows it. The two orders differ by exchanging
// bits 0 and 2 of the number, with bit 3 left alone: PC colour 3 (binary 011) is entry 6 (110),
// and 11 is 14. The exchange undoes itself, so the same table also serves from entry to PC colour.
constexpr std::array<std::size_t, 16> k_entry_of_pc{0, 4,  2,  6,  1, 5,  3,  7,
                                                    8, 12, 10, 14, 9, 13, 11, 15};

// Every colour the same, and the defaults apart.
PlayerColours uniform(Rgb colour, Rgb foreground, Rgb background) {
    PlayerColours colours;
    colours.pc.fill(colour);
    colours.foreground = foreground;
    colours.background = background;
    return colours;
}

// A report of every slot, entry e as (e, 255 - e, 128), the text colour
// and the background apart.
services::ColourReport reported() {
    // Slots 0 to 15 are the palette entries, 16 is the text colour and 17 the background. Since
    // each entry's colour carries its own number, a mix-up of entries shows in the values: entry 6
    // is (6, 249, 128).
    services::ColourReport report = FakePlayerIo::all_reported();
    for (std::size_t e = 0; e < 16; ++e)
        report.colours[e] = {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(255 - e), 128};
    report.colours[16] = {200, 201, 202};
    report.colours[17] = {10, 20, 30};
    return report;
}

TEST(SwitchSteps, StartAtTheReportedColoursAndEndOnTheThemeExactly) {
    const PlayerColours theme = uniform({0xcc, 0x24, 0x1d}, {0xeb, 0xdb, 0xb2}, {0x1d, 0x20, 0x21});
    const auto steps = fade::switch_steps(theme, reported(), 3, 20ms);
    // Three steps make four frames, because the starting colours are a frame of their own. The
    // assertion stops the test here, as the lines below index the first and last frames.
    ASSERT_EQ(steps.size(), 4u);
    for (std::size_t c = 0; c < 16; ++c) {
        // PC colour 1, for example, must start as entry 4, which is (4, 251, 128), and not as
        // entry 1.
        const auto entry = static_cast<std::uint8_t>(k_entry_of_pc[c]);
        EXPECT_EQ(steps[0].colours.pc[c], (Rgb{entry, static_cast<std::uint8_t>(255 - entry), 128}))
            << "PC colour " << c << " starts at the entry that shows it";
    }
    EXPECT_EQ(steps[0].colours.foreground, (Rgb{200, 201, 202}));
    EXPECT_EQ(steps[0].colours.background, (Rgb{10, 20, 30}));
    // Compared exactly, so no rounding may be left over on the last frame.
    EXPECT_EQ(steps.back().colours, theme);
    std::vector<long> waits;
    for (const auto& step : steps)
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(step.wait).count());
    EXPECT_EQ(waits, (std::vector<long>{20, 20, 20, 0})) << "none after the last";
}

// Each component walks its own straight line at 8 bits, rounded to nearest
// (ties to even), never through the 0-63 scale: 0 to 0xcc in 2 steps
// passes 0x66, where 0-63 would give 0x69.
TEST(SwitchSteps, EachComponentIsInterpolatedAtEightBits) {
    struct Case {
        std::uint8_t from;
        std::uint8_t to;
        std::int16_t steps;
        std::vector<int> values;
    };
    // In the second case the quarter points of 255 to 0 are 191.25, 127.5 and 63.75, giving 0xbf,
    // 0x80 and 0x40; the middle one is the tie, which goes to the even 128. The last case holds
    // still and must not drift.
    const Case cases[] = {
        {0x00, 0xcc, 2, {0x00, 0x66, 0xcc}},
        {0xff, 0x00, 4, {0xff, 0xbf, 0x80, 0x40, 0x00}},
        {0x01, 0x02, 1, {0x01, 0x02}},
        {0x24, 0x24, 3, {0x24, 0x24, 0x24, 0x24}},
    };
    for (const Case& c : cases) {
        services::ColourReport report = FakePlayerIo::all_reported();
        report.colours.fill({c.from, c.from, c.from});
        // Each group aims a different component at the target and the other two at 0: red for the
        // palette, green for the text, blue for the background. Reading a wrong component or group
        // below would then give a different walk.
        const auto steps = fade::switch_steps(uniform({c.to, 0, 0}, {0, c.to, 0}, {0, 0, c.to}),
                                              report, c.steps, 1ms);
        std::vector<int> red, text_green, background_blue;
        for (const auto& step : steps) {
            // Any PC colour would do here, as both the report and the theme are the same for all
            // sixteen.
            red.push_back(step.colours.pc[9].red);
            text_green.push_back(step.colours.foreground.green);
            background_blue.push_back(step.colours.background.blue);
        }
        EXPECT_EQ(red, c.values) << int{c.from} << " to " << int{c.to};
        EXPECT_EQ(text_green, c.values) << "the text colour alike";
        EXPECT_EQ(background_blue, c.values) << "the background alike";
    }
}

// A colour the terminal did not report has no start: it shows the theme's
// from the first step.
TEST(SwitchSteps, AColourNotReportedStartsAtTheTheme) {
    services::ColourReport report = reported();
    // The flag is indexed by entry, so clearing 6 must affect PC colour 3 and not PC colour 6.
    report.reported[6] = false;   // shows PC colour 3
    report.reported[17] = false;  // the background
    const PlayerColours theme = uniform({0xcc, 0x24, 0x1d}, {1, 2, 3}, {4, 5, 6});
    const auto steps = fade::switch_steps(theme, report, 8, 20ms);
    EXPECT_EQ(steps[0].colours.pc[3], theme.pc[3]);
    EXPECT_EQ(steps[0].colours.background, theme.background);
    // PC colour 4 is shown by entry 1, which is still reported, so it starts at (1, 254, 128). One
    // missing colour does not make the others skip their walk.
    EXPECT_NE(steps[0].colours.pc[4], theme.pc[4]);
}

TEST(SwitchTheme, ItsOwnDefaultColoursElsePcColoursSevenAndZero) {
    fade::SourcePalette theme;
    // Red is 16 times the colour number, at most 240, so it fits a byte and tells which PC colour
    // a default was taken from: 7 gives 112 and 0 gives 0.
    for (std::size_t c = 0; c < 16; ++c)
        theme.colours[c] = base::eight_bit_colour({static_cast<std::uint8_t>(16 * c), 1, 2});
    const PlayerColours plain = fade::theme_colours(theme);
    EXPECT_EQ(plain.foreground, (Rgb{112, 1, 2}));
    EXPECT_EQ(plain.background, (Rgb{0, 1, 2}));
    EXPECT_EQ(plain.pc[15], (Rgb{240, 1, 2}));
    // 16 bits rounded once to 8, not through 0-63.
    theme.foreground = base::Colour{{base::fraction_component(0xcccc, 0xffff),
                                     base::fraction_component(0x2424, 0xffff),
                                     base::fraction_component(0x1d1d, 0xffff)}};
    theme.background = base::eight_bit_colour({0x1d, 0x20, 0x21});
    const PlayerColours own = fade::theme_colours(theme);
    // 0xcccc of 0xffff is exactly 0xcc of 0xff, so the byte comes back unchanged. By way of 0-63
    // it would become 50 and then 202, which is 0xca.
    EXPECT_EQ(own.foreground, (Rgb{0xcc, 0x24, 0x1d}));
    EXPECT_EQ(own.background, (Rgb{0x1d, 0x20, 0x21}));
}

// The table picks the switch's row, whose --steps and --wait the scripted
// run has too; the switch's rules read the values.
TEST(SwitchRequest, TheCommandLineGivesTheThemeAndWholeNumbersOfStepsAndMilliseconds) {
    // The values preset here are what a request must hold when its option is absent, so the first
    // case, with neither `--steps` nor `--wait`, checks the defaults of 32 steps and 20 ms.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: taken
        std::int16_t steps = 32;
        long wait = 20;
        std::optional<std::string> scheme = std::nullopt;
    };
    const std::string most = " is not a whole number of 1 to 32767";
    const std::vector<Case> cases{
        {{"--switch", "theme.conf"}, ""},
        {{"--steps=1", "--wait=0", "--switch=theme.conf"}, "", 1, 0},
        {{"--switch", "theme.conf", "--steps", "32767", "--wait", "1500", "--scheme", "dark"},
         "",
         32767,
         1500,
         "dark"},
        {{"--switch", "theme.conf", "--steps", "0"}, "--steps: \"0\"" + most},
        {{"--switch", "theme.conf", "--steps", "32768"}, "--steps: \"32768\"" + most},
        {{"--switch", "theme.conf", "--steps", "-3"}, "--steps: \"-3\"" + most},
        {{"--switch", "theme.conf", "--steps", "+3"}, "--steps: \"+3\"" + most},
        {{"--switch", "theme.conf", "--steps", " 3"}, "--steps: \" 3\"" + most},
        {{"--switch", "theme.conf", "--steps", "3x"}, "--steps: \"3x\"" + most},
        {{"--switch", "theme.conf", "--steps", ""}, "--steps: \"\"" + most},
        {{"--switch", "theme.conf", "--wait", "20ms"},
         "--wait: \"20ms\" is not a whole number of milliseconds"},
        {{"--switch", "theme.conf", "--wait", ""},
         "--wait: \"\" is not a whole number of milliseconds"},
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.back();
        const fade::CommandLine line = fade::read_command_line(c.arguments);
        // Even the cases with bad numbers must get past the command line, which accepts the
        // options without judging their values; the error then has to come from
        // `parse_switch_request`.
        ASSERT_EQ(line.refusal, "") << name;
        const fade::ModeArguments& given = line.arguments;
        const fade::SwitchRequestParse parsed =
            fade::parse_switch_request(*given.value("--switch"), given.value("--steps"),
                                       given.value("--wait"), given.value("--scheme"));
        EXPECT_EQ(parsed.error, c.error) << name;
        // After an error the request's contents are not checked.
        if (!c.error.empty()) continue;
        EXPECT_EQ(parsed.request.theme, "theme.conf");
        EXPECT_EQ(parsed.request.scheme, c.scheme) << name;
        EXPECT_EQ(parsed.request.steps, c.steps) << name;
        EXPECT_EQ(parsed.request.wait.count(), c.wait) << name;
    }
    // The scripted run's options are not the switch's.
    const std::vector<std::string> out{"--switch", "theme.conf", "--out", "x"};
    EXPECT_EQ(fade::read_command_line(out).refusal, "unknown option \"--out\" (usage: tarnvel " +
                                                        std::string(fade::k_switch_usage) + ")");
}

// A 48-byte palette file: PC colour c is (c, 2c, 3c) on the 0-63 scale.
std::string palette_file() {
    // The largest byte is 15 * 3 = 45, within the 0-63 scale and within a `char` of either sign.
    std::string bytes;
    for (int c = 0; c < 16; ++c)
        for (int k = 1; k <= 3; ++k) bytes += static_cast<char>(c * k);
    return bytes;
}

// The wait is left at the request's own default; the show times of 0, 20 and 40 in the whole run
// rest on it.
fade::SwitchRequest request(std::int16_t steps = 2) {
    fade::SwitchRequest r;
    r.theme = "theme.pal";
    r.steps = steps;
    return r;
}

// The last member is the signal number, which a key press does not have.
PlayerEvent key(PlayerKey k) {
    return {PlayerEventKind::key, k, 0};
}

// A whole switch plays by the player's own steps and keeps its colours:
// asked for the default colours too, and told beforehand that it keeps
// them, so nothing is pushed.
TEST(SwitchRun, AWholeSwitchEndsOnTheThemeAndKeepsIt) {
    FakeModeIo theme(palette_file());
    FakePlayerIo io("");
    io.report = reported();
    EXPECT_EQ(fade::run_switch(request(), theme, io), ExitStatus::success);
    EXPECT_EQ(theme.opened, "theme.pal");
    EXPECT_TRUE(io.defaults);
    EXPECT_TRUE(io.may_keep);
    EXPECT_EQ(io.show_times(), (std::vector<long>{0, 20, 40})) << "ended at once on the last";
    // PC colour 5 is (5, 10, 15) in the file; scaled by 255/63 and rounded, that is (20, 40, 61).
    EXPECT_EQ(io.shown.back().colours.pc[5], (Rgb{20, 40, 61}));
    // The palette file has no default colours of its own, so the text takes PC colour 7 and the
    // background PC colour 0.
    EXPECT_EQ(io.shown.back().colours.foreground, io.shown.back().colours.pc[7]);
    EXPECT_EQ(io.shown.back().colours.background, io.shown.back().colours.pc[0]);
    // Giving back happens once here as well as in the interrupted runs; `kept` is what tells the
    // two endings apart.
    EXPECT_EQ(io.given_back, 1);
    EXPECT_TRUE(io.kept);
    EXPECT_EQ(io.errors, "");
}

// Every other end gives the colours back, with the player's statuses.
TEST(SwitchRun, EveryEndButAWholeSwitchGivesTheColoursBack) {
    struct Case {
        const char* name;
        PlayerEvent event;
        ExitStatus status;
    };
    const Case cases[] = {
        {"q", key(PlayerKey::stop), ExitStatus::stopped},
        {"Ctrl+C", key(PlayerKey::interrupt), ExitStatus::broken},
        {"SIGTERM",
         {PlayerEventKind::ended, PlayerKey::other, SIGTERM},
         services::signal_status(SIGTERM)},
    };
    for (const Case& c : cases) {
        FakeModeIo theme(palette_file());
        FakePlayerIo io("");
        io.report = reported();
        // The event comes 10 ms into the first wait of 20 ms, so only the starting frame has been
        // shown when the run ends.
        io.arrivals = {{10ms, c.event}};
        EXPECT_EQ(fade::run_switch(request(), theme, io), c.status) << c.name;
        EXPECT_EQ(io.shown.size(), 1u) << c.name;
        EXPECT_EQ(io.given_back, 1) << c.name;
        EXPECT_FALSE(io.kept) << c.name;
    }
}

// Where there is nothing to start from or nothing would show, the switch
// says so and changes nothing; a theme it cannot read is the file's fault,
// found before the terminal is taken.
TEST(SwitchRun, RefusedWithoutAStartOrAThemeBeforeAnythingChanges) {
    using Kind = services::TerminalKind;
    struct Case {
        const char* name;
        Kind kind;
        bool reported;
        bool opens;
        ExitStatus status;
        bool taken;
        std::string error;
    };
    // GNU screen, Konsole and the Linux console are set to report colours, so their refusals must
    // come from the kind of terminal alone. Only the plain terminal that reports nothing has to be
    // taken first, since its silence is learnt by asking.
    const Case cases[] = {
        {"no terminal", Kind::none, true, true, ExitStatus::colours_unreported, false,
         "tarnvel: no terminal (standard output and /dev/tty are none)\n"},
        {"nothing reported", Kind::plain, false, true, ExitStatus::colours_unreported, true,
         "tarnvel: --switch: the terminal reported none of its colours, and a switch starts "
         "from them\n"},
        {"GNU screen", Kind::screen, true, true, ExitStatus::colours_unreported, false,
         "tarnvel: --switch: inside GNU screen, which passes no colour change on to the "
         "terminal: nothing to switch\n"},
        {"Konsole", Kind::konsole, true, true, ExitStatus::colours_unreported, false,
         "tarnvel: --switch: Konsole answers the colour question from a built-in table and "
         "never shows a colour change: nothing to switch\n"},
        {"the Linux console", Kind::linux_console, true, true, ExitStatus::colours_unreported,
         false,
         "tarnvel: --switch: the Linux console reports no colours, and a switch starts from "
         "them\n"},
        {"no theme file", Kind::plain, true, false,
         services::error_status(services::Error::file_not_found), false,
         "tarnvel: theme.pal: File not found\n"},
    };
    for (const Case& c : cases) {
        FakeModeIo theme(palette_file());
        theme.opens = c.opens;
        FakePlayerIo io("");
        io.terminal = c.kind;
        // Clears just the flags, the part of the report that says whether a colour has a start.
        if (!c.reported) io.report.reported.fill(false);
        EXPECT_EQ(fade::run_switch(request(), theme, io), c.status) << c.name;
        EXPECT_EQ(io.taken, c.taken) << c.name;
        EXPECT_TRUE(io.shown.empty()) << c.name;
        EXPECT_FALSE(io.kept) << c.name;
        EXPECT_EQ(io.errors, c.error) << c.name;
    }
}

}  // namespace
