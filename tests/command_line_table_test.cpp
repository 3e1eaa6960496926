// The rules of the command line over every row of the table of modes, so a
// new row is held to them without a test of its own: its options in any
// order and either form, each once, every required one there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modes/command_line.h"

namespace {

// A value each shape takes.
std::string value_for(const fade::ModeOption& option) {
    switch (option.shape) {
        case fade::ValueShape::choice:
            return std::string(option.words.front());
        case fade::ValueShape::number:
            return "3";
        case fade::ValueShape::text:
            return "some text";
        case fade::ValueShape::file:
            return "a.pal";
        case fade::ValueShape::flag:
            break;
    }
    return {};
}

// Every option a whole command line of the mode gives: the first of each
// group of alternatives, and every other option.
std::vector<const fade::ModeOption*> whole(const fade::Mode& mode) {
    std::vector<const fade::ModeOption*> chosen;
    std::vector<std::string_view> groups;
    for (const fade::ModeOption& option : mode.options) {
        if (!option.group.empty()) {
            if (std::find(groups.begin(), groups.end(), option.group) != groups.end()) continue;
            groups.push_back(option.group);
        }
        chosen.push_back(&option);
    }
    return chosen;
}

std::vector<std::string> spelled(const std::vector<const fade::ModeOption*>& options, bool joined) {
    std::vector<std::string> arguments;
    for (const fade::ModeOption* option : options) {
        std::string name(option->name);
        if (option->shape == fade::ValueShape::flag) {
            arguments.push_back(name);
        } else if (joined) {
            arguments.push_back(name + "=" + value_for(*option));
        } else {
            arguments.push_back(name);
            arguments.push_back(value_for(*option));
        }
    }
    return arguments;
}

TEST(CommandLineTable, EveryModeTakesItsOptionsInEitherOrderAndForm) {
    for (const fade::Mode& mode : fade::modes()) {
        if (mode.options.empty()) continue;  // the dialogue: no argument at all
        SCOPED_TRACE(mode.usage);
        std::vector<const fade::ModeOption*> options = whole(mode);
        for (bool reversed : {false, true}) {
            if (reversed) std::reverse(options.begin(), options.end());
            for (bool joined : {false, true}) {
                const fade::CommandLine line = fade::read_command_line(spelled(options, joined));
                ASSERT_EQ(line.refusal, "");
                EXPECT_EQ(line.arguments.mode, &mode);
                for (const fade::ModeOption* option : options)
                    EXPECT_EQ(line.arguments.value(option->name), value_for(*option))
                        << option->name;
            }
        }
    }
}

TEST(CommandLineTable, EveryOptionTwiceIsRefusedByName) {
    for (const fade::Mode& mode : fade::modes()) {
        for (const fade::ModeOption* option : whole(mode)) {
            SCOPED_TRACE(option->name);
            std::vector<const fade::ModeOption*> options = whole(mode);
            options.push_back(option);
            const fade::CommandLine line = fade::read_command_line(spelled(options, false));
            EXPECT_TRUE(line.refusal.starts_with(std::string(option->name) + " is given twice"))
                << line.refusal;
        }
    }
}

TEST(CommandLineTable, EveryRequiredOptionLeftOutIsNamed) {
    for (const fade::Mode& mode : fade::modes()) {
        for (const fade::ModeOption* option : whole(mode)) {
            if (!option->required && option->group.empty()) continue;
            std::vector<const fade::ModeOption*> options = whole(mode);
            std::erase(options, option);
            if (options.empty()) continue;  // nothing left to name the mode
            SCOPED_TRACE(option->name);
            const fade::CommandLine line = fade::read_command_line(spelled(options, false));
            EXPECT_NE(line.refusal.find(option->name), std::string::npos) << line.refusal;
        }
    }
}

TEST(CommandLineTable, AnUnknownOptionIsRefusedByName) {
    for (const fade::Mode& mode : fade::modes()) {
        if (mode.options.empty()) continue;
        SCOPED_TRACE(mode.usage);
        std::vector<std::string> arguments = spelled(whole(mode), false);
        arguments.emplace_back("--no-such-option");
        const fade::CommandLine line = fade::read_command_line(arguments);
        EXPECT_NE(line.refusal.find("--no-such-option"), std::string::npos) << line.refusal;
    }
}

TEST(CommandLineTable, AChoiceTakesOnlyItsWords) {
    for (const fade::Mode& mode : fade::modes())
        for (const fade::ModeOption& option : mode.options) {
            if (option.shape != fade::ValueShape::choice) continue;
            SCOPED_TRACE(option.name);
            std::vector<const fade::ModeOption*> options = whole(mode);
            std::erase(options, &option);
            std::vector<std::string> arguments = spelled(options, false);
            arguments.push_back(std::string(option.name) + "=not-a-word");
            EXPECT_NE(fade::read_command_line(arguments).refusal, "");
        }
}

// --help fits an 80-column terminal, and a usage broken to fit still reads
// as the usage line the mode's errors quote, never split inside an option.
TEST(CommandLineTable, HelpFitsEightyColumnsWithEveryUsageWhole) {
    const std::string help = fade::help_text();
    std::string usages;  // the block of usages, its broken lines joined again
    bool in_usages = true;
    for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
        end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        EXPECT_LE(line.size(), 80u) << line;
        if (line.empty()) in_usages = false;
        if (in_usages) usages += " " + line.substr(line.find_first_not_of(' '));
    }
    for (const fade::Mode& mode : fade::modes()) {
        if (mode.usage.empty()) continue;
        EXPECT_NE(usages.find(" tarnvel " + std::string(mode.usage)), std::string::npos)
            << mode.usage;
    }
}

}  // namespace
