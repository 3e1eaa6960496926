#include "platform/player_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "platform/colour_note.h"
#include "platform/escape_sequences.h"
#include "platform/signals.h"

namespace platform {

namespace {

// The status line stays; the shell's prompt comes on the next line.
std::string leave_line() {
    return std::string(k_colour_reset) + std::string(k_show_cursor) + "\r\n";
}

// The most read from the terminal in one wait: a flood of keys is taken a
// piece at a time, between the steps.
constexpr std::size_t k_input_piece = 4096;

timespec until_now(PlayerTerminal::Clock::time_point until, PlayerTerminal::Clock::time_point now) {
    auto left = std::max(until - now, PlayerTerminal::Clock::duration::zero());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

PlayerTerminal::~PlayerTerminal() {
    give_back(false);
}

bool PlayerTerminal::open() {
    if (!question_.open()) return false;
    console_ = question_.kind() == TerminalKind::linux_console;
    return true;
}

int PlayerTerminal::columns() const {
    auto size = terminal_size(question_.fd());
    return size ? size->columns : 80;
}

const PaletteReport& PlayerTerminal::take_terminal(std::chrono::milliseconds timeout, bool defaults,
                                                   bool may_keep) {
    // Handlers first: from the moment a mode is set, a fault gives it back.
    install_signal_handlers();
    end_quietly_on_break();
    defaults_ = defaults && !console_;
    may_keep_ = may_keep;
    note_name_ = colour_note_name(question_.fd());
    note_open_ = !note_name_.empty() && notes_.open(true);
    question_.switch_to_raw(leave_line());
    taken_ = true;
    write(k_hide_cursor);
    if (!console_) {
        const PaletteReport& report = question_.ask(timeout);
        reported_ = report.colours;
        typed_.assign(report.keys.begin(), report.keys.end());
    }
    for (int slot = 0; slot < k_palette_entries; ++slot)
        settable_.set(static_cast<std::size_t>(slot));
    // A default colour that cannot come back is left alone: a reset of it
    // is ignored by the terminals that do not report it.
    for (int slot : {k_foreground_slot, k_background_slot})
        if (defaults_ && reported_[static_cast<std::size_t>(slot)])
            settable_.set(static_cast<std::size_t>(slot));
    return question_.report();
}

void PlayerTerminal::write(std::string_view bytes) {
    if (termination_signal_number() != 0)
        write_without_waiting(question_.fd(), bytes);
    else
        write_all(question_.fd(), bytes);
}

void PlayerTerminal::append_colours(const PlayerFrame& frame) {
    std::array<Rgb, k_colour_slots> colours{};
    for (int c = 0; c < k_palette_entries; ++c)
        colours[static_cast<std::size_t>(k_entry_of_pc_colour[static_cast<std::size_t>(c)])] =
            frame.pc_colours[static_cast<std::size_t>(c)];
    colours[k_background_slot] = frame.background;
    colours[k_foreground_slot] = frame.foreground;
    if (changed_.none()) {
        changed_ = settable_;
        begin_changes();
        if (pushed_) frame_ += k_push_colours;
    }
    for (int slot = 0; slot < k_colour_slots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (!settable_[s] || (sent_valid_ && sent_[s] == colours[s])) continue;
        if (console_)
            append_console_set(frame_, slot, colours[s]);
        else
            append_set_colour(frame_, slot, colours[s]);
        sent_[s] = colours[s];
    }
    sent_valid_ = true;
}

// A note already there is from a play that never gave its colours back: the
// colours it holds are the ones from before it, and go back in place of
// what the terminal shows now. The stack would bring back what a pop never
// should then (the colours of that fade), so it is left alone.
void PlayerTerminal::begin_changes() {
    if (note_open_) {
        if (std::optional<ColourNote> before = read_colour_note(notes_, note_name_)) {
            if (before->kept) {
                kept_note_ = before;
            } else {
                noted_ = *before;
                noted_before_ = before->changed;
            }
        }
    }
    if (noted_before_.none()) noted_.console = console_;
    pushed_ = !console_ && !may_keep_ && noted_before_.none();
    keep_restore();
}

// Noted, and kept ready, before the change goes out, so an end in the
// middle of it gives the colours back too, and a run killed outright leaves
// what `tarnvel --reset` gives back.
void PlayerTerminal::keep_restore() {
    for (std::size_t slot = 0; slot < reported_.size(); ++slot) {
        if (!changed_[slot] || noted_before_[slot]) continue;
        noted_.changed.set(slot);
        noted_.reported[slot] = reported_[slot];
    }
    restore_ = colour_restore(noted_.reported, noted_.changed, noted_.console);
    ending_ = pushed_ ? std::string(k_pop_colours) : std::string();
    if (note_open_) write_colour_note(notes_, note_name_, note_on_file());
    // A fatal end leaves a kept note where it is, for --reset.
    const bool removable = note_open_ && !kept_note_;
    set_palette_farewell(question_.fd(), restore_, ending_, removable ? notes_.fd() : -1,
                         removable ? note_name_ : std::string());
}

// While the run goes on, what a kept note holds goes first, so --reset
// after a kill still reaches the colours from before the run that kept it.
ColourNote PlayerTerminal::note_on_file() const {
    if (!kept_note_) return noted_;
    ColourNote note = *kept_note_;
    note.kept = false;
    for (std::size_t slot = 0; slot < noted_.reported.size(); ++slot) {
        if (!noted_.changed[slot] || note.changed[slot]) continue;
        note.changed.set(slot);
        note.reported[slot] = noted_.reported[slot];
    }
    return note;
}

// Colours the terminal reports after the question's time go back exactly too.
void PlayerTerminal::take_late_answers() {
    bool more = false;
    for (std::size_t slot = 0; slot < reported_.size(); ++slot) {
        const auto& late = question_.answers().colours()[slot];
        if (reported_[slot] || !late) continue;
        reported_[slot] = late;
        more = true;
    }
    if (more && changed_.any()) keep_restore();
}

// Between whole lines only the lead changes, and of it mostly a digit or
// two: only the part from its first change to its last is written.
void PlayerTerminal::append_line(const PlayerFrame& frame) {
    std::size_t first = 0;
    std::size_t last = frame.lead.size();
    if (!frame.whole && frame.lead.size() == lead_.size()) {
        while (first < last && frame.lead[first] == lead_[first]) ++first;
        while (last > first && frame.lead[last - 1] == lead_[last - 1]) --last;
    }
    if (frame.whole || first < last) {
        frame_ += '\r';
        if (first > 0) {
            frame_ += k_csi;
            frame_ += std::to_string(first);
            frame_ += 'C';
        }
        frame_.append(frame.lead, first, last - first);
    }
    lead_ = frame.lead;
    if (!frame.whole) return;
    if (frame.cell_width > 0) {
        frame_ += ' ';
        for (int c = 0; c < k_palette_entries; ++c)
            append_pc_colour_cell(frame_, c, frame.cell_width);
        frame_ += k_colour_reset;
    }
    if (!frame.trail.empty()) {
        frame_ += ' ';
        frame_ += frame.trail;
    }
    frame_ += k_erase_line_end;
}

void PlayerTerminal::show(const PlayerFrame& frame) {
    frame_.clear();
    frame_ += k_begin_update;
    append_colours(frame);
    append_line(frame);
    frame_ += k_end_update;
    write(frame_);
}

void PlayerTerminal::hand_on(std::string_view bytes, Clock::time_point when) {
    if (!bytes.empty()) decoder_.feed(bytes, when);
}

// Answers that come late are cut out before the keys are decoded, so a
// colour answer never reads as keys.
void PlayerTerminal::take_input(Clock::time_point now) {
    PaletteAnswerReader& answers = question_.answers();
    std::array<char, k_input_piece> bytes;
    for (;;) {
        ssize_t got = ::read(question_.in(), bytes.data(), bytes.size());
        if (got > 0) {
            last_input_ = now;
            answers.feed({bytes.data(), static_cast<std::size_t>(got)});
            take_late_answers();
            hand_on(answers.take_other(), now);
        } else if (got < 0 && errno == EINTR && may_retry_interrupted_call()) {
            continue;
        } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            hung_up_ = true;
        }
        break;
    }
    if (answers.waiting() && now >= last_input_ + question_.half_sequence_wait()) {
        answers.settle();
        take_late_answers();
        hand_on(answers.take_other(), last_input_);
    }
    decoder_.expire(now);
}

PlayerWait PlayerTerminal::wait(Clock::time_point until) {
    PlayerWait result;
    if (!typed_.empty()) {
        result.input = PlayerInput::keys;
        result.keys.assign(typed_.begin(), typed_.end());
        typed_.clear();
        return result;
    }
    for (;;) {
        drain_signal_wakeups();
        if (int signal_number = termination_signal_number()) {
            result.input = PlayerInput::ended;
            result.signal = signal_number;
            return result;
        }
        if (take_resize_signal()) {
            // A stop showed the cursor and gave the colours back; the caller
            // draws the rest, every colour again.
            write(k_hide_cursor);
            sent_valid_ = false;
            result.input = PlayerInput::redraw;
            return result;
        }
        Clock::time_point now = Clock::now();
        if (now >= until) return result;
        take_input(now);
        while (auto key = decoder_.take_key()) result.keys.push_back(std::move(*key));
        if (!result.keys.empty()) {
            result.input = PlayerInput::keys;
            return result;
        }
        if (hung_up_) {
            result.input = PlayerInput::ended;
            result.signal = SIGHUP;
            return result;
        }
        Clock::time_point wake = until;
        if (auto deadline = decoder_.deadline()) wake = std::min(wake, *deadline);
        if (question_.answers().waiting())
            wake = std::min(wake, last_input_ + question_.half_sequence_wait());
        timespec left = until_now(wake, now);
        std::array<pollfd, 2> ready{{{question_.in(), POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}}};
        if (::ppoll(ready.data(), ready.size(), &left, nullptr) > 0 &&
            (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hung_up_ = true;
    }
}

void PlayerTerminal::note(std::string_view line) {
    std::string text(line);
    text += ::isatty(STDERR_FILENO) == 1 ? "\r\n" : "\n";
    write_all(STDERR_FILENO, text);
}

void PlayerTerminal::suspend() {
    ::kill(0, SIGTSTP);
}

void PlayerTerminal::give_back(bool keep) {
    if (!taken_) return;
    taken_ = false;
    const bool ending = hung_up_ || termination_signal_number() != 0;
    std::string last = keep ? std::string() : restore_ + ending_;
    last += leave_line();
    set_palette_farewell(-1, {});
    question_.finish(ending, last);
    // The colours are back: nothing to reset, but for a note an earlier run
    // kept. Kept at the user's word, the note is the way back to those before.
    if (!note_open_ || changed_.none()) return;
    if (keep) {
        ColourNote note = note_on_file();
        note.kept = true;
        write_colour_note(notes_, note_name_, note);
    } else if (kept_note_) {
        write_colour_note(notes_, note_name_, *kept_note_);
    } else {
        remove_colour_note(notes_, note_name_);
    }
}

}  // namespace platform
