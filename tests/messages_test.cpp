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
                             int number = info.param.number;
                             return number < 0 ? "minus_" + std::to_string(-number)
                                               : std::to_string(number);
                         });

}  // namespace
