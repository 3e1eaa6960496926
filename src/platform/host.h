#pragma once
// The seam between the services and the machine. The real host drives a
// terminal and standard streams; tests install a fake one. Nothing here
// knows of prompts, palettes or error numbers.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/grid.h"

namespace platform {

enum class KeyEvent : std::uint8_t {
    none,          // no key waiting
    key,           // text holds the key text: one character, or NUL and a scan code
    ctrl_break,    // Ctrl+Break (a SIGINT), at the next key read
    end_of_input,  // redirected standard input has ended
};

struct Key {
    KeyEvent event = KeyEvent::none;
    std::string text;
};

class Host {
  public:
    virtual ~Host() = default;

    // Standard streams, decided once at start.
    virtual bool input_is_terminal() = 0;
    virtual bool output_is_terminal() = 0;

    // The screen, or nullptr when there is none (both streams redirected).
    // Its size is fixed at start.
    virtual Grid* screen() = 0;
    // Brings the terminal to the grid, in one write.
    virtual void show_screen() = 0;
    // The console bell, to the screen's terminal only.
    virtual void bell() = 0;

    // Keys. On the terminal read_key never waits: it gives the next decoded
    // key or none. On redirected input it takes the next byte, waiting for it.
    virtual Key read_key() = 0;
    // A decoded key is ready to be read without waiting (terminal only).
    virtual bool key_waiting() = 0;
    // Blocks until a key may be ready or a signal arrives; shows the screen first.
    virtual void wait_for_input() = 0;
    virtual void discard_keys() = 0;
    virtual void pause(std::chrono::milliseconds delay) = 0;

    // Standard output when it is redirected: false when the write is refused.
    virtual bool write_output(std::string_view bytes) = 0;

    // One line for standard error. The real host holds its lines until the
    // terminal is given back at the end, so the shell shows them below the
    // program's text.
    virtual void write_error_line(std::string_view) {}

    // SIGTERM or SIGHUP received: its number, else 0.
    virtual int termination_signal() = 0;

    // Restores the terminal and ends the process.
    [[noreturn]] virtual void exit_process(int status) = 0;
    // The quiet end at SIGINT, SIGTERM or SIGHUP, files closed: a host that
    // reads keys ends with `status`; one that runs with the terminal in its
    // usual mode dies of the signal, as the tools a shell runs do.
    [[noreturn]] virtual void end_at_signal(int signal_number, int status);
};

Host& host();
void install_host(Host& host);
// Ends the process through the installed host.
[[noreturn]] void exit_process(int status);
// Ends the process at a signal through the installed host.
[[noreturn]] void end_at_signal(int signal_number, int status);

}  // namespace platform
