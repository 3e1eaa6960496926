/*
 * Turns a message number into its text. Both message_text overloads end in one lookup, which folds
 * a plain error number into the 0x1000 range, picks the error table or the dialogue table by
 * range, and falls back to "Unprintable error" when no row matches. The tables are constant and
 * hold views of string literals, so a returned view stays valid for the whole run and no call
 * depends on an earlier one.
 */
#include "services/messages.h"

#include <algorithm>
#include <array>

namespace services {

namespace {

// A numbered error's row is keyed by its enumerator, so its number (0x1000
// plus the error) and its text cannot come apart.
struct ErrorMessage {
    Error error;
    std::string_view text;
};

// The search is linear and takes the first match, so rows may stand in any order, but a second row
// for the same error would never be reached.
constexpr std::array error_messages{
    ErrorMessage{Error::illegal_function_call, "Illegal function call"},
    ErrorMessage{Error::overflow, "Overflow"},
    ErrorMessage{Error::out_of_memory, "Out of memory"},
    ErrorMessage{Error::type_mismatch, "Type mismatch"},
    ErrorMessage{Error::out_of_string_space, "Out of string space"},
    ErrorMessage{Error::device_timeout, "Device timeout"},
    ErrorMessage{Error::device_fault, "Device fault"},
    ErrorMessage{Error::out_of_paper, "Out of paper"},
    ErrorMessage{Error::bad_file_name_or_number, "Bad file name or number"},
    ErrorMessage{Error::file_not_found, "File not found"},
    ErrorMessage{Error::bad_file_mode, "Bad file mode"},
    ErrorMessage{Error::file_already_open, "File already open"},
    ErrorMessage{Error::device_io_error, "Device I/O error"},
    ErrorMessage{Error::bad_record_length, "Bad record length"},
    ErrorMessage{Error::disk_full, "Disk full"},
    ErrorMessage{Error::input_past_end, "Input past end of file"},
    ErrorMessage{Error::bad_record_number, "Bad record number"},
    ErrorMessage{Error::bad_file_name, "Bad file name"},
    ErrorMessage{Error::too_many_files, "Too many files"},
    ErrorMessage{Error::device_unavailable, "Device unavailable"},
    ErrorMessage{Error::permission_denied, "Permission denied"},
    ErrorMessage{Error::disk_not_ready, "Disk not ready"},
    ErrorMessage{Error::disk_media_error, "Disk-media error"},
    ErrorMessage{Error::path_file_access_error, "Path/File access error"},
    ErrorMessage{Error::path_not_found, "Path not found"},
    ErrorMessage{Error::unprintable_error, "Unprintable error"},
};

constexpr int k_error_category = 0x1000;

// The texts of the dialogue, the error report and the ends.
struct Message {
    int number;
    std::string_view text;
};

// The blanks at the ends of some texts are part of the message and are returned as they stand.
constexpr std::array messages{
    Message{k_redo_from_start, "Redo from start"},
    Message{k_hit_any_key, "Hit any key to return to system"},
    Message{k_in, " in "},
    Message{k_module, "module "},
    Message{k_at_address, " at address "},
    Message{k_break, "*Break*"},
};

// An empty view means there is no row, so no row may have an empty text of its own.
std::string_view error_text(int error_number) {
    auto row = std::find_if(
        error_messages.begin(), error_messages.end(),
        [&](const ErrorMessage& m) { return static_cast<int>(m.error) == error_number; });
    return row == error_messages.end() ? std::string_view() : row->text;
}

std::string_view find(int number) {
    // Error numbers fill one byte, so 0x1000 to 0x10FF belong to the error table: 0x1035 less
    // 0x1000 is 53, "File not found".
    if (number >= k_error_category && number <= k_error_category + 0xFF)
        return error_text(number - k_error_category);
    auto row = std::find_if(messages.begin(), messages.end(),
                            [number](const Message& m) { return m.number == number; });
    return row == messages.end() ? std::string_view() : row->text;
}

}  // namespace

std::string_view message_text(int message_number) {
    // The value added must equal k_error_category, or find would look in the wrong table. Negative
    // numbers are left alone and end at the fallback.
    if (message_number >= 0 && message_number < 256) message_number += 0x1000;
    std::string_view text = find(message_number);
    // Asks error_text directly, so the fallback cannot loop back into this function.
    return text.empty() ? error_text(static_cast<int>(Error::unprintable_error)) : text;
}

std::string_view message_text(Error error) {
    return message_text(static_cast<int>(error));
}

}  // namespace services
