#include "services/messages.h"

#include <algorithm>
#include <array>

namespace services {

namespace {

struct Message {
    int number;
    std::string_view text;
};

constexpr int k_unprintable_error = 0x10FF;

constexpr std::array messages{
    Message{0x1005, "Illegal function call"},
    Message{0x1006, "Overflow"},
    Message{0x1007, "Out of memory"},
    Message{0x100D, "Type mismatch"},
    Message{0x100E, "Out of string space"},
    Message{0x1018, "Device timeout"},
    Message{0x1019, "Device fault"},
    Message{0x101B, "Out of paper"},
    Message{0x1034, "Bad file name or number"},
    Message{0x1035, "File not found"},
    Message{0x1036, "Bad file mode"},
    Message{0x1037, "File already open"},
    Message{0x1039, "Device I/O error"},
    Message{0x103B, "Bad record length"},
    Message{0x103D, "Disk full"},
    Message{0x103E, "Input past end of file"},
    Message{0x103F, "Bad record number"},
    Message{0x1040, "Bad file name"},
    Message{0x1043, "Too many files"},
    Message{0x1044, "Device unavailable"},
    Message{0x1046, "Permission denied"},
    Message{0x1047, "Disk not ready"},
    Message{0x1048, "Disk-media error"},
    Message{0x104B, "Path/File access error"},
    Message{0x104C, "Path not found"},
    Message{k_unprintable_error, "Unprintable error"},
    Message{k_redo_from_start, "Redo from start"},
    Message{k_hit_any_key, "Hit any key to return to system"},
    Message{k_in, " in "},
    Message{k_module, "module "},
    Message{k_at_address, " at address "},
    Message{k_break, "*Break*"},
};

std::string_view find(int number) {
    auto row = std::find_if(messages.begin(), messages.end(),
                            [number](const Message& m) { return m.number == number; });
    return row == messages.end() ? std::string_view() : row->text;
}

}  // namespace

std::string_view message_text(int message_number) {
    if (message_number >= 0 && message_number < 256) message_number += 0x1000;
    std::string_view text = find(message_number);
    return text.empty() ? find(k_unprintable_error) : text;
}

std::string_view message_text(Error error) {
    return message_text(static_cast<int>(error));
}

}  // namespace services
