#include "modes/scripted_run.h"

#include <cstddef>
#include <optional>

#include "fade/palette.h"
#include "fade/script_writer.h"
#include "fade/shown_file.h"
#include "formats/palette_formats.h"
#include "services/answer.h"
#include "services/error_subject.h"
#include "services/file_access.h"
#include "services/messages.h"

namespace fade {

namespace {

// The longest text the program holds.
constexpr std::size_t k_longest_wait_text = 32767;

std::string_view redo_message(services::AnswerOutcome outcome) {
    const std::optional<services::Error> error = services::redo_error(outcome);
    return error ? services::message_text(*error)
                 : services::message_text(services::k_redo_from_start);
}

// The option whose value the run cannot take, and why; none when it can.
struct Rejection {
    std::string_view option;
    std::string_view why;
};

std::optional<Rejection> rejected(const ScriptedRun& run, const ModeArguments& arguments) {
    const FadeSettings& settings = run.settings;
    if (settings.wait_text.size() > k_longest_wait_text)
        return Rejection{"--wait", services::message_text(services::Error::out_of_string_space)};
    // A script is made of lines: no player could read such a wait line back.
    if (settings.wait_text.find_first_of("\r\n") != std::string::npos)
        return Rejection{"--wait", "a wait text cannot hold a line end"};
    // Standard input gives one palette: a second read of it finds nothing.
    if (settings.source_name == "-" && !settings.target_is_white && settings.target_name == "-")
        return Rejection{"--to", "standard input is already --from"};
    if (run.to_standard_output) return std::nullopt;
    // The user would lose the palette the fade is made from.
    for (std::string_view palette : {"--from", "--to"}) {
        std::optional<std::string_view> name = arguments.value(palette);
        if (name && services::same_file(settings.output_name, *name))
            return Rejection{
                "--out", palette == "--from" ? "the same file as --from" : "the same file as --to"};
    }
    return std::nullopt;
}

// The script's lines, each with its CR LF, into the file on the road.
class ScriptOnRoad final : public ScriptOutput {
  public:
    explicit ScriptOnRoad(services::FileRoad& files) : files_(files) {}
    bool line(std::string_view text) override {
        with_end_.assign(text);
        with_end_ += "\r\n";
        return files_.write(with_end_);
    }

  private:
    services::FileRoad& files_;
    std::string with_end_;
};

}  // namespace

Outcome run_scripted_mode(const ModeArguments& arguments, ModeContext& context) {
    ScriptedRun run;
    FadeSettings& settings = run.settings;
    settings.source_name = *arguments.value("--from");
    settings.target_is_white = arguments.has("--white");
    if (!settings.target_is_white) settings.target_name = *arguments.value("--to");
    const services::IntegerAnswer steps =
        services::take_integer_answer(*arguments.value("--steps"));
    services::note_integer_answer(*arguments.value("--steps"));
    if (steps.outcome != services::AnswerOutcome::accepted) {
        return {
            refuse_value(context.streams, "--steps: " + std::string(redo_message(steps.outcome))),
            {}};
    }
    settings.step_count = steps.value;
    settings.wait_text = *arguments.value("--wait");
    settings.output_name = *arguments.value("--out");
    run.to_standard_output = settings.output_name == "-";
    run.scheme = arguments.value("--scheme");
    if (std::optional<Rejection> rejection = rejected(run, arguments)) {
        return {refuse_value(context.streams,
                             std::string(rejection->option) + ": " + std::string(rejection->why)),
                {}};
    }
    return run_scripted(run, context);
}

Outcome run_scripted(const ScriptedRun& run, ModeContext& context) {
    const FadeSettings& settings = run.settings;
    // The dialogue's order: both palettes are read before the step count is
    // looked at, and no script is made for a count of 0.
    const ArgumentPalette source =
        read_argument_palette(context.streams, context.files, settings.source_name, run.scheme);
    if (source.outcome.failed()) return source.outcome;
    Palette target_palette = white_palette();
    if (!settings.target_is_white) {
        const ArgumentPalette target =
            read_argument_palette(context.streams, context.files, settings.target_name, run.scheme);
        if (target.outcome.failed()) return target.outcome;
        target_palette = fade_palette(target.palette);
    }
    if (settings.step_count == 0)
        return {services::ExitStatus::stopped, services::zero_steps_reason()};
    ScriptOnRoad output(context.files);
    if (!context.files.create(settings.output_name, services::Writing::in_place) ||
        !write_fade_lines(settings, fade_palette(source.palette), target_palette, output) ||
        !context.files.close_output())
        return output_fault(settings.output_name, context.files.fault());
    return {};
}

}  // namespace fade
