/*
 * Carries the player's calls to the platform terminal and brings its answers back in the services'
 * types. The terminal is found first, then taken, then shown steps and waited on. Keys read in one
 * wait are queued in keys_ and leave one per call, so the player handles a single event at a time.
 */
#include "services/real_player_io.h"

#include <array>
#include <csignal>

#include "platform/keys.h"
#include "platform/preview_io.h"
#include "platform/signals.h"
#include "services/question_end.h"
#include "services/terminal_colours.h"

namespace services {

namespace {

constexpr std::string_view k_ctrl_z = "\x1a";

// Ctrl+\ stops as q does: in raw mode it is a key, not SIGQUIT.
PlayerKey player_key(std::string_view text) {
    if (text == " ") return PlayerKey::pause;
    // The whole text is compared, so a lone Esc stops, while a longer sequence that begins with
    // Esc, as an arrow key sends, goes on to the scan code test.
    if (text == "q" || text == "Q" || text == "\x1b" || text == "\x1c") return PlayerKey::stop;
    if (text == "\x03") return PlayerKey::interrupt;
    if (platform::scan_code_of(text) == platform::ScanCode::right) return PlayerKey::step;
    return PlayerKey::other;
}

PlayerTerminalKind kind_of(platform::TerminalKind kind) {
    switch (kind) {
        case platform::TerminalKind::plain:
            return PlayerTerminalKind::plain;
        case platform::TerminalKind::linux_console:
            return PlayerTerminalKind::linux_console;
        case platform::TerminalKind::screen:
            return PlayerTerminalKind::screen;
        case platform::TerminalKind::konsole:
            return PlayerTerminalKind::konsole;
    }
    // Reached only by a value outside the listed kinds, which is then treated as a plain terminal.
    return PlayerTerminalKind::plain;
}

}  // namespace

void RealPlayerIo::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

PlayerTerminalKind RealPlayerIo::find_terminal() {
    if (!terminal_.open()) return PlayerTerminalKind::none;
    return kind_of(terminal_.kind());
}

ColourReport RealPlayerIo::take_terminal(bool defaults, bool may_keep) {
    const platform::PaletteReport& got =
        terminal_.take_terminal(k_colour_answer_wait, defaults, may_keep);
    ColourReport report;
    report.end = question_end(got.end);
    report.signal = platform::termination_signal_number();
    // The assignment in the condition is intended: it notes whether the slot was reported and
    // tests that at once. A slot without an answer keeps the black it was initialised with. Slots
    // 0 to 15 are the palette entries, 16 and 17 the default foreground and background.
    for (std::size_t slot = 0; slot < report.reported.size(); ++slot)
        if ((report.reported[slot] = got.colours[slot].has_value()))
            report.colours[slot] = got.colours[slot]->eight_bit();
    report.note_kept = terminal_.note_kept();
    if (!report.note_kept) report.note_refused = terminal_.note_refused();
    return report;
}

void RealPlayerIo::show(const PlayerColours& colours, const PlayerStatus& status, bool whole) {
    platform::PlayerFrame frame;
    frame.pc_colours = colours.pc;
    frame.foreground = colours.foreground;
    frame.background = colours.background;
    frame.lead = status.lead;
    frame.trail = status.trail;
    frame.cell_width = status.cell_width;
    frame.whole = whole;
    terminal_.show(frame);
}

// If Space and q arrive together, the first call returns pause and leaves stop queued. If the next
// call's `until` has already passed, it returns the time event and stop waits for a later call;
// otherwise stop comes back at once. The terminal is asked again only when the queue is empty, so
// a redraw or an end shows up after the queued keys.
PlayerEvent RealPlayerIo::wait_until(Clock::time_point until) {
    // Keys that came together wait while a step is due.
    if (!keys_.empty() && now() >= until) return {};
    if (keys_.empty()) {
        platform::PlayerWait got = terminal_.wait(until);
        switch (got.input) {
            case platform::PlayerInput::time:
                return {};
            case platform::PlayerInput::redraw:
                return {PlayerEventKind::redraw};
            case platform::PlayerInput::ended:
                return {PlayerEventKind::ended, PlayerKey::other, got.signal};
            case platform::PlayerInput::keys:
                for (const std::string& key : got.keys) {
                    // In raw mode Ctrl+Z is a byte; it stops the job as it
                    // would anywhere else.
                    if (key == k_ctrl_z)
                        terminal_.suspend();
                    else
                        keys_.push_back(player_key(key));
                }
                break;
        }
        // Nothing is queued when Ctrl+Z was all that came, and front() on an empty deque is
        // undefined, so the wait starts again towards the same moment.
        if (keys_.empty()) return wait_until(until);
    }
    PlayerKey key = keys_.front();
    keys_.pop_front();
    return {PlayerEventKind::key, key};
}

}  // namespace services
