#include "services/line_input.h"

#include "platform/host.h"
#include "services/answer.h"
#include "services/console.h"
#include "services/program_end.h"

namespace services {

namespace {

// Placeholder until the line editor lands: bytes up to a carriage return.
std::string read_line() {
    std::string line;
    for (;;) {
        platform::Key key = platform::host().read_key();
        if (key.event == platform::KeyEvent::end_of_input) raise_error(62, {__FILE__, __LINE__});
        if (key.event != platform::KeyEvent::key) continue;
        if (key.text == "\r") return line;
        if (key.text != "\n") line += key.text;
    }
}

}  // namespace

std::string prompt_text(std::string_view prompt) {
    write_characters(prompt);
    std::string line = read_line();
    write_characters(line);
    write_line_break();
    return take_text_answer(line).text;
}

std::int16_t prompt_integer(std::string_view prompt) {
    write_characters(prompt);
    std::string line = read_line();
    write_characters(line);
    write_line_break();
    return take_integer_answer(line).value;
}

}  // namespace services
