#include "services/real_player_io.h"

#include <array>
#include <csignal>

#include "base/control_keys.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "services/terminal_colours.h"

namespace services {

namespace {

// Ctrl+\ stops as q does: in raw mode it is a key, not SIGQUIT.
PlayerKey player_key(std::string_view text) {
    if (text == " ") return PlayerKey::pause;
    if (text == "q" || text == "Q" || text == base::k_esc_key || text == base::k_ctrl_backslash_key)
        return PlayerKey::stop;
    if (text == base::k_ctrl_c_key) return PlayerKey::interrupt;
    if (platform::scan_code_of(text) == platform::ScanCode::right) return PlayerKey::step;
    return PlayerKey::other;
}

}  // namespace

void RealPlayerIo::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

TerminalKind RealPlayerIo::find_terminal() {
    if (!terminal_.open()) return TerminalKind::none;
    return terminal_.kind();
}

ColourReport RealPlayerIo::take_terminal(bool defaults, bool may_keep) {
    const platform::PaletteReport& got =
        terminal_.take_terminal(k_colour_answer_wait, defaults, may_keep);
    ColourReport report;
    report.end = got.end;
    report.signal = platform::termination_signal_number();
    for (std::size_t slot = 0; slot < report.reported.size(); ++slot)
        if ((report.reported[slot] = got.colours[slot].has_value()))
            report.colours[slot] = got.colours[slot]->eight_bit();
    report.note_kept = terminal_.note_kept();
    if (!report.note_kept) report.note_refused = terminal_.note_refused();
    return report;
}

void RealPlayerIo::show(const PlayerColours& colours, const PlayerStatus& status, bool whole) {
    terminal_.show(colours, status, whole);
}

PlayerEvent RealPlayerIo::wait_until(Clock::time_point until) {
    // Keys that came together wait while a step is due.
    if (!keys_.empty() && now() >= until) return {};
    if (keys_.empty()) {
        const platform::PlayerWait got = terminal_.wait(until);
        if (got.kind != PlayerEventKind::key) return {got.kind, PlayerKey::other, got.signal};
        for (const std::string& key : got.keys) {
            // In raw mode Ctrl+Z is a byte; it stops the job as it would
            // anywhere else.
            if (key == base::k_ctrl_z_key)
                terminal_.suspend();
            else
                keys_.push_back(player_key(key));
        }
        if (keys_.empty()) return wait_until(until);
    }
    PlayerKey key = keys_.front();
    keys_.pop_front();
    return {PlayerEventKind::key, key};
}

}  // namespace services
