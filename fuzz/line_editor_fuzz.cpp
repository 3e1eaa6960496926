// Any keys into the line editor, on an 80x25 or 40x25 screen: it never
// crashes, the line never passes 255 characters, the cursor stays within the
// line, and the screen shows the line as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_host.h"
#include "platform/host.h"
#include "services/console.h"
#include "services/line_editor.h"

namespace {

// Every key the editor knows, and some it does not: one input byte picks one.
std::string key_for(std::uint8_t byte) {
    if (byte < 0xC0) return std::string(1, static_cast<char>(byte));
    static constexpr std::uint8_t scan_codes[] = {59, 60, 68,  71,  72,  73,  75,  77,  79,  80,
                                                  81, 82, 83,  115, 116, 117, 118, 119, 132, 15,
                                                  16, 50, 120, 131, 133, 134, 140, 3,   200};
    return std::string(1, '\0') +
           static_cast<char>(scan_codes[(byte - 0xC0) % std::size(scan_codes)]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    testing_support::FakeHost host(data[0] & 1 ? 40 : 80, 25);
    platform::install_host(host);
    services::start_console();
    services::clear_screen();
    services::write_characters("Enter the name of the .PAL file to fade FROM: ");
    services::LineEditor editor = services::start_line_editor();
    for (std::size_t i = 1; i < size; ++i) {
        services::edit_key(editor, key_for(data[i]));
        if (editor.line.size() > 255 || editor.cursor < 0 ||
            editor.cursor > static_cast<int>(editor.line.size()))
            std::abort();
        if (editor.echo && editor.shown != editor.line) std::abort();
    }
    return 0;
}
