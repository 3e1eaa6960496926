#include "platform/colour_question.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/escape_sequences.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr std::string_view k_ctrl_c = "\x03";
constexpr std::string_view k_esc_key = "\x1b";

// At the end, input is taken until it has been quiet this long (a late
// answer on its way), but no longer than the whole drain.
constexpr std::chrono::milliseconds k_quiet_input{30};
constexpr std::chrono::milliseconds k_longest_drain{200};

// A variable set to nothing counts as unset, so STY="" does not make the terminal a screen.
bool set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// The order decides when several hold: screen started inside Konsole can inherit KONSOLE_VERSION,
// yet it is screen that receives the sequences, so STY is looked at first.
TerminalKind terminal_kind_from_environment() {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "linux") == 0) return TerminalKind::linux_console;
    if (set_in_environment("STY")) return TerminalKind::screen;
    if (set_in_environment("KONSOLE_VERSION")) return TerminalKind::konsole;
    return TerminalKind::plain;
}

namespace {

int milliseconds_until(ColourQuestion::Clock::time_point until,
                       ColourQuestion::Clock::time_point now) {
    // Rounded up, so 0.4 ms left waits 1 ms; rounding down would give poll 0 and spin until the
    // time came. A moment already past gives 0, never a negative number, which poll takes as no
    // limit.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The question's end a signal asks for, if one came.
std::optional<QuestionEnd> signal_end() {
    const int signal_number = termination_signal_number();
    if (signal_number == SIGINT || break_signal_pending()) return QuestionEnd::interrupted;
    if (signal_number != 0) return QuestionEnd::ended;
    return std::nullopt;
}

}  // namespace

ColourQuestion::~ColourQuestion() {
    // Passes ending as true, so a destructor never waits for late answers; after an explicit
    // finish it does nothing.
    finish(true, {});
}

bool ColourQuestion::open() {
    if (!terminal_.open()) return false;
    kind_ = terminal_kind_from_environment();
    return true;
}

void ColourQuestion::switch_to_raw(std::string_view farewell) {
    mode_.emplace(fd());
    mode_->set_farewell(farewell);
}

void ColourQuestion::set_farewell(std::string_view farewell) {
    if (mode_) mode_->set_farewell(farewell);
}

// Keys typed while the terminal answers are decoded as they come: Ctrl+C
// and Esc end the question at once, the rest wait for the caller.
const PaletteReport& ColourQuestion::ask(std::chrono::milliseconds timeout) {
    asked_ = true;
    report_ = {};
    KeyDecoder keys;
    // The end the keys so far ask for, if any.
    auto key_end = [&](Clock::time_point now) -> std::optional<QuestionEnd> {
        const std::string other = answers_.take_other();
        if (!other.empty()) keys.feed(other, now);
        keys.expire(now);
        while (auto key = keys.take_key()) {
            if (*key == k_ctrl_c) return QuestionEnd::interrupted;
            if (*key == k_esc_key) return QuestionEnd::stopped;
            if (report_.keys.size() < k_most_question_keys) report_.keys.push_back(std::move(*key));
        }
        if (answers_.fenced()) return QuestionEnd::answered;
        return std::nullopt;
    };
    const auto deadline = Clock::now() + timeout;
    auto last_input = Clock::now();
    // A terminal that refuses the questions answers none of them.
    bool asking = write_all(fd(), colour_question());
    if (!asking) report_.end = signal_end().value_or(QuestionEnd::timed_out);
    std::array<char, 4096> bytes;
    while (asking) {
        drain_signal_wakeups();
        if (auto end = signal_end()) {
            report_.end = *end;
            break;
        }
        auto now = Clock::now();
        if (now >= deadline) break;
        auto wake = deadline;
        if (answers_.waiting()) wake = std::min(wake, last_input + half_sequence_wait());
        if (auto key_deadline = keys.deadline()) wake = std::min(wake, *key_deadline);
        std::array<pollfd, 2> ready{{{in(), POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
        const int count = ::poll(ready.data(), ready[1].fd >= 0 ? 2 : 1,
                                 std::max(1, milliseconds_until(wake, now)));
        now = Clock::now();
        if (count < 0 && errno != EINTR) break;
        if (count > 0 && (ready[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(in(), bytes.data(), bytes.size());
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
            if (got > 0) {
                answers_.feed({bytes.data(), static_cast<std::size_t>(got)});
                last_input = now;
            }
        } else if (count > 0 && (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            break;
        }
        if (answers_.waiting() && now >= last_input + half_sequence_wait()) answers_.settle();
        if (auto end = key_end(now)) {
            report_.end = *end;
            asking = false;
        }
    }
    report_.colours = answers_.colours();
    report_.fences = answers_.fences();
    return report_;
}

std::chrono::milliseconds ColourQuestion::half_sequence_wait() const {
    return asked_ && !answers_.fenced() ? k_answer_gap : KeyDecoder::sequence_wait;
}

void ColourQuestion::finish(bool ending, std::string_view last) {
    if (!mode_) return;
    // A terminal that has answered some questions but not all is asked once
    // more; it answers in order, so once that answer has come, every answer
    // before it has too.
    const bool heard =
        answers_.fences() > 0 || std::any_of(answers_.colours().begin(), answers_.colours().end(),
                                             [](const auto& colour) { return colour.has_value(); });
    const bool ask_again = !ending && asked_ && heard && !answers_.fenced();
    std::string bytes_out(ask_again ? k_device_attributes_request : std::string_view{});
    bytes_out += last;
    const bool written =
        ending ? write_without_waiting(fd(), bytes_out) : write_all(fd(), bytes_out);
    if (ask_again && written) {
        // However late they are, they are awaited while they keep coming.
        const auto longest = Clock::now() + k_longest_late_wait;
        auto stop = Clock::now() + k_late_answer_wait;
        std::array<char, 4096> bytes;
        while (answers_.fences() <= k_colour_slots && termination_signal_number() == 0) {
            const auto now = Clock::now();
            if (now >= stop) break;
            pollfd ready{in(), POLLIN, 0};
            if (::poll(&ready, 1, milliseconds_until(stop, now)) <= 0 ||
                (ready.revents & POLLIN) == 0)
                break;
            const ssize_t got = ::read(in(), bytes.data(), bytes.size());
            if (got <= 0) break;
            answers_.feed({bytes.data(), static_cast<std::size_t>(got)});
            answers_.take_other();
            stop = std::min(longest, Clock::now() + k_late_answer_wait);
        }
    }
    if (!ending) drain_input();
    ::tcflush(in(), TCIFLUSH);
    mode_.reset();
}

// What is still on its way (the rest of a key) is read and dropped; what is
// left then goes with the flush.
void ColourQuestion::drain_input() {
    const auto stop = Clock::now() + k_longest_drain;
    auto last = Clock::now();
    std::array<char, 4096> bytes;
    // Input arriving every 20 ms never meets the 30 ms of quiet, so the 200 ms limit is what stops
    // it.
    for (auto now = Clock::now(); now < stop && now < last + k_quiet_input; now = Clock::now()) {
        pollfd ready{in(), POLLIN, 0};
        if (::poll(&ready, 1,
                   std::max(1, milliseconds_until(std::min(stop, last + k_quiet_input), now))) <=
                0 ||
            (ready.revents & POLLIN) == 0)
            break;
        if (::read(in(), bytes.data(), bytes.size()) <= 0) break;
        last = Clock::now();
    }
}

std::optional<TerminalColourReading> ask_terminal_colours(std::chrono::milliseconds timeout) {
    ColourQuestion question;
    if (!question.open()) return std::nullopt;
    TerminalColourReading reading;
    reading.kind = question.kind();
    // Returned before raw mode, with an empty report whose end is still the default timed_out.
    if (reading.kind != TerminalKind::plain) return reading;
    question.switch_to_raw({});
    // Copied before finish, so colours that come only during its wait are not in the reading.
    reading.report = question.ask(timeout);
    const QuestionEnd end = reading.report.end;
    question.finish(end == QuestionEnd::ended || end == QuestionEnd::interrupted, {});
    return reading;
}

}  // namespace platform
