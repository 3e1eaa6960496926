#include "modes/player.h"

#include <algorithm>
#include <array>
#include <limits>

#include "fade/palette.h"
#include "fade/script_reader.h"
#include "fade/shown_file.h"
#include "fade/view_text.h"
#include "modes/command_line.h"
#include "services/error_subject.h"
#include "services/messages.h"

namespace fade {

namespace {

using Clock = services::PlayerIo::Clock;
using services::ExitStatus;
using services::PlayerEventKind;
using services::PlayerKey;

const WaitUnitRow& unit_row(WaitUnit unit) {
    return k_wait_units[static_cast<std::size_t>(unit)];
}

// The widest the bar grows, in cells; the room its brackets and the blank
// before them take; the widest trail and the blank before it.
constexpr int k_bar_cells = 16;
constexpr int k_bar_frame = 3;
constexpr int k_trail_room = 1 + 12;

std::string_view k_paused = "paused";
std::string_view k_any_key = "any key ends";

void report_line(services::PlayerIo& io, std::string_view text) {
    io.write_error(std::string(services::k_program_prefix) + std::string(text) + "\n");
}

// The whole script, checked, or the fault that stopped its reading.
struct LoadedScript {
    std::vector<PlayedStep> blocks;  // the step blocks, then the final block
    Outcome outcome;
};

LoadedScript load_script(const PlayRequest& request, services::FileRoad& files) {
    LoadedScript loaded;
    loaded.outcome = open_named_file(files, request.script);
    if (loaded.outcome.failed()) return loaded;
    ScriptReader reader([&](const ScriptBlock& block) {
        // On a PC the screen's background is colour 0 and its text colour 7.
        const services::StepColours pc = shown_colours(block.palette);
        PlayedStep played{{pc, pc[7], pc[0]}, {}};
        if (block.step != 0) {
            const auto wait = wait_time(block.wait_text, request.unit);
            if (!wait) return wait_text_fault(block.wait_text, request.unit);
            played.wait = std::chrono::duration_cast<Clock::duration>(*wait);
        }
        loaded.blocks.push_back(played);
        return std::string();
    });
    loaded.outcome = read_script(files, request.script, reader);
    return loaded;
}

// The deadline `wait` after `from`, held at the end of time rather than past it.
Clock::time_point after(Clock::time_point from, Clock::duration wait) {
    return from > Clock::time_point::max() - wait ? Clock::time_point::max() : from + wait;
}

// Where the play stands, and what its status line says.
class Play {
  public:
    Play(const PlayOptions& request, services::PlayerIo& io, bool console)
        : request_(request), io_(io), console_(console) {}

    ExitStatus run(const StepPlan& plan);

  private:
    bool at_final() const { return index_ == steps_; }
    bool started() const { return index_ >= 0; }
    std::string label(std::int64_t step) const {
        return "step " + number_text(step) + "/" + number_text(steps_);
    }
    // The line never wraps, or the next one would not start where it did:
    // the colour cells narrow first, then the bar goes.
    void fit() {
        const int room = io_.columns() - static_cast<int>(label_width_) - k_trail_room;
        cell_width_ = room >= 1 + 32 ? 2 : room >= 1 + 16 ? 1 : 0;
        const int cells = cell_width_ == 0 ? 0 : 1 + 16 * cell_width_;
        bar_cells_ = std::clamp(room - cells - k_bar_frame, 0, k_bar_cells);
    }
    services::PlayerStatus status() const;
    void show(bool whole) {
        io_.show(blocks_[static_cast<std::size_t>(index_)].colours, status(), whole);
    }
    // Shows the next block, due at `shown_at`; the one after it is due its
    // wait later.
    void advance(Clock::time_point shown_at);
    // A whole play keeps its final colours when asked to; every other end
    // gives them back.
    ExitStatus end(ExitStatus status) {
        io_.give_back(request_.keep && status == services::ExitStatus::success && at_final());
        return status;
    }
    void take_steps(std::vector<PlayedStep> blocks) {
        blocks_ = std::move(blocks);
        steps_ = static_cast<std::int64_t>(blocks_.size()) - 1;
        label_width_ = std::max<std::size_t>(5, label(steps_).size());
        fit();
    }
    // Before the first change: says which colours the end can only reset,
    // and which it leaves alone.
    void note_unreported(const services::ColourReport& report);
    void note_refused_place(const services::ColourReport& report);

    const PlayOptions& request_;
    services::PlayerIo& io_;
    std::vector<PlayedStep> blocks_;
    bool console_ = false;  // the Linux console: no question to answer
    std::int64_t steps_ = 0;
    // The block on show: 0 to steps_, the final block last; -1 before the first.
    std::int64_t index_ = -1;
    std::size_t label_width_ = 0;
    int bar_cells_ = 0;
    int cell_width_ = 2;  // of each colour cell; 0 for none
    bool paused_ = false;
    Clock::time_point deadline_{};        // when the next block is due
    Clock::duration left_when_paused_{};  // of the wait, while paused
};

services::PlayerStatus Play::status() const {
    std::string lead = at_final() ? std::string("final") : label(index_ + 1);
    lead.resize(label_width_, ' ');
    if (bar_cells_ > 0) {
        auto filled = steps_ == 0 ? bar_cells_
                                  : static_cast<int>((index_ * bar_cells_ + steps_ / 2) / steps_);
        lead += " [" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(bar_cells_ - filled), '-') + "]";
    }
    std::string_view trail = paused_ ? k_paused : at_final() && !request_.hold ? k_any_key : "";
    return {lead, std::string(trail), cell_width_};
}

void Play::advance(Clock::time_point shown_at) {
    ++index_;
    deadline_ = after(shown_at, blocks_[static_cast<std::size_t>(index_)].wait);
    show(index_ == 0 || at_final());
}

using Slots = std::array<bool, services::k_colour_slots>;

// The terminal's entries among `missing` as runs: "0-7, 9".
std::string entry_runs(const Slots& missing) {
    std::string out;
    for (std::size_t entry = 0; entry < services::k_terminal_entries;) {
        if (!missing[entry]) {
            ++entry;
            continue;
        }
        std::size_t last = entry;
        while (last + 1 < services::k_terminal_entries && missing[last + 1]) ++last;
        if (!out.empty()) out += ", ";
        out += std::to_string(entry) + (last > entry ? "-" + std::to_string(last) : "");
        entry = last + 1;
    }
    return out;
}

// The default colours among `missing`, as the line names them; empty for none.
std::string defaults_named(const Slots& missing) {
    const bool text = missing[services::k_terminal_entries];
    const bool background = missing[services::k_terminal_entries + 1];
    if (text && background) return "default colours";
    if (text) return "default text colour";
    if (background) return "default background";
    return {};
}

// The entries not reported are reset at the end; the default colours not
// reported are never set, for a terminal that cannot report them takes no
// reset of them either.
void Play::note_unreported(const services::ColourReport& report) {
    Slots missing{};
    const std::size_t slots =
        request_.palette_only ? services::k_terminal_entries : services::k_colour_slots;
    for (std::size_t slot = 0; slot < slots; ++slot) missing[slot] = !report.reported[slot];
    const std::string entries = entry_runs(missing);
    const std::string defaults = defaults_named(missing);
    if (entries.empty() && defaults.empty()) return;
    const bool none = std::all_of(missing.begin(), missing.begin() + static_cast<long>(slots),
                                  [](bool m) { return m; });
    const bool both_defaults =
        missing[services::k_terminal_entries] && missing[services::k_terminal_entries + 1];
    std::string what;
    if (none)
        what =
            "the terminal reported none of its colours; its 16 colours will be reset to "
            "the terminal's defaults at the end" +
            (defaults.empty() ? std::string() : ", and its " + defaults + " left alone") +
            " (a terminal or link that drops colour changes, as mosh does, shows no fade)";
    else if (defaults.empty())
        what = "the terminal did not report its colours " + entries +
               "; they will be reset to the terminal's defaults at the end";
    else if (entries.empty())
        what = "the terminal did not report its " + defaults + "; " +
               (both_defaults ? "they are" : "it is") + " left alone";
    else
        what = "the terminal did not report its colours " + entries + " and its " + defaults +
               "; the colours will be reset to the terminal's defaults at the end, and the " +
               defaults + " left alone";
    io_.write_note(std::string(services::k_program_prefix) + std::string(request_.mode) + ": " +
                   what);
}

// With no safe place for the note, a play that is cut off cannot be undone
// exactly: the user hears it before anything changes.
void Play::note_refused_place(const services::ColourReport& report) {
    if (report.note_kept) return;
    const std::string where =
        report.note_refused.empty()
            ? std::string("no place for the colour note (neither XDG_RUNTIME_DIR nor HOME)")
            : services::shown_name(report.note_refused) +
                  " is no safe place for the colour note (it must be the user's own and "
                  "writable by nobody else)";
    io_.write_note(std::string(services::k_program_prefix) + std::string(request_.mode) + ": " +
                   where +
                   "; after a play that is cut off, tarnvel --reset can only reset the colours "
                   "to the terminal's defaults");
}

ExitStatus Play::run(const StepPlan& plan) {
    const services::ColourReport report = io_.take_terminal(!request_.palette_only, request_.keep);
    // Ctrl+C, Esc or a signal during the question: nothing has changed.
    switch (report.end) {
        case services::QuestionEnd::interrupted:
            return end(ExitStatus::broken);
        case services::QuestionEnd::stopped:
            return end(ExitStatus::stopped);
        case services::QuestionEnd::ended:
            return end(services::signal_status(report.signal));
        case services::QuestionEnd::answered:
        case services::QuestionEnd::timed_out:
            break;
    }
    PlannedSteps planned = plan(report);
    if (!planned.refusal.empty()) {
        const ExitStatus status = end(ExitStatus::colours_unreported);
        report_line(io_, std::string(request_.mode) + ": " + planned.refusal);
        return status;
    }
    take_steps(std::move(planned.steps));
    note_refused_place(report);
    if (!console_) note_unreported(report);
    // The first block is due at once; a key or a signal that came while the
    // terminal was asked for its colours ends the run before it shows.
    Clock::time_point shown_at = io_.now();
    deadline_ = shown_at;
    for (;;) {
        Clock::time_point until = deadline_;
        if (paused_) until = Clock::time_point::max();
        if (at_final() && !paused_)
            until = request_.hold ? after(shown_at, *request_.hold) : Clock::time_point::max();
        services::PlayerEvent event = io_.wait_until(until);
        switch (event.kind) {
            case PlayerEventKind::ended:
                return end(services::signal_status(event.signal));
            case PlayerEventKind::redraw:
                if (!started()) continue;
                // Continued after a stop that outlasted the step: the play
                // goes on from now, not in a rush through the steps missed.
                if (!paused_ && io_.now() > deadline_) deadline_ = io_.now();
                fit();
                show(true);
                continue;
            case PlayerEventKind::time:
                if (at_final()) return end(services::ExitStatus::success);
                // Against the schedule, not the moment the wait ended, so
                // waits do not drift.
                shown_at = deadline_;
                advance(shown_at);
                continue;
            case PlayerEventKind::key:
                break;
        }
        if (event.key == PlayerKey::interrupt) return end(ExitStatus::broken);
        if (at_final() && !paused_) return end(services::ExitStatus::success);
        if (event.key == PlayerKey::stop)
            return end(at_final() ? services::ExitStatus::success : ExitStatus::stopped);
        if (!started()) continue;
        if (event.key == PlayerKey::pause) {
            Clock::time_point now = io_.now();
            if (paused_) {
                deadline_ = after(now, left_when_paused_);
                shown_at = now;
            } else {
                left_when_paused_ = std::max(deadline_ - now, Clock::duration::zero());
            }
            paused_ = !paused_;
            show(true);
        } else if (event.key == PlayerKey::step && paused_ && !at_final()) {
            ++index_;
            left_when_paused_ = blocks_[static_cast<std::size_t>(index_)].wait;
            show(at_final());
        }
    }
}

}  // namespace

std::optional<std::chrono::nanoseconds> wait_time(std::string_view text, WaitUnit unit) {
    text = trimmed(text);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long double units = 0;
    for (char c : text) units = units * 10 + (c - '0');
    long double nanoseconds = units * unit_row(unit).nanoseconds;
    if (nanoseconds >= static_cast<long double>(std::numeric_limits<std::int64_t>::max() / 2))
        return std::nullopt;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds + 0.5L));
}

std::string wait_text_fault(std::string_view text, WaitUnit unit) {
    return "wait text " + quoted(text) + " is not a whole number of " +
           std::string(unit_row(unit).plural);
}

PlayRequestParse parse_play_request(std::string_view script,
                                    std::optional<std::string_view> wait_unit,
                                    std::optional<std::string_view> hold) {
    PlayRequestParse parsed;
    parsed.request.script = std::string(script);
    // The command line takes no other word.
    for (const WaitUnitRow& row : k_wait_units)
        if (wait_unit == row.name) parsed.request.unit = row.unit;
    if (hold) {
        parsed.request.options.hold = milliseconds_value(*hold);
        if (!parsed.request.options.hold)
            parsed.error = "--hold: " + quoted(*hold) + " is not a whole number of milliseconds";
    }
    return parsed;
}

std::optional<std::chrono::milliseconds> milliseconds_value(std::string_view text) {
    auto time = wait_time(text, WaitUnit::milliseconds);
    if (!time || text.empty() || is_blank(text.front()) || is_blank(text.back()))
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*time);
}

services::ExitStatus play_steps(const PlayOptions& options, services::PlayerIo& io, bool console,
                                const StepPlan& plan) {
    Play play(options, io, console);
    return play.run(plan);
}

services::ExitStatus run_play(const PlayRequest& request, services::FileRoad& files,
                              services::PlayerIo& io) {
    using Kind = services::TerminalKind;
    const Kind kind = io.find_terminal();
    if (kind == Kind::none) {
        report_line(io, std::string(k_no_terminal));
        return ExitStatus::colours_unreported;
    }
    LoadedScript script = load_script(request, files);
    if (script.outcome.failed()) {
        report_line(io, script.outcome.line);
        return script.outcome.status;
    }
    if (kind == Kind::screen) {
        report_line(io,
                    "--play: inside GNU screen, which passes no colour change on to the "
                    "terminal: nothing to play");
        return ExitStatus::colours_unreported;
    }
    if (kind == Kind::konsole)
        report_line(io,
                    "--play: Konsole takes colour changes but never shows them: the fade will "
                    "not show");
    return play_steps(request.options, io, kind == Kind::linux_console, [&](const services::ColourReport&) {
        return PlannedSteps{std::move(script.blocks), {}};
    });
}

Outcome run_play_mode(const ModeArguments& arguments, ModeContext& context) {
    PlayRequestParse parsed = parse_play_request(
        *arguments.value("--play"), arguments.value("--wait-unit"), arguments.value("--hold"));
    if (!parsed.error.empty()) return refuse_value(context.streams, parsed.error);
    parsed.request.options.keep = arguments.has("--keep");
    parsed.request.options.palette_only = arguments.has("--palette-only");
    return run_play(parsed.request, context.files, *context.terminal);
}

}  // namespace fade
