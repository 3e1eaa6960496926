// A theme switch end to end on a pseudo-terminal whose far side keeps its
// colours as a terminal does: the last step is the theme exactly and stays,
// --reset gives back the colours from before, and every other end gives
// them back at once.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "colour_far_side.h"
#include "fade_files.h"
#include "process_checks.h"
#include "pty_session.h"

namespace {

using testing_support::ColourFarSide;
using testing_support::count_of;
using testing_support::FarColour;
using testing_support::FarColours;
using testing_support::FarSideOptions;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::VtermScreen;

const std::string k_step_start = "\x1b[?2026h";

// A kitty theme with its own default colours, in ANSI order.
const std::vector<std::string> k_theme{"282828", "cc241d", "98971a", "d79921", "458588", "b16286",
                                       "689d6a", "a89984", "928374", "fb4934", "b8bb26", "fabd2f",
                                       "83a598", "d3869b", "8ec07c", "ebdbb2"};
const std::string k_theme_foreground = "ebdbb2";
const std::string k_theme_background = "1d2021";

std::string kitty_theme() {
    std::string text =
        "foreground #" + k_theme_foreground + "\nbackground #" + k_theme_background + "\n";
    for (std::size_t n = 0; n < k_theme.size(); ++n)
        text += "color" + std::to_string(n) + " #" + k_theme[n] + "\n";
    return text;
}

// An 8-bit "rrggbb" as the far side keeps it.
FarColour far_colour(const std::string& hex) {
    FarColour colour{};
    for (std::size_t k = 0; k < 3; ++k)
        colour[k] = static_cast<std::uint16_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16) * 257);
    return colour;
}

FarColours theme_colours() {
    FarColours colours{};
    for (std::size_t n = 0; n < k_theme.size(); ++n) colours[n] = far_colour(k_theme[n]);
    colours[16] = far_colour(k_theme_foreground);
    colours[17] = far_colour(k_theme_background);
    return colours;
}

// Entry 1 set by the user to a colour no 8-bit value holds, before the
// switch: only an exact give-back brings it back.
const std::string k_set_before = "printf '\\033]4;1;rgb:1234/5678/9abc\\033\\\\'; ";

FarColours colours_before() {
    FarColours colours = ColourFarSide::theme();
    colours[1] = {0x1234, 0x5678, 0x9abc};
    return colours;
}

std::string hex_pair(int n) {
    const char* digits = "0123456789abcdef";
    return {digits[n / 16], digits[n % 16]};
}

class SwitchOnTerminal : public testing::Test {
  protected:
    SwitchOnTerminal() {
        fade_files::write_file("theme.conf", kitty_theme());
        std::filesystem::create_directory(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    PtyOptions options(ColourFarSide& far) {
        PtyOptions o;
        o.working_directory = scratch_.path().string();
        o.env = {"TERM=xterm", "XDG_RUNTIME_DIR=" + runtime().string()};
        o.answer = far.answerer();
        return o;
    }
    std::filesystem::path runtime() const { return scratch_.path() / "run"; }

    // The shell sets entry 1, then runs `command` (with "$0" for tarnvel).
    PtySession shell(ColourFarSide& far, const std::string& command) {
        return PtySession("/bin/sh", {"-c", k_set_before + command, TARNVEL_BINARY}, options(far));
    }

    fade_files::ScratchDirectory scratch_;
};

// The last step sends the theme's own values and default colours, not
// values passed through the 0-63 scale, and they stay: nothing is pushed,
// popped or given back.
TEST_F(SwitchOnTerminal, TheLastStepIsTheThemeExactlyAndStays) {
    ColourFarSide far;
    PtySession session = shell(far, "exec \"$0\" --switch theme.conf --steps 4 --wait 5");
    EXPECT_EQ(session.wait_exit().code, 0);
    const std::string& out = session.output();
    EXPECT_EQ(count_of(out, k_step_start), 5u) << "the reported colours, then 4 steps";
    const std::string last = out.substr(out.rfind(k_step_start));
    EXPECT_NE(last.find("\x1b]4;1;rgb:cc/24/1d\x1b\\"), std::string::npos) << last;
    EXPECT_NE(last.find("\x1b]10;rgb:eb/db/b2\x1b\\"), std::string::npos) << last;
    EXPECT_NE(last.find("\x1b]11;rgb:1d/20/21\x1b\\"), std::string::npos) << last;
    EXPECT_EQ(far.colours(), theme_colours());
    EXPECT_EQ(far.pushes(), 0);
    EXPECT_EQ(far.pops(), 0);
}

// The switch keeps its colours and notes those before it: --reset gives
// them back exactly, the one no 8-bit value holds included, where the
// terminal's own defaults would be all a lost note could give.
TEST_F(SwitchOnTerminal, ResetAfterASwitchGivesBackTheColoursFromBefore) {
    ColourFarSide far;
    PtySession session =
        shell(far, "\"$0\" --switch theme.conf --steps 2 --wait 1 && exec \"$0\" --reset");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.colours(), colours_before());
    EXPECT_TRUE(std::filesystem::is_empty(runtime() / "tarnvel")) << "the note is used up";
}

// A second switch stopped goes back to the theme on the screen, the first
// switch's; --reset then still gives the colours from before the first.
TEST_F(SwitchOnTerminal, ASecondSwitchStoppedGoesBackToTheFirstsTheme) {
    std::string other;
    for (int n = 0; n < 16; ++n)
        other += "color" + std::to_string(n) + " #10" + hex_pair(n) + "30\n";
    fade_files::write_file("other.conf", other);
    ColourFarSide far;
    PtySession session = shell(far,
                               "\"$0\" --switch theme.conf --steps 1 --wait 1 && "
                               "\"$0\" --switch other.conf --steps 3 --wait 10000; read line; "
                               "exec \"$0\" --reset");
    ASSERT_TRUE(session.wait_for_text("step 1/3"));
    session.send("q");
    const std::string children = "task/" + std::to_string(session.pid()) + "/children";
    ASSERT_TRUE(testing_support::comes_to(
        [&] { return testing_support::proc_file(session.pid(), children).empty(); },
        "the second switch's end"));
    session.read_pending();
    EXPECT_EQ(far.colours(), theme_colours());
    session.send("\r");
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(far.colours(), colours_before());
}

struct EndCase {
    const char* name;
    std::string keys;  // typed once the first step shows; none: `signal` sent
    int signal;
    int status;
};

class SwitchEnds : public SwitchOnTerminal, public testing::WithParamInterface<EndCase> {};

// Stopped before its last step, the switch gives back every colour it
// changed, exactly, and leaves no note for --reset.
TEST_P(SwitchEnds, AStoppedSwitchGivesTheColoursBackExactly) {
    const EndCase& c = GetParam();
    ColourFarSide far;
    PtySession session = shell(far, "exec \"$0\" --switch theme.conf --steps 3 --wait 10000");
    ASSERT_TRUE(session.wait_for_text("step 1/3"));
    if (!c.keys.empty())
        session.send(c.keys);
    else
        session.kill(c.signal);
    EXPECT_EQ(session.wait_exit().code, c.status);
    EXPECT_EQ(far.colours(), colours_before());
    EXPECT_TRUE(std::filesystem::is_empty(runtime() / "tarnvel")) << "nothing left to reset";
}

const EndCase k_ends[] = {
    {"Q", "q", 0, 1},
    {"CtrlC", "\x03", 0, 130},
    {"SigTerm", "", SIGTERM, 128 + SIGTERM},
};
INSTANTIATE_TEST_SUITE_P(Ends, SwitchEnds, testing::ValuesIn(k_ends),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that reports none of its colours gives the switch no start:
// it says so and changes nothing.
TEST_F(SwitchOnTerminal, ATerminalThatReportsNothingIsRefused) {
    ColourFarSide far(FarSideOptions{.answers_held = true});
    PtySession session(TARNVEL_BINARY, {"--switch", "theme.conf"}, options(far));
    EXPECT_EQ(session.wait_exit().code, 66);
    EXPECT_NE(session.output().find("tarnvel: --switch: the terminal reported none of its "
                                    "colours, and a switch starts from them"),
              std::string::npos)
        << session.output();
    EXPECT_EQ(session.output().find(k_step_start), std::string::npos);
    EXPECT_EQ(far.colours(), ColourFarSide::theme());
}

}  // namespace
