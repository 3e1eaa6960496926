/*
 * Turns command-line options into one fade run and carries it out without the dialogue.
 * parse_scripted_run first files each option's text in a slot array indexed by Field, then checks
 * that the set is complete, and only then converts the texts into settings. The first problem
 * found becomes the request's status and message, and parsing stops there. run_scripted takes the
 * finished settings, loads the palettes and hands them to the script writer, which works on file
 * number 1.
 */
#include "fade/scripted_run.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fade/command_line.h"
#include "fade/palette.h"
#include "fade/script_writer.h"
#include "services/answer.h"
#include "services/file_access.h"
#include "services/messages.h"
#include "services/program_end.h"

namespace fade {

namespace {

// The longest text the program holds.
constexpr std::size_t k_longest_wait_text = 32767;

constexpr std::string_view k_usage =
    " (usage: tarnvel --from SOURCE (--to TARGET | --white) --steps N --wait TEXT --out FILE)";

enum class Field : std::uint8_t { from, to, white, steps, wait, out };
// Must follow the number of Field's enumerators, because a Field value is used directly as an
// index into Values.
constexpr std::size_t k_field_count = 6;

struct Option {
    std::string_view name;
    Field field;
    // False for a switch, which refuses "=" and leaves the next argument to be read as an option.
    bool takes_value;
};

// The rows stand in the order of Field's enumerators: missing_option finds an option's name by
// indexing this table with the field.
constexpr std::array k_options{
    Option{"--from", Field::from, true},    Option{"--to", Field::to, true},
    Option{"--white", Field::white, false}, Option{"--steps", Field::steps, true},
    Option{"--wait", Field::wait, true},    Option{"--out", Field::out, true},
};

using Values = std::array<std::optional<std::string_view>, k_field_count>;

std::string_view option_name(std::string_view argument) {
    // Without a "=" find gives npos, so the whole argument is the name; "--out=a=b" gives "--out".
    return argument.substr(0, argument.find('='));
}

const Option* find_option(std::string_view argument) {
    std::string_view name = option_name(argument);
    auto row = std::find_if(k_options.begin(), k_options.end(),
                            [name](const Option& o) { return o.name == name; });
    return row == k_options.end() ? nullptr : &*row;
}

std::optional<std::string_view>& value_of(Values& values, Field field) {
    return values[static_cast<std::size_t>(field)];
}

ScriptedRunRequest refused(std::string line) {
    return {k_usage_status, std::string(services::k_program_prefix) + std::move(line), {}};
}

ScriptedRunRequest usage_error(std::string_view what) {
    std::string line(what);
    line += k_usage;
    return refused(std::move(line));
}

// The option a value the dialogue would answer with a redo belongs to, and
// the message the dialogue would show for it.
ScriptedRunRequest rejected_value(std::string_view option, std::string_view message) {
    std::string line(option);
    line += ": ";
    line += message;
    return refused(std::move(line));
}

std::string_view redo_message(services::AnswerOutcome outcome) {
    const std::optional<services::Error> error = services::redo_error(outcome);
    return error ? services::message_text(*error)
                 : services::message_text(services::k_redo_from_start);
}

// Every value in place, or the first thing missing from the command line.
std::optional<ScriptedRunRequest> missing_option(Values& values) {
    // Presence counts, not content: --white is stored as an empty text, and "--wait=" is a given
    // but empty wait text.
    const bool to = value_of(values, Field::to).has_value();
    const bool white = value_of(values, Field::white).has_value();
    if (to && white) return usage_error("--to and --white exclude each other");
    if (!value_of(values, Field::from)) return usage_error("--from is missing");
    if (!to && !white) return usage_error("--to or --white is missing");
    // In this order, so with only --from and --white given the message names --steps.
    for (Field field : {Field::steps, Field::wait, Field::out})
        if (!value_of(values, field)) {
            std::string what(k_options[static_cast<std::size_t>(field)].name);
            return usage_error(what + " is missing");
        }
    return std::nullopt;
}

// Call only after missing_option has found nothing missing: the slots are dereferenced here
// without a check.
ScriptedRunRequest settings_from(Values& values) {
    ScriptedRunRequest request;
    FadeSettings& settings = request.run.settings;
    settings.source_name = *value_of(values, Field::from);
    if (value_of(values, Field::white)) {
        settings.target_is_white = true;
    } else {
        settings.target_name = *value_of(values, Field::to);
    }
    const services::IntegerAnswer steps =
        services::take_integer_answer(*value_of(values, Field::steps));
    if (steps.outcome != services::AnswerOutcome::accepted)
        return rejected_value("--steps", redo_message(steps.outcome));
    settings.step_count = steps.value;
    settings.wait_text = *value_of(values, Field::wait);
    if (settings.wait_text.size() > k_longest_wait_text)
        return rejected_value("--wait",
                              services::message_text(services::Error::out_of_string_space));
    settings.output_name = *value_of(values, Field::out);
    // Only the exact name "-" selects standard output; "./-" is still a file name.
    request.run.to_standard_output = settings.output_name == "-";
    return request;
}

}  // namespace

bool is_scripted_option(std::string_view argument) {
    return find_option(argument) != nullptr;
}

ScriptedRunRequest parse_scripted_run(std::span<const std::string_view> arguments) {
    Values values;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const Option* option = find_option(argument);
        if (option == nullptr) return refused(unknown_argument(argument));
        std::optional<std::string_view>& value = value_of(values, option->field);
        std::string name(option->name);
        // Catches a repeat in either spelling, such as "--steps=5 --steps 6", and after an empty
        // value too.
        if (value) return usage_error(name + " is given twice");
        const std::size_t equals = argument.find('=');
        if (!option->takes_value) {
            if (equals != std::string_view::npos) return usage_error(name + " takes no value");
            value = std::string_view();
        } else if (equals != std::string_view::npos) {
            // Splits at the first "=" only, so "--wait=a=b" gives "a=b".
            value = argument.substr(equals + 1);
        } else if (at + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--wait --white" makes
            // "--white" the wait text; the increment keeps the loop from reading it again as an
            // option.
            value = arguments[++at];
        } else {
            return usage_error(name + " needs a value");
        }
    }
    if (std::optional<ScriptedRunRequest> missing = missing_option(values)) return *missing;
    return settings_from(values);
}

void run_scripted(const ScriptedRun& run) {
    const FadeSettings& settings = run.settings;
    // The dialogue's order: both palettes are read before the step count is
    // looked at, and no script is made for a count of 0.
    const Palette source_palette = load_palette_file(settings.source_name);
    const Palette target_palette =
        settings.target_is_white ? white_palette() : load_palette_file(settings.target_name);
    // Only 0 ends here; for a count below 0 the writer skips the step blocks and writes just the
    // target's 16 colour lines.
    if (settings.step_count == 0) services::end_without_script("divide by 0");
    if (run.to_standard_output) {
        // Needed in this branch alone, since write_fade_script opens file number 1 itself.
        services::open_standard_output(1);
        write_fade_lines(settings, source_palette, target_palette);
    } else {
        write_fade_script(settings, source_palette, target_palette);
    }
    // write_fade_script leaves its file open, and this is where it gets closed.
    services::end_program();
}

}  // namespace fade
