#include "mode_runs.h"

#include <algorithm>
#include <string_view>

#include "modes/command_line.h"

namespace testing_support {

namespace {

// The option naming the mode goes before the first file name, where a user
// puts it.
int run_mode(std::string_view option, const std::vector<std::string>& rest,
             fade::ModeContext& context) {
    std::vector<std::string> arguments = rest;
    auto file = std::find_if(arguments.begin(), arguments.end(),
                             [](const std::string& a) { return a.size() < 2 || a.front() != '-'; });
    arguments.insert(file, std::string(option));
    return services::status_code(
        fade::run_command_line(fade::read_command_line(arguments), context));
}

}  // namespace

int run_preview(const std::vector<std::string>& args, fade::ModeContext context) {
    return run_mode("--preview", args, context);
}

int run_palette(const std::vector<std::string>& args, fade::ModeContext context) {
    return run_mode("--palette", args, context);
}

}  // namespace testing_support
