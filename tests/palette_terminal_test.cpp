// The terminal's own colours as a palette, on a pseudo-terminal whose test
// terminal answers the colour questions as xterm does (4 hex digits, ST),
// as tmux does (2 digits, BEL), or not at all: the colours read, in the PC's
// order and on the 0-63 scale, and at every end the terminal's modes as they
// were and nothing left on its input for the shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fade_files.h"
#include "process_runner.h"
#include "pty_session.h"
#include "terminal_modes.h"

namespace {

namespace ff = fade_files;
using testing_support::waiting_input;
using testing_support::PtyOptions;
using testing_support::PtySession;

// `lagging` answers its first 4 questions at once and holds the rest back
// until it is asked again after the time ran out, and then a moment more.
// `theme` answers with 8-bit colours in 4 digits (entry 1 rgb:cccc/2424/1d1d)
// and its default colours too.
enum class Answers { four_digits, two_digits, silent, lagging, theme };

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Entry n of the test terminal's theme: red n/15 of full, green the rest,
// blue a half just above the middle, in the answer's own digits.
std::string theme_colour(Answers kind, unsigned n) {
    if (kind == Answers::theme) {
        const std::string byte = hex(n == 1 ? 0xcc : 0x10 + 7 * n, 2);
        return n == 1 ? "cccc/2424/1d1d" : byte + byte + "/2424/" + byte + byte;
    }
    if (kind == Answers::four_digits || kind == Answers::lagging)
        return hex(n * 0x1111, 4) + "/" + hex(0xffff - n * 0x1111, 4) + "/8080";
    return hex(n * 0x11, 2) + "/" + hex(0xff - n * 0x11, 2) + "/80";
}

// The palette file of that theme: PC colour c is the terminal's entry
// 0,4,2,6,1,5,3,7,8,12,10,14,9,13,11,15 (c); n/15 of 63 is 4.2 n, rounded,
// and 0x80 (or 0x8080) of 63 is 31.6, so 32.
std::string theme_palette_file() {
    constexpr unsigned entry_of_pc[] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    std::string bytes;
    for (unsigned entry : entry_of_pc) {
        const unsigned red = (entry * 42 + 5) / 10;
        bytes += {static_cast<char>(red), static_cast<char>(63 - red), static_cast<char>(32)};
    }
    return bytes;
}

// Answers each question as it comes: OSC 4 entry questions with the theme,
// the DA1 fences with a VT220's attributes; a silent terminal answers none.
std::function<std::string(std::string_view)> test_terminal(Answers kind) {
    struct State {
        std::string seen;
        std::size_t at = 0;
        int fences = 0;
        std::string held;
    };
    auto state = std::make_shared<State>();
    return [kind, state](std::string_view bytes) {
        state->seen += bytes;
        std::string out;
        for (;;) {
            const std::size_t question = state->seen.find('\x1b', state->at);
            if (question == std::string::npos) break;
            const std::string_view rest = std::string_view(state->seen).substr(question);
            std::string& answer =
                kind == Answers::lagging && state->fences >= 4 ? state->held : out;
            if (rest.starts_with("\x1b[c")) {
                if (kind != Answers::silent) answer += "\x1b[?62;22c";
                ++state->fences;
                state->at = question + 3;
                continue;
            }
            // The default colours are asked too; only `theme` tells them.
            if (rest.starts_with("\x1b]10;?\x1b\\") || rest.starts_with("\x1b]11;?\x1b\\")) {
                if (kind == Answers::theme)
                    answer += std::string(rest.substr(0, 5)) +
                              (rest[3] == '0' ? "rgb:ebeb/dbdb/b2b2" : "rgb:2828/2828/2828") +
                              "\x1b\\";
                state->at = question + 8;
                continue;
            }
            const std::size_t end = rest.find(";?\x1b\\");
            if (!rest.starts_with("\x1b]4;") || end == std::string_view::npos) break;
            const std::string entry(rest.substr(4, end - 4));
            const std::string colour = theme_colour(kind, static_cast<unsigned>(std::stoi(entry)));
            if (kind == Answers::two_digits)
                answer += "\x1b]4;" + entry + ";rgb:" + colour + "\a";
            else if (kind != Answers::silent)
                answer += "\x1b]4;" + entry + ";rgb:" + colour + "\x1b\\";
            state->at = question + end + 4;
        }
        if (kind == Answers::lagging && state->fences > 18) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            out += std::exchange(state->held, {});
        }
        return out;
    };
}

class TerminalPalette : public testing::Test {
  protected:
    PtyOptions options(Answers kind) const {
        PtyOptions o;
        o.working_directory = dir_.path().string();
        o.env = {"TERM=xterm"};
        o.answer = test_terminal(kind);
        return o;
    }

    // Runs on the terminal; its modes and input as the shell left them.
    testing_support::ExitStatus run(const std::vector<std::string>& arguments, Answers kind,
                                    std::string* output = nullptr) {
        const termios before = testing_support::new_terminal_modes();
        PtySession session(TARNVEL_BINARY, arguments, options(kind));
        const testing_support::ExitStatus status = session.wait_exit();
        EXPECT_TRUE(testing_support::same_modes(session.terminal_modes(), before));
        EXPECT_EQ(waiting_input(session.device_name()), 0) << "nothing is left for the shell";
        if (output != nullptr) *output = session.output();
        return status;
    }

    ff::ScratchDirectory dir_;
};

TEST_F(TerminalPalette, TheColoursTheTerminalReportsAreThePaletteInPcOrder) {
    const std::vector<std::string> fade{"--white", "--steps", "3", "--wait", "1", "--out"};
    for (Answers kind : {Answers::four_digits, Answers::two_digits}) {
        SCOPED_TRACE(kind == Answers::four_digits ? "4 digits" : "2 digits");
        EXPECT_EQ(run({"--palette", "terminal", "--out", "theme.pal"}, kind).code, 0);
        EXPECT_EQ(ff::read_file(dir_.path() / "theme.pal"), theme_palette_file());

        std::vector<std::string> from_terminal{"--from", "terminal"};
        from_terminal.insert(from_terminal.end(), fade.begin(), fade.end());
        from_terminal.emplace_back("fade.txt");
        EXPECT_EQ(run(from_terminal, kind).code, 0);
        testing_support::ProcessSetup from_file;
        from_file.arguments = {"--from", "theme.pal"};
        from_file.arguments.insert(from_file.arguments.end(), fade.begin(), fade.end());
        from_file.arguments.emplace_back("-");
        from_file.directory = dir_.path();
        const testing_support::ProcessResult expected = testing_support::run_process(from_file);
        ASSERT_EQ(expected.status, 0);
        EXPECT_EQ(ff::read_file(dir_.path() / "fade.txt"), expected.out);

        std::string shown;
        EXPECT_EQ(run({"--palette", "terminal"}, kind, &shown).code, 0);
        EXPECT_NE(shown.find("terminal: the terminal's own 16 colours, shown "), std::string::npos)
            << shown;
        std::filesystem::remove(dir_.path() / "theme.pal");
        std::filesystem::remove(dir_.path() / "fade.txt");
    }
}

// A theme's 8-bit colours, reported in 4 digits, are written as they were
// set, the default colours beside them.
TEST_F(TerminalPalette, AThemeWrittenFromTheTerminalKeepsItsEightBitColoursAndDefaults) {
    EXPECT_EQ(run({"--palette", "terminal", "--out", "mine.conf"}, Answers::theme).code, 0);
    const std::string theme = ff::read_file(dir_.path() / "mine.conf");
    EXPECT_NE(theme.find("\ncolor1 #cc241d\n"), std::string::npos) << theme;
    EXPECT_NE(theme.find("\ncolor2 #1e241e\n"), std::string::npos) << theme;
    EXPECT_NE(theme.find("\nforeground #ebdbb2\nbackground #282828\n"), std::string::npos) << theme;
}

// Its late answers are awaited and taken, so none reaches the shell; the
// line says how many came in time, however many that was on a busy machine.
TEST_F(TerminalPalette, ATerminalThatAnswersTooLateIsStatusSixtySixAndLeavesNothing) {
    std::string output;
    EXPECT_EQ(run({"--palette", "terminal"}, Answers::lagging, &output).code, 66);
    EXPECT_TRUE(std::regex_search(
        output, std::regex("tarnvel: terminal: the terminal (did not report its colours|reported "
                           "([1-9]|1[0-5]) of its 16 colours)\r\n$")))
        << output;
}

TEST_F(TerminalPalette, ATerminalThatDoesNotAnswerIsStatusSixtySixWithOneLine) {
    const std::vector<std::vector<std::string>> readers{
        {"--from", "terminal", "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
        {"--from", "theme.pal", "--to", "terminal", "--steps", "3", "--wait", "1", "--out", "-"},
        {"--palette", "terminal"},
        {"--palette", "terminal", "--out", "new.pal"},
    };
    ff::write_file(dir_.path() / "theme.pal", theme_palette_file());
    for (const std::vector<std::string>& reader : readers) {
        SCOPED_TRACE(reader.front() + " " + reader[1] + " " + reader.back());
        std::string output;
        EXPECT_EQ(run(reader, Answers::silent, &output).code, 66);
        EXPECT_TRUE(
            output.ends_with("tarnvel: terminal: the terminal did not report its colours\r\n"))
            << output;
        EXPECT_EQ(ff::entries(dir_.path()), std::vector<std::string>{"theme.pal"});
    }
}

// Ctrl+C and Esc while the terminal is asked end the run at once (130, 1)
// with no line and nothing written, in every mode that reads the terminal's
// colours; the terminal as it was.
TEST_F(TerminalPalette, CtrlCAndEscDuringTheQuestionEndTheRunAtOnce) {
    const std::vector<std::vector<std::string>> readers{
        {"--from", "terminal", "--white", "--steps", "3", "--wait", "1", "--out", "fade.txt"},
        {"--palette", "terminal"},
    };
    const std::string question_end = "\x1b]11;?\x1b\\\x1b[c";
    for (const std::vector<std::string>& reader : readers) {
        for (const auto& [key, status] : {std::pair{"\x03", 130}, std::pair{"\x1b", 1}}) {
            SCOPED_TRACE(reader.front() + " " + reader[1] + (status == 1 ? " Esc" : " Ctrl+C"));
            const termios before = testing_support::new_terminal_modes();
            PtySession session(TARNVEL_BINARY, reader, options(Answers::silent));
            ASSERT_TRUE(session.wait_for([&](const testing_support::VtermScreen&) {
                return session.output().find(question_end) != std::string::npos;
            }));
            session.send(key);
            EXPECT_EQ(session.wait_exit().code, status);
            EXPECT_TRUE(session.output().ends_with(question_end)) << session.output();
            EXPECT_TRUE(testing_support::same_modes(session.terminal_modes(), before));
            EXPECT_EQ(waiting_input(session.device_name()), 0);
            EXPECT_TRUE(ff::entries(dir_.path()).empty());
        }
    }
}

// Konsole answers from a built-in table, not with the colours it shows, and
// GNU screen answers nothing: neither is asked, and the refusal says why.
TEST_F(TerminalPalette, KonsoleAndScreenAreRefusedWithTheReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"KONSOLE_VERSION=230804",
         "Konsole answers the colour question from a built-in table, not with the colours it "
         "shows"},
        {"STY=1.pts-0.host", "GNU screen answers no colour question"},
    };
    for (const auto& [variable, reason] : cases) {
        PtyOptions o = options(Answers::four_digits);
        o.env.push_back(variable);
        PtySession session(TARNVEL_BINARY, {"--palette", "terminal"}, o);
        EXPECT_EQ(session.wait_exit().code, 66);
        EXPECT_EQ(session.output(), "tarnvel: terminal: " + reason + "\r\n");
    }
}

}  // namespace
