#include "services/real_player_io.h"

#include <array>
#include <csignal>

#include "platform/keys.h"
#include "platform/preview_io.h"
#include "platform/terminal_palette.h"
#include "services/terminal_colours.h"

namespace services {

namespace {

constexpr std::string_view k_ctrl_z = "\x1a";

PlayerKey player_key(std::string_view text) {
    if (text == " ") return PlayerKey::pause;
    if (text == "q" || text == "Q" || text == "\x1b") return PlayerKey::stop;
    if (text == "\x03") return PlayerKey::interrupt;
    if (platform::scan_code_of(text) == platform::ScanCode::right) return PlayerKey::step;
    return PlayerKey::other;
}

std::array<platform::Rgb, 16> platform_colours(const StepColours& colours) {
    std::array<platform::Rgb, 16> out{};
    for (std::size_t c = 0; c < colours.size(); ++c)
        out[c] = {colours[c].red, colours[c].green, colours[c].blue};
    return out;
}

}  // namespace

void RealPlayerIo::write_error(std::string_view text) {
    platform::write_standard_error(text);
}

void RealPlayerIo::take_terminal() {
    terminal_.take(k_colour_answer_wait);
}

void RealPlayerIo::show(const StepColours& colours, const PlayerStatus& status, bool whole) {
    frame_.clear();
    frame_ += platform::k_begin_update;
    platform::append_palette(frame_, platform_colours(colours), terminal_.linux_console());
    frame_ += '\r';
    // Between whole lines only the lead changes, and of it mostly a digit
    // or two: it is written up to its last change.
    std::size_t changed = status.lead.size();
    if (!whole && status.lead.size() == lead_.size()) {
        while (changed > 0 && status.lead[changed - 1] == lead_[changed - 1]) --changed;
    }
    frame_.append(status.lead, 0, changed);
    lead_ = status.lead;
    if (whole) {
        if (status.cell_width > 0) {
            frame_ += ' ';
            for (int c = 0; c < 16; ++c)
                platform::append_pc_colour_cell(frame_, c, status.cell_width);
            frame_ += platform::k_colour_reset;
        }
        if (!status.trail.empty()) {
            frame_ += ' ';
            frame_ += status.trail;
        }
        frame_ += platform::k_erase_line_end;
    }
    frame_ += platform::k_end_update;
    terminal_.write(frame_);
}

PlayerEvent RealPlayerIo::wait_until(Clock::time_point until) {
    if (keys_.empty()) {
        platform::PlayerWait got = terminal_.wait(until);
        switch (got.input) {
            case platform::PlayerInput::time:
                return {};
            case platform::PlayerInput::redraw:
                return {PlayerEventKind::redraw};
            case platform::PlayerInput::interrupted:
                return {PlayerEventKind::key, PlayerKey::interrupt};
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
        if (keys_.empty()) return wait_until(until);
    }
    PlayerKey key = keys_.front();
    keys_.pop_front();
    return {PlayerEventKind::key, key};
}

}  // namespace services
