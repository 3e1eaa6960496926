// The shell script --export writes, run by dash, bash and busybox sh on a
// pseudo-terminal: the bytes of every step as the player sends them, the
// waits, and the colours given back at its end and at INT, TERM and HUP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export_fixtures.h"
#include "fade_files.h"
#include "process_runner.h"
#include "pty_session.h"

namespace {

namespace ef = export_fixtures;
namespace ff = fade_files;
using Clock = std::chrono::steady_clock;
using testing_support::PtyOptions;
using testing_support::PtySession;

struct Shell {
    const char* name;
    std::string path;
    std::vector<std::string> before_script;  // arguments before the script's name
};

const std::vector<Shell> k_shells{
    {"dash", "/bin/dash", {}},
    {"bash", "/bin/bash", {}},
    {"busybox sh", "/bin/busybox", {"sh"}},
};

std::vector<std::string> arguments_of(const Shell& shell, const std::string& script) {
    std::vector<std::string> arguments = shell.before_script;
    arguments.push_back(script);
    return arguments;
}

void export_script(const ef::Fade& fade) {
    ff::write_file("FADE.TXT", ef::script_text(fade));
    testing_support::ProcessSetup setup;
    setup.arguments = {"--export", "FADE.TXT", "--out", "PLAY.SH"};
    const testing_support::ProcessResult result = testing_support::run_process(setup);
    ASSERT_EQ(result.status, 0) << result.err;
}

std::string hex2(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// A step's bytes: OSC 4 for each entry whose colour changed, in PC order.
std::string step_bytes(const ef::Shown& colours, const ef::Shown* before, bool console) {
    std::string out;
    for (std::size_t c = 0; c < colours.size(); ++c) {
        if (before != nullptr && (*before)[c] == colours[c]) continue;
        const int entry = ef::k_ansi_entry[c];
        if (console) {
            char digit[2];
            std::snprintf(digit, sizeof digit, "%x", entry);
            out += "\x1b]P" + std::string(digit) + hex2(colours[c][0]) + hex2(colours[c][1]) +
                   hex2(colours[c][2]);
        } else {
            out += "\x1b]4;" + std::to_string(entry) + ";rgb:" + hex2(colours[c][0]) + "/" +
                   hex2(colours[c][1]) + "/" + hex2(colours[c][2]) + "\x1b\\";
        }
    }
    return out;
}

std::string give_back_bytes(bool console) {
    if (console) return "\x1b]R";
    std::string out;
    for (int entry = 0; entry < 16; ++entry) out += "\x1b]104;" + std::to_string(entry) + "\x1b\\";
    return out;
}

// Every block's bytes in turn, the final block's last.
std::string played_bytes(const ef::Fade& fade, bool console) {
    std::vector<ef::Shown> blocks;
    for (const ef::Colours& step : fade.steps) blocks.push_back(ef::shown(step));
    blocks.push_back(ef::shown(fade.final_block));
    std::string out;
    for (std::size_t at = 0; at < blocks.size(); ++at)
        out += step_bytes(blocks[at], at == 0 ? nullptr : &blocks[at - 1], console);
    return out;
}

// A fade whose colour 3 stays put after the first step, so a step sends the
// entries that changed and no others.
ef::Fade fade_with_a_still_colour(int steps, const std::string& wait) {
    ef::Fade fade = ef::moving_fade(steps, wait);
    for (ef::Colours& step : fade.steps) step[3] = {10, 20, 30};
    fade.final_block = ef::moving_colours(50);
    return fade;
}

TEST(ExportScriptTerminal, PlaysEveryStepAndGivesTheColoursBack) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = fade_with_a_still_colour(6, "150");
    export_script(fade);
    for (const Shell& shell : k_shells) {
        for (bool console : {false, true}) {
            SCOPED_TRACE(std::string(shell.name) + (console ? " on the Linux console" : ""));
            PtyOptions options;
            options.env = {console ? "TERM=linux" : "TERM=xterm-256color"};
            const auto started = Clock::now();
            PtySession session(shell.path, arguments_of(shell, "PLAY.SH"), options);
            const testing_support::ExitStatus status = session.wait_exit();
            const auto took = Clock::now() - started;
            EXPECT_EQ(status.code, 0);
            EXPECT_EQ(session.output(), played_bytes(fade, console) + give_back_bytes(console));
            // Six waits of 150 ms: never shorter, and no long way over.
            EXPECT_GE(took, std::chrono::milliseconds(900));
            EXPECT_LT(took, std::chrono::milliseconds(4000));
        }
    }
}

struct Ending {
    const char* how;
    int signal;
    bool typed;  // Ctrl+C at the terminal, not a signal sent to the shell
};

TEST(ExportScriptTerminal, ASignalGivesTheColoursBackAtOnce) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = ef::moving_fade(10, "20000");
    export_script(fade);
    const std::string first_step = step_bytes(ef::shown(fade.steps[0]), nullptr, false);
    const std::vector<Ending> endings{
        {"Ctrl+C", SIGINT, true},
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
    };
    for (const Shell& shell : k_shells) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(shell.name) + ", " + ending.how);
            PtyOptions options;
            options.env = {"TERM=xterm-256color"};
            PtySession session(shell.path, arguments_of(shell, "PLAY.SH"), options);
            ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
                return session.output() == first_step;
            }));
            const auto sent = Clock::now();
            if (ending.typed)
                session.send("\x03");
            else
                session.kill(ending.signal);
            const testing_support::ExitStatus status = session.wait_exit();
            // Well inside the 20 s the step waits: the wait does not hold the end up.
            EXPECT_LT(Clock::now() - sent, std::chrono::seconds(3));
            EXPECT_EQ(status.signal, ending.signal);
            // The terminal itself echoes the typed Ctrl+C.
            EXPECT_EQ(session.output(),
                      first_step + (ending.typed ? "^C" : "") + give_back_bytes(false));
        }
    }
}

// Where sleep takes whole seconds only, the waits are whole seconds, rounded
// against the fade's clock: three waits of 0.7 s sleep 1 s, none, then 1 s.
TEST(ExportScriptTerminal, WholeSecondsWhereSleepTakesNoFractions) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = ef::moving_fade(3, "700");
    export_script(fade);
    std::filesystem::create_directory("bin");
    const std::string log = (scratch.path() / "slept").string();
    ff::write_file("bin/sleep", "#!/bin/sh\ncase $1 in *.*) exit 1 ;; esac\necho \"$1\" >> '" +
                                    log + "'\nexec /bin/sleep \"$1\"\n");
    ::chmod("bin/sleep", 0755);
    PtyOptions options;
    options.env = {"TERM=xterm-256color",
                   "PATH=" + (scratch.path() / "bin").string() + ":/usr/bin:/bin"};
    PtySession session("/bin/dash", {"PLAY.SH"}, options);
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(session.output(), played_bytes(fade, false) + give_back_bytes(false));
    EXPECT_EQ(ff::read_file(log), "1\n1\n");
}

// Redirected, as from a login script that is not at a terminal, it plays
// nothing and changes nothing.
TEST(ExportScriptTerminal, PlaysNothingWhereItsOutputIsNoTerminal) {
    ff::ScratchDirectory scratch;
    export_script(ef::moving_fade(3, "5000"));
    for (const Shell& shell : k_shells) {
        SCOPED_TRACE(shell.name);
        testing_support::ProcessSetup setup;
        setup.program = shell.path;
        setup.arguments = arguments_of(shell, "PLAY.SH");
        const testing_support::ProcessResult result = testing_support::run_process(setup);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
