/*
 * Fades this terminal to a palette file's colours by planning the steps here and leaving the
 * playing to play_steps. parse_switch_request turns the arguments into a request or one error
 * line; run_switch then looks for the terminal, reads the theme and passes play_steps a callback
 * that plans from the terminal's report. Planning lays the colours out as a flat row of slots and
 * runs one course for each channel of each slot, so the text colour and the background need no
 * case of their own.
 */
#include "modes/theme_switch.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "fade/interpolation.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"
#include "fade/view_text.h"
#include "formats/palette_formats.h"
#include "modes/command_line.h"
#include "services/error_subject.h"
#include "services/messages.h"

namespace fade {

namespace {

using services::ExitStatus;
using services::PlayerColours;
using services::Rgb;

// A step's 18 colours in one row, so each is walked alike: the 16 in PC
// order, then the text colour and the background.
constexpr std::size_t k_step_slots = services::k_colour_slots;
using StepSlots = std::array<Rgb, k_step_slots>;

// Text goes to index 16 and the background to 17; colours_of reads them back from there, so the
// two change together.
StepSlots slots_of(const PlayerColours& colours) {
    StepSlots slots{};
    std::ranges::copy(colours.pc, slots.begin());
    slots[k_colour_count] = colours.foreground;
    slots[k_colour_count + 1] = colours.background;
    return slots;
}

PlayerColours colours_of(const StepSlots& slots) {
    PlayerColours colours;
    std::copy_n(slots.begin(), k_colour_count, colours.pc.begin());
    colours.foreground = slots[k_colour_count];
    colours.background = slots[k_colour_count + 1];
    return colours;
}

// Pointers to members, so a loop can pick a channel by number; that number is also part of a
// course's index in switch_steps.
constexpr std::array k_channels{&Rgb::red, &Rgb::green, &Rgb::blue};

// The slot of the terminal's report that holds the start of step slot s.
std::size_t reported_slot(std::size_t s) {
    // The report keeps the 16 colours in the terminal's entry order, not the PC order, so their
    // numbers are mapped; the text colour and background have the same index in both.
    return s < static_cast<std::size_t>(k_colour_count)
               ? static_cast<std::size_t>(services::k_entry_of_pc_colour[s])
               : s;
}

void report_line(services::PlayerIo& io, std::string_view text) {
    io.write_error(std::string(services::k_program_prefix) + "--switch: " + std::string(text) +
                   "\n");
}

// Where a switch can neither start nor show: why, for the line.
std::string_view refusal_of(services::TerminalKind kind) {
    using Kind = services::TerminalKind;
    // An empty result means the switch may go on. The kind none never gets this far from
    // run_switch, which returns on it earlier.
    switch (kind) {
        case Kind::screen:
            return "inside GNU screen, which passes no colour change on to the terminal: nothing "
                   "to switch";
        case Kind::konsole:
            return "Konsole answers the colour question from a built-in table and never shows a "
                   "colour change: nothing to switch";
        case Kind::linux_console:
            return "the Linux console reports no colours, and a switch starts from them";
        case Kind::none:
        case Kind::plain:
            break;
    }
    return {};
}

}  // namespace

SwitchRequestParse parse_switch_request(std::string_view theme,
                                        std::optional<std::string_view> steps,
                                        std::optional<std::string_view> wait,
                                        std::optional<std::string_view> scheme) {
    // An option left out keeps the default in SwitchRequest. The first fault ends the parse, so a
    // request that comes with an error may be only partly filled.
    SwitchRequestParse parsed;
    parsed.request.theme = std::string(theme);
    if (scheme) parsed.request.scheme = std::string(*scheme);
    if (steps) {
        std::int16_t count = 0;
        const auto [end, fault] =
            std::from_chars(steps->data(), steps->data() + steps->size(), count);
        // The empty test comes first because front() needs a character. from_chars would take a
        // minus sign, so the first character must be a digit; "12x" fails because the parse ends
        // before the text does, "40000" because it overflows 16 bits, and "0" by the last test.
        if (steps->empty() || steps->front() < '0' || steps->front() > '9' ||
            fault != std::errc() || end != steps->data() + steps->size() || count < 1) {
            parsed.error = "--steps: " + quoted(*steps) + " is not a whole number of 1 to " +
                           number_text(k_most_switch_steps);
            return parsed;
        }
        parsed.request.steps = count;
    }
    if (wait) {
        const std::optional<std::chrono::milliseconds> time = milliseconds_value(*wait);
        if (!time) {
            parsed.error = "--wait: " + quoted(*wait) + " is not a whole number of milliseconds";
            return parsed;
        }
        parsed.request.wait = *time;
    }
    return parsed;
}

PlayerColours theme_colours(const SourcePalette& theme) {
    PlayerColours colours;
    for (std::size_t c = 0; c < colours.pc.size(); ++c)
        colours.pc[c] = theme.colours[c].eight_bit();
    // Set after the loop above, since the fallbacks read colours 7 and 0 already converted to 8
    // bits.
    colours.foreground = theme.foreground ? theme.foreground->eight_bit() : colours.pc[7];
    colours.background = theme.background ? theme.background->eight_bit() : colours.pc[0];
    return colours;
}

std::vector<PlayedStep> switch_steps(const PlayerColours& theme,
                                     const services::ColourReport& report, std::int16_t steps,
                                     std::chrono::milliseconds wait) {
    const StepSlots target = slots_of(theme);
    // Starting from the target gives a slot the terminal did not report equal ends, so it stands
    // still through the fade.
    StepSlots shown = target;
    for (std::size_t s = 0; s < k_step_slots; ++s)
        if (report.reported[reported_slot(s)]) shown[s] = report.colours[reported_slot(s)];
    // The course of slot s and channel k sits at s * 3 + k, so the background's blue is 17 * 3 + 2
    // = 53, the last of 54. The loop that plays them must use the same index.
    std::array<ComponentCourse, k_step_slots * k_channels.size()> courses{};
    for (std::size_t s = 0; s < k_step_slots; ++s)
        for (std::size_t k = 0; k < k_channels.size(); ++k)
            courses[s * k_channels.size() + k] =
                start_course(shown[s].*k_channels[k], target[s].*k_channels[k], steps);
    std::vector<PlayedStep> played;
    played.reserve(static_cast<std::size_t>(steps) + 1);
    // The starting colours are an entry of their own: 4 steps at 20 ms give five entries, with
    // waits of 20, 20, 20, 20 and 0 ms.
    played.push_back({colours_of(shown), wait});
    for (std::int16_t j = 1; j <= steps; ++j) {
        for (std::size_t s = 0; s < k_step_slots; ++s)
            for (std::size_t k = 0; k < k_channels.size(); ++k)
                shown[s].*k_channels[k] =
                    static_cast<std::uint8_t>(next_value(courses[s * k_channels.size() + k]));
        played.push_back({colours_of(shown), j < steps ? wait : std::chrono::milliseconds{0}});
    }
    return played;
}

services::ExitStatus run_switch(const SwitchRequest& request, services::FileRoad& files,
                                services::PlayerIo& io) {
    const services::TerminalKind kind = io.find_terminal();
    if (kind == services::TerminalKind::none) {
        io.write_error(std::string(services::k_program_prefix) + std::string(k_no_terminal) + "\n");
        return ExitStatus::colours_unreported;
    }
    // The theme is read whole before anything on the terminal changes.
    const NamedPalette theme = read_named_palette(files, request.theme, request.scheme);
    if (theme.outcome.failed()) {
        io.write_error(std::string(services::k_program_prefix) + theme.outcome.line + "\n");
        return theme.outcome.status;
    }
    // Colours missing from the theme are only reported; the switch goes on.
    if (!theme.reading.missing.empty())
        io.write_error(std::string(services::k_program_prefix) +
                       services::shown_name(request.theme) + ": " + theme.reading.missing + "\n");
    // Asked after the theme is read, so a faulty theme ends with its own status even inside a
    // terminal that would be refused.
    if (const std::string_view refusal = refusal_of(kind); !refusal.empty()) {
        report_line(io, refusal);
        return ExitStatus::colours_unreported;
    }
    const PlayerColours target = theme_colours(theme.reading.source);
    // A whole switch ends at once on the theme, and keeps it.
    const PlayOptions options{"--switch", std::chrono::milliseconds{0}, true, false};
    return play_steps(options, io, false, [&](const services::ColourReport& report) {
        // One reported palette entry is enough, as switch_steps fills the gaps from the theme.
        // With none, the plan has no steps and carries the reason instead.
        const bool any = std::any_of(report.reported.begin(),
                                     report.reported.begin() + services::k_terminal_entries,
                                     [](bool reported) { return reported; });
        if (!any)
            return PlannedSteps{{},
                                "the terminal reported none of its colours, and a switch "
                                "starts from them"};
        return PlannedSteps{switch_steps(target, report, request.steps, request.wait), {}};
    });
}

Outcome run_switch_mode(const ModeArguments& arguments, ModeContext& context) {
    const SwitchRequestParse parsed =
        parse_switch_request(*arguments.value("--switch"), arguments.value("--steps"),
                             arguments.value("--wait"), arguments.value("--scheme"));
    if (!parsed.error.empty()) return refuse_value(context.streams, parsed.error);
    return run_switch(parsed.request, context.files, *context.terminal);
}

}  // namespace fade
