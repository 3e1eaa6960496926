#pragma once
// The PC character set (code page 437) and UTF-8, which the terminal speaks.
#include <cstdint>
#include <string>

namespace platform {

// The character a cell byte shows; byte 0 shows as a blank.
char32_t cp437_code_point(std::uint8_t byte);
void append_utf8(std::string& out, char32_t code_point);
// The byte 128 to 255 that shows this character, or -1: typed characters
// outside that range are not taken, so no typed symbol becomes a control key.
int cp437_high_byte(char32_t code_point);

}  // namespace platform
