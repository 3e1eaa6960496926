/*
 * Plays a host's keyboard, screen and output from memory: the test-side calls append to one queue,
 * the host-side reads take from its front, and written bytes collect in strings. Ending the
 * process throws, so control unwinds through the code under test to end_status, which turns the
 * exception into a value.
 */
#include "fake_host.h"

namespace testing_support {

// Other exceptions pass through to the caller. A status of -1 also arises when wait_for_input runs
// out of keys at a terminal.
std::optional<int> end_status(const std::function<void()>& run) {
    try {
        run();
    } catch (const ProcessEnded& end) {
        return end.status;
    }
    return std::nullopt;
}

FakeHost::FakeHost(int width, int height, bool input_terminal, bool output_terminal)
    : input_terminal_(input_terminal), output_terminal_(output_terminal), has_screen_(height > 0) {
    if (has_screen_) platform::reset_grid(grid, width, height);
}

void FakeHost::type(std::string_view text) {
    for (char c : text) keys.push_back({platform::KeyEvent::key, std::string(1, c)});
}

void FakeHost::type_key(std::string key_text) {
    keys.push_back({platform::KeyEvent::key, std::move(key_text)});
}

void FakeHost::type_break() {
    keys.push_back({platform::KeyEvent::ctrl_break, {}});
}

void FakeHost::pause_typing() {
    keys.push_back({platform::KeyEvent::none, {}});
}

void FakeHost::end_input() {
    input_ended_ = true;
}

std::string FakeHost::row_text(int row) const {
    std::string text;
    for (int col = 0; col < grid.width; ++col)
        text += static_cast<char>(platform::cell_at(grid, row, col).ch);
    return text;
}

std::string FakeHost::row_trimmed(int row) const {
    std::string text = row_text(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

platform::Key FakeHost::read_key() {
    if (keys.empty()) {
        if (input_ended_ || !input_terminal_) return {platform::KeyEvent::end_of_input, {}};
        return {};
    }
    platform::Key key = keys.front();
    keys.pop_front();
    return key;
}

// A pause marker at the front hides the keys behind it until read_key takes the marker off.
bool FakeHost::key_waiting() {
    return !keys.empty() && keys.front().event != platform::KeyEvent::none;
}

void FakeHost::wait_for_input() {
    ++waits;
    // Held-back keys come one per wait, and discard_keys does not reach them.
    if (keys.empty() && !keys_on_wait.empty()) {
        keys.push_back(keys_on_wait.front());
        keys_on_wait.pop_front();
    }
    // A test that runs out of keys at a terminal would wait for ever.
    if (keys.empty() && input_terminal_ && !input_ended_) throw ProcessEnded{-1};
}

void FakeHost::discard_keys() {
    if (input_terminal_) keys.clear();
}

bool FakeHost::write_output(std::string_view bytes) {
    if (refuse_output) return false;
    output += bytes;
    return true;
}

void FakeHost::write_error_line(std::string_view line) {
    if (!error_lines.empty()) error_lines += '\n';
    error_lines += line;
}

void FakeHost::exit_process(int status) {
    throw ProcessEnded{status};
}

}  // namespace testing_support
