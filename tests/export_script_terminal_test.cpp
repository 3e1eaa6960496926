// The shell script --export writes, run by dash, bash and busybox sh on a
// pseudo-terminal whose far side answers the colour questions as terminals
// do (or not at all): the questions, the bytes of every step as the player
// sends them with the pair that makes xterm draw, the waits, and exactly the
// reported colours given back at its end, at INT, TERM and HUP, and at
// Ctrl+Z, the step set again at fg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour_far_side.h"
#include "export_fixtures.h"
#include "fade_files.h"
#include "process_checks.h"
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

constexpr std::string_view k_begin = "\x1b[?2026h";
constexpr std::string_view k_end = "\x1b[?2026l";

// A step's bytes: OSC 4 for each entry whose colour changed, in PC order,
// in the synchronized-update pair.
std::string step_bytes(const ef::Shown& colours, const ef::Shown* before, bool console) {
    std::string out(k_begin);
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
    // A block that changes nothing writes nothing.
    return out == k_begin ? std::string() : out + std::string(k_end);
}

// The colour questions, one an entry, each fenced by a DA1 request.
std::string questions() {
    std::string out;
    for (int entry = 0; entry < 16; ++entry)
        out += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\\x1b[c";
    return out;
}

// How the far side answers entry e's question: the bytes, or nothing.
using Answers = std::array<std::optional<std::string>, 16>;

// As the terminals FORMATS.md lists answer: 4 digits and ST, 2 and BEL,
// tmux 3.3 with no entry number, old urxvt's rgba: and bare ESC, 3 and 1
// digits; entry 4 unanswered, entry 6 answered with what is no colour.
Answers varied_answers() {
    Answers answers;
    for (int entry = 0; entry < 16; ++entry)
        answers[static_cast<std::size_t>(entry)] = "\x1b]4;" + std::to_string(entry) +
                                                   ";rgb:" + hex2(entry) + hex2(entry) +
                                                   "/1234/abcd\x1b\\";
    answers[1] = "\x1b]4;1;rgb:ab/cd/ef\a";
    answers[2] = "\x1b]4;rgb:1/2/3\x1b\\";
    answers[3] = "\x1b]4;3;rgba:aaaa/bbbb/cccc/ffff\x1b";
    answers[4] = std::nullopt;
    answers[5] = "\x1b]4;5;rgb:123/456/789\x1b\\";
    answers[6] = "\x1b]4;6;rgb:12/34/56%n\x1b\\";
    return answers;
}

// The colour each answer reports, as the script sets it back.
std::optional<std::string> reported(const Answers& answers, int entry) {
    static const std::array<std::optional<std::string>, 7> k_first{
        "rgb:0000/1234/abcd", "rgb:ab/cd/ef",    "rgb:1/2/3", "rgba:aaaa/bbbb/cccc/ffff",
        std::nullopt,         "rgb:123/456/789", std::nullopt};
    if (!answers[static_cast<std::size_t>(entry)]) return std::nullopt;
    if (entry < 7) return k_first[static_cast<std::size_t>(entry)];
    return "rgb:" + hex2(entry) + hex2(entry) + "/1234/abcd";
}

// A far side that answers each question and each DA1 in order, whatever
// pieces the questions come in; DA1 unanswered when `fences` is false.
std::function<std::string(std::string_view)> far_side(const Answers& answers, bool fences) {
    auto seen = std::make_shared<std::string>();
    auto looked = std::make_shared<std::size_t>(0);
    return [=](std::string_view bytes) {
        seen->append(bytes);
        std::string replies;
        for (;;) {
            const std::size_t question = seen->find("\x1b]4;", *looked);
            const std::size_t fence = seen->find("\x1b[c", *looked);
            if (question != std::string::npos && question < fence) {
                const std::size_t ends = seen->find("\x1b\\", question);
                if (ends == std::string::npos) break;
                const std::string body = seen->substr(question + 4, ends - question - 4);
                if (body.ends_with(";?")) {
                    const int entry = std::stoi(body);
                    if (entry >= 0 && entry < 16 && answers[static_cast<std::size_t>(entry)])
                        replies += *answers[static_cast<std::size_t>(entry)];
                }
                *looked = ends + 2;
            } else if (fence != std::string::npos) {
                if (fences) replies += "\x1b[?64;1;2;6;22c";
                *looked = fence + 3;
            } else {
                break;
            }
        }
        return replies;
    };
}

// What gives the colours back: each reported one exactly, the terminal's
// own default for the others; the console's own reset.
std::string give_back_bytes(const Answers& answers, bool console) {
    if (console) return "\x1b]R";
    std::string out(k_begin);
    for (int entry = 0; entry < 16; ++entry) {
        const std::optional<std::string> colour = reported(answers, entry);
        out += colour ? "\x1b]4;" + std::to_string(entry) + ";" + *colour + "\x1b\\"
                      : "\x1b]104;" + std::to_string(entry) + "\x1b\\";
    }
    return out + std::string(k_end);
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

// Every entry set to the step's colours, in entry order, as fg sets it again.
std::string whole_step_bytes(const ef::Shown& colours) {
    std::array<std::string, 16> by_entry;
    for (std::size_t c = 0; c < colours.size(); ++c)
        by_entry[static_cast<std::size_t>(ef::k_ansi_entry[c])] =
            "\x1b]4;" + std::to_string(ef::k_ansi_entry[c]) + ";rgb:" + hex2(colours[c][0]) + "/" +
            hex2(colours[c][1]) + "/" + hex2(colours[c][2]) + "\x1b\\";
    std::string out(k_begin);
    for (const std::string& set : by_entry) out += set;
    return out + std::string(k_end);
}

// A fade whose colour 3 stays put after the first step, so a step sends the
// entries that changed and no others.
ef::Fade fade_with_a_still_colour(int steps, const std::string& wait) {
    ef::Fade fade = ef::moving_fade(steps, wait);
    for (ef::Colours& step : fade.steps) step[3] = {10, 20, 30};
    fade.final_block = ef::moving_colours(50);
    return fade;
}

struct FarSide {
    const char* what;
    Answers answers;
    bool fences;
    bool answers_at_all;  // false: the emulator's own answers (DA1, no colours)
};

const std::vector<FarSide> k_far_sides{
    {"a terminal that answers as terminals do", varied_answers(), true, true},
    {"a terminal that answers DA1 and no colour", Answers{}, true, false},
    {"a terminal that answers nothing", Answers{}, false, true},
};

PtyOptions options_for(const FarSide& far, const std::string& term) {
    PtyOptions options;
    options.env = {"TERM=" + term};
    if (far.answers_at_all) options.answer = far_side(far.answers, far.fences);
    return options;
}

TEST(ExportScriptTerminal, AsksPlaysEveryStepAndGivesBackWhatWasReported) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = fade_with_a_still_colour(6, "150");
    export_script(fade);
    for (const Shell& shell : k_shells) {
        for (const FarSide& far : k_far_sides) {
            SCOPED_TRACE(std::string(shell.name) + ", " + far.what);
            const auto started = Clock::now();
            PtySession session(shell.path, arguments_of(shell, "PLAY.SH"),
                               options_for(far, "xterm-256color"));
            const testing_support::ExitStatus status = session.wait_exit();
            const auto took = Clock::now() - started;
            EXPECT_EQ(status.code, 0);
            EXPECT_EQ(session.output(), questions() + played_bytes(fade, false) +
                                            give_back_bytes(far.answers, false));
            // Six waits of 150 ms, and a second at most for a terminal that
            // answers nothing: never shorter, and no long way over.
            EXPECT_GE(took, std::chrono::milliseconds(900));
            EXPECT_LT(took, std::chrono::milliseconds(far.fences ? 4000 : 5000));
        }
    }
}

// The console answers no colour question: nothing is asked, and its own
// reset gives the colours back.
TEST(ExportScriptTerminal, OnTheConsoleSetsItsOwnWayAndResets) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = fade_with_a_still_colour(3, "50");
    export_script(fade);
    for (const Shell& shell : k_shells) {
        SCOPED_TRACE(shell.name);
        PtySession session(shell.path, arguments_of(shell, "PLAY.SH"),
                           options_for(k_far_sides[0], "linux"));
        EXPECT_EQ(session.wait_exit().code, 0);
        EXPECT_EQ(session.output(), played_bytes(fade, true) + give_back_bytes({}, true));
    }
}

struct Ending {
    const char* how;
    int signal;
    bool typed;  // Ctrl+C at the terminal, not a signal sent to the shell
};

TEST(ExportScriptTerminal, ASignalGivesBackWhatWasReportedAtOnce) {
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
    const FarSide& far = k_far_sides[0];
    for (const Shell& shell : k_shells) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(shell.name) + ", " + ending.how);
            PtySession session(shell.path, arguments_of(shell, "PLAY.SH"),
                               options_for(far, "xterm-256color"));
            ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
                return session.output() == questions() + first_step;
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
            EXPECT_EQ(session.output(), questions() + first_step + (ending.typed ? "^C" : "") +
                                            give_back_bytes(far.answers, false));
        }
    }
}

// Ctrl+Z gives the colours back before the script stops; fg sets the step
// it stopped in again, and the fade goes on to its end.
TEST(ExportScriptTerminal, CtrlZGivesTheColoursBackAndFgSetsTheStepAgain) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = ef::moving_fade(3, "1000");
    export_script(fade);
    const std::string first_step = step_bytes(ef::shown(fade.steps[0]), nullptr, false);
    const FarSide& far = k_far_sides[0];
    const std::string back = give_back_bytes(far.answers, false);
    for (const Shell& shell : k_shells) {
        SCOPED_TRACE(shell.name);
        PtySession session(shell.path, arguments_of(shell, "PLAY.SH"),
                           options_for(far, "xterm-256color"));
        ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
            return session.output() == questions() + first_step;
        }));
        session.send("\x1a");
        ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
            return session.output().ends_with(back) &&
                   testing_support::process_state(session.pid()) == 'T';
        }));
        session.kill(SIGCONT);
        EXPECT_EQ(session.wait_exit().code, 0);
        const std::string played = played_bytes(fade, false);
        EXPECT_EQ(session.output(), questions() + first_step + "^Z" + back +
                                        whole_step_bytes(ef::shown(fade.steps[0])) +
                                        played.substr(first_step.size()) + back);
    }
}

// On a far side that keeps a colour table, every end leaves the terminal
// with the colours it had, not its built-in ones: a whole play, SIGTERM, and
// a Ctrl+Z (while stopped), then fg and the rest of the fade.
TEST(ExportScriptTerminal, EveryEndLeavesTheColoursTheTerminalHad) {
    ff::ScratchDirectory scratch;
    const ef::Fade fade = ef::moving_fade(3, "600");
    export_script(fade);
    const std::string first_step = step_bytes(ef::shown(fade.steps[0]), nullptr, false);
    auto entries = [](const testing_support::FarColours& colours) {
        return std::vector<testing_support::FarColour>(colours.begin(), colours.begin() + 16);
    };
    const auto theme = entries(testing_support::ColourFarSide::theme());
    for (const Shell& shell : k_shells) {
        for (const char* end : {"a whole play", "SIGTERM", "Ctrl+Z and fg"}) {
            SCOPED_TRACE(std::string(shell.name) + ", " + end);
            testing_support::ColourFarSide far;
            PtyOptions options;
            options.env = {"TERM=xterm-256color"};
            options.answer = far.answerer();
            PtySession session(shell.path, arguments_of(shell, "PLAY.SH"), options);
            ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
                return session.output().ends_with(first_step);
            }));
            EXPECT_NE(entries(far.colours()), theme);
            if (std::string_view(end) == "SIGTERM") {
                session.kill(SIGTERM);
                EXPECT_EQ(session.wait_exit().signal, SIGTERM);
            } else {
                if (std::string_view(end) == "Ctrl+Z and fg") {
                    session.send("\x1a");
                    ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
                        return testing_support::process_state(session.pid()) == 'T';
                    }));
                    session.read_pending();
                    EXPECT_EQ(entries(far.colours()), theme);
                    session.kill(SIGCONT);
                }
                EXPECT_EQ(session.wait_exit().code, 0);
            }
            EXPECT_EQ(entries(far.colours()), theme);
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
    PtyOptions options = options_for(k_far_sides[0], "xterm-256color");
    options.env.push_back("PATH=" + (scratch.path() / "bin").string() + ":/usr/bin:/bin");
    PtySession session("/bin/dash", {"PLAY.SH"}, options);
    EXPECT_EQ(session.wait_exit().code, 0);
    EXPECT_EQ(session.output(), questions() + played_bytes(fade, false) +
                                    give_back_bytes(k_far_sides[0].answers, false));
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
