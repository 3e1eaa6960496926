// Drives the console services on the real terminal, one scenario per run,
// for the screen tests:
// console_program scroll30 | fit | full_row | colours | done | prompt | bottom_prompt | keys
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/real_host.h"
#include "services/console.h"
#include "services/line_input.h"
#include "services/program_end.h"

namespace {

// Thirty lines on a 25-row screen: rows 1 to 23 show lines 8 to 30.
void scroll30() {
    for (int n = 1; n <= 30; ++n) services::print_line("line " + std::to_string(n));
}

// From column 50, 40 characters start a new row and 31 characters fit.
void fit() {
    services::write_characters(std::string(49, 'x'));
    services::print_line(std::string(40, 'y'));
    services::write_characters(std::string(49, 'x'));
    services::print_line(std::string(31, 'y'));
}

// A row filled to the last column takes the line break itself: the next
// text starts directly below.
void full_row() {
    services::print_line(std::string(80, 'z'));
    services::print_line("below");
}

void colours() {
    services::set_text_colour(14);
    services::print_line("yellow");
    services::set_text_colour(15);
    services::print_line("white");
    services::set_text_colour(31);
    services::print_line("blinking white");
}

// Into redirected output only the line goes: the colour and the clearing
// are for the screen.
void done() {
    services::set_text_colour(14);
    services::clear_screen();
    services::print_line("done.");
}

void prompt() {
    std::string answer = services::prompt_text("Name: ");
    services::print_line("[" + answer + "]");
}

// A prompt on the last row of the text area, so a long answer scrolls it.
void bottom_prompt() {
    for (int n = 1; n <= 23; ++n) services::print_line("line " + std::to_string(n));
    prompt();
}

// Shows each key's codes until Esc.
void keys() {
    for (;;) {
        std::string key = services::poll_key();
        if (key.empty()) {
            services::wait_for_key();
            continue;
        }
        if (key == "\x1b") return;
        std::string codes = "key";
        for (char ch : key) codes += " " + std::to_string(static_cast<unsigned char>(ch));
        services::print_line(codes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string_view, std::function<void()>> scenarios{
        {"scroll30", scroll30},
        {"fit", fit},
        {"full_row", full_row},
        {"colours", colours},
        {"done", done},
        {"prompt", prompt},
        {"bottom_prompt", bottom_prompt},
        {"keys", keys}};
    auto scenario = argc == 2 ? scenarios.find(argv[1]) : scenarios.end();
    if (scenario == scenarios.end()) {
        std::fputs(
            "usage: console_program scroll30 | fit | full_row | colours | done | prompt |\n"
            "                       bottom_prompt | keys\n",
            stderr);
        return 2;
    }
    platform::start_real_host();
    services::start_console();
    services::clear_screen();
    scenario->second();
    services::end_program();
}
