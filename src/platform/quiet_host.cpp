#include "platform/quiet_host.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

class QuietHost final : public Host {
  public:
    QuietHost() {
        install_signal_handlers();
        // With no key ever read, Ctrl+C asks for the end as SIGTERM does.
        end_quietly_on_break();
    }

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
    // Asked between every two steps: one read of what the handler noted.
    int termination_signal() override { return termination_signal_number(); }
    [[noreturn]] void exit_process(int status) override { ::_exit(status); }
    [[noreturn]] void end_at_signal(int signal_number, int status) override {
        die_of_signal(signal_number, status);
    }
};

// The host's file calls, but a terminal given as the output gets the bytes as
// they are, its mode untouched, and standard output's reader going ends the
// run as it ends a filter. A named FIFO's reader going stays a file error.
class QuietFileSystem final : public RealFileSystem {
  public:
    explicit QuietFileSystem(int reader_gone_status) : reader_gone_status_(reader_gone_status) {}

    SysResult write(int fd, const std::uint8_t* bytes, std::size_t count) override {
        SysResult written = RealFileSystem::write(fd, bytes, count);
        if (written.error == EPIPE && fd == standard_output_)
            host().exit_process(reader_gone_status_);
        return written;
    }
    SysResult set_raw_transfer(int) override { return {}; }
    SysResult duplicate_standard_output() override {
        SysResult duplicate = RealFileSystem::duplicate_standard_output();
        if (duplicate.ok()) standard_output_ = static_cast<int>(duplicate.value);
        return duplicate;
    }

  private:
    int reader_gone_status_;
    int standard_output_ = -1;
};

}  // namespace

Host& start_quiet_host(const QuietHostSettings& settings) {
    static QuietHost quiet;
    static QuietFileSystem files(settings.reader_gone_status);
    install_host(quiet);
    install_file_system(files);
    return quiet;
}

}  // namespace platform
