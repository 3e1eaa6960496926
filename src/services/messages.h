#pragma once
// The message table: numbered errors (category 0x10) and the texts of the
// dialogue, the error report and the ends (category 0x80).
#include <cstdint>
#include <string_view>

namespace services {

// Every numbered error the program raises. The number is what the report
// names and what the run ends with.
enum class Error : std::uint8_t {
    illegal_function_call = 5,
    overflow = 6,
    out_of_memory = 7,
    type_mismatch = 13,
    out_of_string_space = 14,
    device_timeout = 24,
    device_fault = 25,
    out_of_paper = 27,
    bad_file_name_or_number = 52,
    file_not_found = 53,
    bad_file_mode = 54,
    file_already_open = 55,
    device_io_error = 57,
    bad_record_length = 59,
    disk_full = 61,
    input_past_end = 62,
    bad_record_number = 63,
    bad_file_name = 64,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    path_file_access_error = 75,
    path_not_found = 76,
    unprintable_error = 255,  // the text of every number without a row of its own
};

constexpr int k_redo_from_start = 0x8000;
constexpr int k_hit_any_key = 0x8007;
constexpr int k_in = 0x8008;
constexpr int k_module = 0x800B;
constexpr int k_at_address = 0x800C;
constexpr int k_break = 0x800D;

// What every line the program writes on standard error begins with.
inline constexpr std::string_view k_program_prefix = "tarnvel: ";

// A number below 256 is an error number; a number without a row gives
// "Unprintable error".
std::string_view message_text(int message_number);
std::string_view message_text(Error error);

}  // namespace services
