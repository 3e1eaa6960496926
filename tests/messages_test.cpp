/*
 * Checks the lookup that turns an error or message number into the text the user sees. One
 * parameterised test passes plain integers to message_text, among them numbers with high bits set
 * and numbers that have no text of their own. The other walks named Error values and pins both the
 * integer behind the enumerator and its text, so renumbering the enum or rewording a message fails
 * here. The two tests share no state.
 */
#include "services/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct MessageCase {
    int number;
    std::string_view text;
};

class MessageText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageText, GivesTheRowsTextOrUnprintableError) {
    EXPECT_EQ(services::message_text(GetParam().number), GetParam().text);
}

// 0x1035 is 53 plus 0x1000 and still reads as error 53, while 0x135 is 53 plus 0x100 and has no
// text. The rows from 0x8000 up reach a separate set of messages with gaps in it, as 0x8001 shows.
// The spaces around "in" and "at address" are part of the text.
const MessageCase k_cases[] = {
    {53, "File not found"},
    {0x1035, "File not found"},
    {5, "Illegal function call"},
    {57, "Device I/O error"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {8, "Unprintable error"},
    {0, "Unprintable error"},
    {255, "Unprintable error"},
    {-1, "Unprintable error"},
    {0x135, "Unprintable error"},
    {0x8001, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
};

INSTANTIATE_TEST_SUITE_P(Table, MessageText, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             // googletest accepts letters, digits and underscores in a case name
                             // and wants the names distinct. The minus sign is therefore spelled
                             // out, -1 becoming minus_1, and a number listed twice in k_cases
                             // would clash.
                             int number = info.param.number;
                             return number < 0 ? "minus_" + std::to_string(-number)
                                               : std::to_string(number);
                         });

// Each error the program raises is the number the user sees and has a text
// of its own, never "Unprintable error".
TEST(ErrorMessage, EveryErrorHasItsNumberAndItsText) {
    using services::Error;
    const struct {
        Error error;
        int number;
        std::string_view text;
    } cases[] = {
        {Error::illegal_function_call, 5, "Illegal function call"},
        {Error::overflow, 6, "Overflow"},
        {Error::out_of_memory, 7, "Out of memory"},
        {Error::type_mismatch, 13, "Type mismatch"},
        {Error::out_of_string_space, 14, "Out of string space"},
        {Error::device_timeout, 24, "Device timeout"},
        {Error::device_fault, 25, "Device fault"},
        {Error::out_of_paper, 27, "Out of paper"},
        {Error::bad_file_name_or_number, 52, "Bad file name or number"},
        {Error::file_not_found, 53, "File not found"},
        {Error::bad_file_mode, 54, "Bad file mode"},
        {Error::file_already_open, 55, "File already open"},
        {Error::device_io_error, 57, "Device I/O error"},
        {Error::bad_record_length, 59, "Bad record length"},
        {Error::disk_full, 61, "Disk full"},
        {Error::input_past_end, 62, "Input past end of file"},
        {Error::bad_record_number, 63, "Bad record number"},
        {Error::bad_file_name, 64, "Bad file name"},
        {Error::too_many_files, 67, "Too many files"},
        {Error::device_unavailable, 68, "Device unavailable"},
        {Error::permission_denied, 70, "Permission denied"},
        {Error::disk_not_ready, 71, "Disk not ready"},
        {Error::disk_media_error, 72, "Disk-media error"},
        {Error::path_file_access_error, 75, "Path/File access error"},
        {Error::path_not_found, 76, "Path not found"},
        {Error::unprintable_error, 255, "Unprintable error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The cast pins the enumerator's value apart from its text, so a shifted enum is reported
        // as a wrong number.
        EXPECT_EQ(static_cast<int>(c.error), c.number);
        EXPECT_EQ(services::message_text(c.error), c.text);
    }
}

}  // namespace
