#include "services/console.h"

#include "platform/host.h"
#include "services/program_end.h"

namespace services {

// Placeholder until the console lands: redirected output only.
ConsoleState& console() {
    static ConsoleState state;
    return state;
}

void start_console() {}
void clear_screen() {}
void set_text_colour(int foreground, CallSite where) {
    if (foreground < 0 || foreground > 31) raise_error(5, where);
    console().foreground = foreground;
}
void print_line(std::string_view text, CallSite where) {
    write_characters(text, where);
    write_line_break(where);
}
std::string poll_key() {
    platform::Key key = platform::host().read_key();
    if (key.event == platform::KeyEvent::end_of_input) end_program();
    return key.event == platform::KeyEvent::key ? key.text : std::string();
}
void wait_for_key() { platform::host().wait_for_input(); }
void write_characters(std::string_view text, CallSite where) {
    if (!platform::host().write_output(text)) raise_error(57, where);
}
void write_line_break(CallSite where) { write_characters("\r\n", where); }

}  // namespace services
