#pragma once
// An in-memory host for testing the services without a terminal: keys are
// queued by the test, the screen is a plain grid, redirected output is a
// string, and ending the process throws ProcessEnded.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/host.h"

namespace testing_support {

struct ProcessEnded {
    int status;
};

// The status the process ended with while `run` ran, or nothing when it went on.
std::optional<int> end_status(const std::function<void()>& run);

class FakeHost : public platform::Host {
  public:
    // A screen of the given size (0 rows: no screen) and the two stream flags.
    explicit FakeHost(int width = 80, int height = 25, bool input_terminal = true,
                      bool output_terminal = true);

    // Test side.
    void type(std::string_view keys);  // one key text per byte
    void type_key(std::string key_text);
    void type_break();
    // Nothing is ready at this point of the queue: the keys before it and
    // after it do not count as typed together.
    void pause_typing();
    void end_input();                     // redirected input: end of input after the queued bytes
    std::string row_text(int row) const;  // 0-based row, trailing blanks kept
    std::string row_trimmed(int row) const;  // the same without trailing blanks
    int bells = 0;
    int shows = 0;
    int waits = 0;
    std::string output;       // what went to redirected standard output
    std::string error_lines;  // what went to standard error, lines joined by '\n'

    bool refuse_output = false;
    int pending_signal = 0;
    std::deque<platform::Key> keys;
    // Keys typed only once the program waits, e.g. at the closing key prompt,
    // after the waiting keys were discarded.
    std::deque<platform::Key> keys_on_wait;
    platform::Grid grid;

    // Host side.
    bool input_is_terminal() override { return input_terminal_; }
    bool output_is_terminal() override { return output_terminal_; }
    platform::Grid* screen() override { return has_screen_ ? &grid : nullptr; }
    void show_screen() override { ++shows; }
    void bell() override { ++bells; }
    platform::Key read_key() override;
    bool key_waiting() override;
    void wait_for_input() override;
    void discard_keys() override;
    void pause(std::chrono::milliseconds) override {}
    bool write_output(std::string_view bytes) override;
    void write_error_line(std::string_view line) override;
    int termination_signal() override { return pending_signal; }
    [[noreturn]] void exit_process(int status) override;

  private:
    bool input_terminal_;
    bool output_terminal_;
    bool has_screen_;
    bool input_ended_ = false;
};

}  // namespace testing_support
