// The arguments a Linux user expects: --help and --version on standard
// output without touching the terminal, anything else refused with status 2;
// and the installed program with its manual page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pty_session.h"

namespace {

struct Ran {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(int fd) {
    std::string text;
    std::array<char, 4096> buffer;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        text.append(buffer.data(), static_cast<std::size_t>(got));
    return text;
}

Ran run_program(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(err), 2);
        std::vector<char*> argv{const_cast<char*>(TARNVEL_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(TARNVEL_BINARY, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::rewind(out);
    std::rewind(err);
    Ran result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(::fileno(out)),
               slurp(::fileno(err))};
    std::fclose(out);
    std::fclose(err);
    return result;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Ran help = run_program({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tarnvel\n", 0), 0u);
    EXPECT_NE(help.out.find("--preview FILE"), std::string::npos);
    EXPECT_NE(help.out.find("README"), std::string::npos);
    EXPECT_EQ(help.err, "");

    Ran version = run_program({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarnvel " TARNVEL_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsOneLineOnStandardErrorAndStatusTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"-h"}, {"file.pal"}, {"--help", "extra"}}) {
        Ran bad = run_program(args);
        EXPECT_EQ(bad.status, 2) << args.back();
        EXPECT_EQ(bad.out, "") << args.back();
        EXPECT_EQ(bad.err,
                  "tarnvel: unknown argument '" + args.back() + "' (try 'tarnvel --help')\n");
    }
}

TEST(CommandLine, HelpLeavesTheTerminalAlone) {
    testing_support::PtySession session(TARNVEL_BINARY, {"--help"});
    termios before = session.terminal_modes();
    EXPECT_EQ(session.wait_exit().code, 0);
    termios after = session.terminal_modes();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
}

TEST(CommandLine, InstallPutsTheProgramAndItsManualPageInPlace) {
    namespace fs = std::filesystem;
    fs::path stage = fs::temp_directory_path() / ("tarnvel_stage_" + std::to_string(::getpid()));
    std::string command = "DESTDIR='" + stage.string() +
                          "' cmake --install '" TARNVEL_BUILD_DIR
                          "' --prefix /usr/local >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::exists(stage / "usr/local/bin/tarnvel"));
    fs::path page = stage / "usr/local/share/man/man1/tarnvel.1";
    ASSERT_TRUE(fs::exists(page));
    if (std::system("command -v man >/dev/null 2>&1") == 0) {
        std::string render =
            "man -l '" + page.string() + "' 2>/dev/null | grep -q 'write a palette fade script'";
        EXPECT_EQ(std::system(render.c_str()), 0);
    }
    fs::remove_all(stage);
}

}  // namespace
