// The bash completion, against the table of modes: option names, file names where a file goes,
// nothing where free text goes, in both "--opt VALUE" and "--opt=VALUE" forms; and a staged install
// puts it where bash looks for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fade_files.h"
#include "modes/command_line.h"

namespace {

namespace fs = std::filesystem;

const fs::path k_completion = fs::path(TARNVEL_SOURCE_DIR) / "completion/tarnvel.bash";

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What bash offers for the command line `words`, the last word being the one
// completed, one offer per line, sorted.
std::string offers(const std::vector<std::string>& words) {
    std::string script = "source " + shell_quoted(k_completion.string()) + "\nCOMP_WORDS=(";
    for (const std::string& word : words) script += shell_quoted(word) + " ";
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n_tarnvel\n";
    script += "for offer in \"${COMPREPLY[@]}\"; do echo \"$offer\"; done | LC_ALL=C sort\n";
    fade_files::write_file("complete.sh", script);
    std::string text;
    std::FILE* shell = ::popen("bash --norc --noprofile complete.sh 2>&1", "r");
    std::array<char, 256> buffer;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), shell)) > 0;)
        text.append(buffer.data(), got);
    EXPECT_EQ(::pclose(shell), 0) << text;
    return text;
}

// Every option name and alias of the table of modes, once each, sorted as
// the offers are.
std::string table_options() {
    std::set<std::string> names;
    for (const fade::Mode& mode : fade::modes())
        for (const fade::ModeOption& option : mode.options) {
            names.emplace(option.name);
            if (!option.alias.empty()) names.emplace(option.alias);
        }
    std::string list;
    for (const std::string& name : names) list += name + "\n";
    return list;
}

struct CompletionCase {
    const char* rule;
    std::vector<std::string> words;
    std::string offered;
};

TEST(Completion, OffersOptionsAndFileNames) {
    fade_files::ScratchDirectory scratch;
    fade_files::write_file("sunset.pal", "");
    fade_files::write_file("sun rise.pal", "");
    fs::create_directory("palettes");
    const std::string every_option = table_options();
    const std::vector<CompletionCase> cases{
        {"an option from its start", {"tarnvel", "--pr"}, "--preview\n"},
        {"every option after the name", {"tarnvel", ""}, every_option},
        {"every option after a value", {"tarnvel", "--from", "sunset.pal", "-"}, every_option},
        {"files after --from", {"tarnvel", "--from", "su"}, "sun rise.pal\nsunset.pal\n"},
        {"files after --from=", {"tarnvel", "--from", "=", "su"}, "sun rise.pal\nsunset.pal\n"},
        {"every file and the terminal after a bare --to=",
         {"tarnvel", "--to", "="},
         "complete.sh\npalettes\n"
         "sun rise.pal\nsunset.pal\nterminal\n"},
        {"files after --from= in one word",
         {"tarnvel", "--from=sun"},
         "--from=sun rise.pal\n--from=sunset.pal\n"},
        {"directories on the way to a file", {"tarnvel", "--preview", "pa"}, "palettes\n"},
        {"files after --palette", {"tarnvel", "--palette", "sun "}, "sun rise.pal\n"},
        {"no files for the step count", {"tarnvel", "--steps", ""}, ""},
        {"no files for the wait text", {"tarnvel", "--wait", "=", "s"}, ""},
        {"no options in place of a file", {"tarnvel", "--palette", "--"}, ""},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(offers(c.words), c.offered);
    }
}

// Each option of the table gets what its value's shape asks for: file names,
// nothing for free text and numbers, its words for a choice, and the
// options again after a flag.
TEST(Completion, OffersForEveryOptionWhatItsValueIs) {
    fade_files::ScratchDirectory scratch;
    fade_files::write_file("sunset.pal", "");
    for (const fade::Mode& mode : fade::modes())
        for (const fade::ModeOption& option : mode.options) {
            SCOPED_TRACE(option.name);
            // The offers come sorted, as the shell lists them.
            std::vector<std::string> sorted(option.words.begin(), option.words.end());
            std::sort(sorted.begin(), sorted.end());
            std::string words;
            for (const std::string& word : sorted) words += word + "\n";
            switch (option.shape) {
                case fade::ValueShape::file:
                    EXPECT_EQ(offers({"tarnvel", std::string(option.name), "su"}), "sunset.pal\n");
                    EXPECT_EQ(offers({"tarnvel", std::string(option.name) + "=su"}),
                              std::string(option.name) + "=sunset.pal\n");
                    // The words it takes besides file names, and only those.
                    for (std::string_view word : option.words)
                        EXPECT_EQ(offers({"tarnvel", std::string(option.name), std::string(word)}),
                                  std::string(word) + "\n");
                    if (option.words.empty()) {
                        EXPECT_EQ(offers({"tarnvel", std::string(option.name), "termi"}), "");
                    }
                    break;
                case fade::ValueShape::number:
                case fade::ValueShape::text:
                    EXPECT_EQ(offers({"tarnvel", std::string(option.name), ""}), "");
                    break;
                case fade::ValueShape::choice:
                    // After the mode's own option, as --as takes each mode's forms.
                    if (mode.option.empty() || mode.option == option.name)
                        EXPECT_EQ(offers({"tarnvel", std::string(option.name), ""}), words);
                    else
                        EXPECT_EQ(offers({"tarnvel", std::string(mode.option), "sunset.pal",
                                          std::string(option.name), ""}),
                                  words);
                    break;
                case fade::ValueShape::flag:
                    EXPECT_EQ(offers({"tarnvel", std::string(option.name), "-"}), table_options());
                    break;
            }
        }
}

TEST(Completion, StagedInstallPutsItWhereBashLooks) {
    fade_files::ScratchDirectory scratch;
    std::string command = "DESTDIR=" + shell_quoted(scratch.path().string()) +
                          " cmake --install '" TARNVEL_BUILD_DIR "' --prefix /usr >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path installed = scratch.path() / "usr/share/bash-completion/completions/tarnvel";
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_EQ(fade_files::read_file(installed), fade_files::read_file(k_completion));
    // Sourced as bash-completion sources it, it completes the command by its name.
    std::string registered = "bash --norc --noprofile -c 'source " + installed.string() +
                             " && complete -p tarnvel' > registered.txt";
    ASSERT_EQ(std::system(registered.c_str()), 0);
    EXPECT_EQ(fade_files::read_file("registered.txt"), "complete -F _tarnvel tarnvel\n");
}

}  // namespace
