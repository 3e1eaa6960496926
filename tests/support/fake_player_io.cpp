/*
 * Plays a script from memory against a simulated clock, so timing tests need no real waiting.
 * `show` records what it is given at the current time, then charges its cost; `wait_until` moves
 * the clock to the next arrival or to the deadline. `now_` counts from `start_`, as the arrivals'
 * `at` does, and arrivals are taken in queue order.
 */
#include "fake_player_io.h"

namespace testing_support {

bool FakePlayerIo::open(std::string_view) {
    return opens;
}

services::LineRead FakePlayerIo::next_line(std::string& line, std::size_t keep) {
    if (at_ >= script_.size()) return services::LineRead::end;
    const std::size_t stop = script_.find('\n', at_);
    const std::size_t end = stop == std::string::npos ? script_.size() : stop;
    const std::size_t length = std::min(end - at_, keep);
    line = script_.substr(at_, length);
    // A cut line leaves its rest for the next call; one of exactly `keep` bytes takes its line
    // feed along, so no empty line follows.
    at_ = length < end - at_ ? at_ + length : (stop == std::string::npos ? end : stop + 1);
    return services::LineRead::line;
}

void FakePlayerIo::show(const services::PlayerColours& colours,
                        const services::PlayerStatus& status, bool whole) {
    if (given_back > 0) shown_after_give_back = true;
    shown.push_back({std::chrono::duration_cast<Milliseconds>(now_), colours, status, whole});
    now_ += show_cost;
}

services::PlayerEvent FakePlayerIo::wait_until(Clock::time_point until) {
    if (next_arrival_ < arrivals.size()) {
        const Arrival& next = arrivals[next_arrival_];
        // A continue comes when the user says, even past the time the player
        // waits for.
        const bool continued =
            next.event.kind == services::PlayerEventKind::redraw && until > now();
        if (start_ + next.at <= until || continued) {
            ++next_arrival_;
            // An arrival already past never turns the clock back: one due at 40 with the clock at
            // 60 is delivered at 60.
            now_ = std::max(now_, Clock::duration(next.at));
            if (next.event.kind == services::PlayerEventKind::redraw && columns_after_redraw > 0)
                terminal_columns = columns_after_redraw;
            return next.event;
        }
    }
    // With nothing more to come, a wait for no time would never end.
    if (until == Clock::time_point::max()) return {services::PlayerEventKind::ended, {}, 9};
    now_ = std::max(now_, until - start_);
    return {};
}

std::vector<long> FakePlayerIo::show_times() const {
    std::vector<long> times;
    for (const Shown& s : shown) times.push_back(static_cast<long>(s.at.count()));
    return times;
}

}  // namespace testing_support
