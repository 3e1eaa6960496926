// Reads keys through the real host, the way the prompts do, and notes each
// one in the file named on the command line, a line per event:
//   ready <input is terminal> <output is terminal> <screen columns>x<rows>
//   key <byte> [<byte>]   break   end   term <signal>
// q ends the run with status 0; p pauses a second and then discards the keys
// typed meanwhile; b rings the bell; ! aborts, to try the fault path.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/real_host.h"
#include "platform/terminal.h"

namespace {

int note_fd = -1;

void note(const std::string& line) {
    platform::write_all(note_fd, line + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    note_fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (note_fd < 0) return 2;
    platform::Host& host = platform::start_real_host();
    platform::Grid* screen = host.screen();
    note("ready " + std::to_string(host.input_is_terminal()) + " " +
         std::to_string(host.output_is_terminal()) + " " +
         (screen ? std::to_string(screen->width) + "x" + std::to_string(screen->height) : "none"));
    for (;;) {
        if (int signal_number = host.termination_signal()) {
            note("term " + std::to_string(signal_number));
            host.exit_process(128 + signal_number);
        }
        platform::Key key = host.read_key();
        if (key.event == platform::KeyEvent::none) {
            host.wait_for_input();
        } else if (key.event == platform::KeyEvent::ctrl_break) {
            note("break");
        } else if (key.event == platform::KeyEvent::end_of_input) {
            note("end");
            host.exit_process(0);
        } else {
            std::string line = "key";
            for (char c : key.text) line += " " + std::to_string(static_cast<unsigned char>(c));
            note(line);
            if (key.text == "q") host.exit_process(0);
            if (key.text == "!") std::abort();
            if (key.text == "b") host.bell();
            if (key.text == "p") {
                host.pause(std::chrono::seconds(1));
                host.discard_keys();
                note("discarded");
            }
        }
    }
}
