#include "platform/quiet_host.h"

#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

class QuietHost final : public Host {
  public:
    QuietHost() { install_signal_handlers(); }

    // Names come from the command line, in the host's own encoding.
    bool input_is_terminal() override { return false; }
    bool output_is_terminal() override { return false; }
    Grid* screen() override { return nullptr; }
    void show_screen() override {}
    void bell() override {}
    Key read_key() override { return {KeyEvent::end_of_input, {}}; }
    bool key_waiting() override { return false; }
    void wait_for_input() override {}
    void discard_keys() override {}
    void pause(std::chrono::milliseconds) override {}
    bool write_output(std::string_view) override { return true; }
    void write_error_line(std::string_view line) override {
        write_all(STDERR_FILENO, std::string(line) + '\n');
    }
    // With no key ever read, Ctrl+C asks for the end as SIGTERM does.
    int termination_signal() override {
        if (int signal_number = termination_signal_number()) return signal_number;
        if (take_break_signal()) interrupted_ = true;
        return interrupted_ ? SIGINT : 0;
    }
    [[noreturn]] void exit_process(int status) override { ::_exit(status); }

  private:
    bool interrupted_ = false;
};

}  // namespace

Host& start_quiet_host() {
    static QuietHost quiet;
    install_host(quiet);
    return quiet;
}

}  // namespace platform
