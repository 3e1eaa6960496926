#include "platform/real_host.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace platform {

namespace {

// Placeholder until the terminal layer lands: plain streams, no screen.
class PlainHost final : public Host {
public:
    bool input_is_terminal() override { return false; }
    bool output_is_terminal() override { return false; }
    Grid* screen() override { return nullptr; }
    void show_screen() override {}
    void bell() override {}
    Key read_key() override {
        unsigned char byte = 0;
        if (::read(0, &byte, 1) != 1) return {KeyEvent::end_of_input, {}};
        return {KeyEvent::key, std::string(1, static_cast<char>(byte))};
    }
    bool key_waiting() override { return false; }
    void wait_for_input() override {}
    void discard_keys() override {}
    void pause(std::chrono::milliseconds delay) override { std::this_thread::sleep_for(delay); }
    bool write_output(std::string_view bytes) override {
        return ::write(1, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int termination_signal() override { return 0; }
    [[noreturn]] void exit_process(int status) override { std::exit(status); }
};

}  // namespace

Host& start_real_host() {
    static PlainHost plain;
    install_host(plain);
    return plain;
}

}  // namespace platform
