// Any keys into the line editor, one by one or typed together, on an 80x25 or 40x25 screen: it
// never crashes, the line never passes 255 characters, the cursor stays within the line, and the
// screen shows the line as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_host.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "services/console.h"
#include "services/line_editor.h"

namespace {

// Every key the editor knows, and some it does not: one input byte picks one.
std::string key_for(std::uint8_t byte) {
    using enum platform::ScanCode;
    if (byte < 0xC0) return std::string(1, static_cast<char>(byte));
    static constexpr platform::ScanCode scan_codes[] = {
        f1,        f10,          home,       up,
        page_up,   left,         right,      end,
        down,      page_down,    insert,     del,
        ctrl_left, ctrl_right,   ctrl_end,   ctrl_page_down,
        ctrl_home, ctrl_page_up, shift_tab,  alt_q,
        alt_m,     alt_1,        alt_equals, f11,
        f12,       alt_f12,      ctrl_2};
    std::size_t pick = static_cast<std::size_t>(byte - 0xC0) % (std::size(scan_codes) + 1);
    // One pick past the table: a scan code the keyboard does not have.
    if (pick == std::size(scan_codes)) return std::string(1, '\0') + static_cast<char>(200);
    return std::string(platform::extended_key(scan_codes[pick]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    testing_support::FakeHost host(data[0] & 1 ? 40 : 80, 25);
    platform::install_host(host);
    services::start_console();
    services::clear_screen();
    services::write_characters("Enter the name of the .PAL file to fade FROM: ");
    services::LineEcho echo = services::start_echo();
    services::LineEditor line;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] >= 0xB0 && data[i] < 0xC0) {
            // Characters typed together: the next few input bytes, as one batch.
            std::string batch;
            for (std::size_t n = data[i] & 0x0Fu; n > 0 && i + 1 < size; --n) {
                std::string key = key_for(data[++i]);
                if (services::is_typed_character(key)) batch += key;
            }
            services::enter_characters(line, batch);
        } else {
            services::apply_key(line, key_for(data[i]));
        }
        services::echo_line(echo, line);
        if (line.line.size() > 255 || line.cursor < 0 ||
            line.cursor > static_cast<int>(line.line.size()))
            std::abort();
        if (echo.on && echo.shown != line.line) std::abort();
    }
    return 0;
}
