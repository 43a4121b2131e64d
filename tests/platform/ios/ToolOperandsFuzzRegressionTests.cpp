/*
 * Replays fixed command lines and numbers through the fuzz entry, and checks directly that the
 * number parser refuses text with zero bytes in it. The entry answers 0 on every path, so what a
 * replay really proves is that the call returns instead of aborting.
 */
#include "ToolOperandsFuzzEntry.h"
#include "platform/ios/LaunchArguments.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tooloperandsfuzz
{
std::string Input(char selector, char bounds, const std::string& text)
{
    return std::string(1, selector) + std::string(1, bounds) + text;
}

// Command lines of the tools (help, "--", options, too few and too many
// operands) and whole numbers (bases, signs, blanks, bounds, overflow).
TEST(ToolOperandsFuzzRegression, CommandLinesAndNumbersRunClean)
{
    using namespace std::string_literals;
    std::vector<std::string> inputs;
    // The s suffix keeps the zero bytes inside the words, and splitting a literal before a digit
    // keeps "\0" from being read as a longer octal escape. The bounds allow 1, 1 to 2 and 1 to 4
    // operands.
    for (const std::string& words :
         {"Data/mainData"s, "Data/mainData\0" "4096"s, "--help"s, "-h\0x"s, "--\0-file"s, "--\0--\0--help"s,
          "-x\0file"s, "-\0file"s, ""s, "a\0b\0c\0d\0e"s, "\0\0"s, "--frames\0" "0"s})
        for (char bounds : {'\x01', '\x05', '\x0d'})
            inputs.push_back(Input('\0', bounds, words));
    // Selector 1 reads base 10 and 3 reads C notation. Bounds 0x1a means 100 / 2 = 50 up to
    // 1000000000.
    for (const char* number : {"0", "4096", "0x1000", "010", "08", " 1", "+1", "-1", "1 ", "4294967296",
                               "99999999999999999999", "0x", "", "1e3", "0xFFFFFFFF"})
        for (char selector : {'\1', '\3'})
            for (char bounds : {'\x20', '\x21', '\x2c', '\x1a'})
                inputs.push_back(Input(selector, bounds, number));
    WriteFuzzSeeds("operands", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(ToolOperandsFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
// A number followed by zero bytes is not a number and nothing else.
TEST(ToolOperandsFuzzRegression, ANumberWithZeroBytesAfterItIsRefused)
{
    using namespace std::string_literals;
    long long value = -1;
    for (const std::string& text : {"08\0\0\0\0"s, "1\0"s, "0x10\0" "5"s})
        EXPECT_FALSE(ios::ParseWholeNumber(text, 0, 0, 1000, &value)) << text.size();
    // A refusal leaves the caller's value alone.
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(ios::ParseWholeNumber("08", 10, 0, 1000, &value));
    EXPECT_EQ(value, 8);
    // The '!' is bounds byte 0x21: 1 / 2 = 0 up to UINT32_MAX.
    const std::string crash = "\x01!08\0\0\0\0"s;
    EXPECT_EQ(ToolOperandsFuzzOne(reinterpret_cast<const uint8_t*>(crash.data()), crash.size()), 0);
}
} // namespace tooloperandsfuzz
