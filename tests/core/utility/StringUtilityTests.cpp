/*
 * Checks the string helpers against fixed inputs: comparing and folding case, reading numbers and
 * hex, bounded formatting, joining, trimming, splitting and packing a version text into 32 bits.
 * Larger groups of cases sit in tables run by one loop, so a new case is a new row.
 */
#include "core/utility/StringUtility.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(StringUtility, Comparisons)
{
    struct Case
    {
        const char* a;
        const char* b;
        // Only the sign of a result is fixed, not its size. The last row shows which way case is
        // folded: '[' is 0x5B, above 'A' (0x41) but below 'a' (0x61), so StrICmp gives -1 only by
        // folding to lower case.
        int strCmpSign;
        int strICmpSign;
    } cases[] = {
        {"Abc", "aBC", -1, 0},
        {"a", "ab", -1, -1},
        {"abc", "abc", 0, 0},
        {"b", "a", 1, 1},
        {"\xC3\xA9", "\xC3\x89", 1, 1}, // bytes from 0x80 are not folded
        {"\x80", "a", 1, 1},              // compared as unsigned bytes
        {"[", "a", -1, -1},               // '[' sits between 'Z' and 'a'
        {"[", "A", 1, -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sign(StrCmp(c.a, c.b)), c.strCmpSign) << c.a << " " << c.b;
        EXPECT_EQ(sign(StrICmp(c.a, c.b)), c.strICmpSign) << c.a << " " << c.b;
    }
    EXPECT_TRUE(BeginsWith("prefix.rest", "prefix"));
    EXPECT_TRUE(BeginsWith("x", ""));
    EXPECT_FALSE(BeginsWith("pre", "prefix"));
    EXPECT_EQ(ToLower("MiXeD \xC3\x89 Z"), "mixed \xC3\x89 z");
    EXPECT_EQ(ToUpper("MiXeD \xC3\xA9 z"), "MIXED \xC3\xA9 Z");
}

TEST(StringUtility, NumberAndHexConversions)
{
    EXPECT_EQ(StringToInt("  -42xyz"), -42);
    EXPECT_EQ(StringToInt("none"), 0);
    EXPECT_EQ(StringToInt("9000000000"), 9000000000LL);
    EXPECT_EQ(IntToString(-17), "-17");

    struct FloatCase
    {
        const char* text;
        float value;
        // Characters used, counting sign and point: "+3." uses 3. Reading stops at the first
        // character outside a plain decimal, so "12.5e3" gives 12.5 after 4 characters.
        int consumed;
    } floats[] = {
        {"-1.5x", -1.5f, 4}, {"7", 7.0f, 1}, {"+3.", 3.0f, 3}, {".25", 0.25f, 3},
        {"12.5e3", 12.5f, 4}, {"abc", 0.0f, 0}, {"0.1", 0.1f, 3},
    };
    for (const FloatCase& c : floats)
    {
        int consumed = -1;
        EXPECT_FLOAT_EQ(ParseSimpleFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(ParseSimpleFloat("2.5", nullptr), 2.5f);

    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(HexStringToBytes("0aFf7B10", 4, bytes), 4u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x7B);
    EXPECT_EQ(bytes[3], 0x10);
    EXPECT_EQ(BytesToHexString(bytes, 4), "0aff7b10");

    // A text shorter than asked for: conversion stops at its end and the
    // bytes without both digits are zero.
    uint8_t shortOut[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // "ab" makes 0xAB; the single 'c' is no pair, so byte 1 becomes 0 and not a half-filled value.
    // The 0xEE filling proves that the zeros were written.
    EXPECT_EQ(HexStringToBytes("abc", 4, shortOut), 1u);
    EXPECT_EQ(shortOut[0], 0xAB);
    EXPECT_EQ(shortOut[1], 0);
    EXPECT_EQ(shortOut[3], 0);
    EXPECT_EQ(BytesToHexString(nullptr, 0), "");
}

TEST(StringUtility, FormattingJoiningTrimmingSplitting)
{
    EXPECT_EQ(FormatString("%s-%04d", "id", 42), "id-0042");
    std::string big = FormatString("%20000d", 1);
    EXPECT_EQ(big.size(), 10239u);
    EXPECT_EQ(big, std::string(10239, ' '));
    char buffer[8];
    auto vformat = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        // Answers the full length, 9, though the 8-byte buffer keeps 7 characters and the
        // terminator; a result of 8 or more here means the text was cut.
        int n = VFormatToBuffer(buffer, sizeof(buffer), format, args);
        va_end(args);
        return n;
    };
    EXPECT_EQ(vformat("%s", "123456789"), 9);
    EXPECT_STREQ(buffer, "1234567");

    EXPECT_EQ(ConcatStrings("Cube", "(Clone)"), "Cube(Clone)");
    EXPECT_EQ(AppendCString("Player", " (Script)"), "Player (Script)");
    EXPECT_EQ(JoinWithSeparator("a", ", ", "b"), "a, b");
    EXPECT_EQ(JoinWithSeparator("", ", ", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", ", ", ""), "a");

    EXPECT_EQ(TrimCharacters(" \t a b \n", " \t\n"), "a b");
    EXPECT_EQ(TrimCharacters(" \t\n ", " \t\n"), "");
    EXPECT_EQ(TrimCharacters("", " "), "");

    struct SplitCase
    {
        const char* text;
        char separator;
        // A positive maximum limits the pieces and the last one takes the rest unsplit; 0 or less
        // means no limit. Empty pieces are dropped, but "a  b" with 2 loses just one space after
        // "a", which leaves " b".
        int maximum;
        std::vector<std::string> expected;
    } splits[] = {
        {"a  b c d e", ' ', 4, {"a", "b", "c", "d e"}},
        {"a  b c d e", ' ', 0, {"a", "b", "c", "d", "e"}},
        {"a  b c d e", ' ', -3, {"a", "b", "c", "d", "e"}},
        {"a  b", ' ', 2, {"a", " b"}},
        {"\nline1\n\nline2\n", '\n', 0, {"line1", "line2"}},
        {"whole", ' ', 1, {"whole"}},
        {"", ' ', 0, {}},
        {"   ", ' ', 0, {}},
    };
    for (const SplitCase& c : splits)
    {
        // The element put in beforehand shows that SplitString appends and does not clear.
        std::vector<std::string> out = {"kept"};
        SplitString(c.text, c.separator, out, c.maximum);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.text << " max " << c.maximum;
    }
}

TEST(StringUtility, ParseVersionString)
{
    struct Case
    {
        const char* text;
        // Hex digits, from the top: two for the major number, one each for the second number, the
        // third and the letter, three for the last number. "5.1.3p2" gives 05 1 3 A 002. Numbers
        // keep their decimal digits, so 17 is stored as 0x17. A missing letter counts as 8, an
        // unknown one as 0.
        uint32_t version;
    } cases[] = {
        {"5.1.3p2", 0x0513A002u},
        {"5.1", 0x05108000u},
        {"", 0u},
        {"5", 0x05008000u},
        {"5.", 0x05008000u},
        {"5.1.", 0x05108000u},
        {"5.1.3", 0x05138000u},
        {"5.1.3f1", 0x05138001u},
        {"5.1.3a12", 0x05134012u},
        {"5.1.3b123", 0x05136123u},
        {"5.1.3b1234", 0x05136123u},
        {"4.6.9d3", 0x04692003u},
        {"5.1.3R7", 0x05138007u},
        {"5.1.3x7", 0x05130007u},
        {"5.1.3p", 0x0513A000u},
        {"17.2.1p4", 0x1721A004u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersionString(c.text), c.version) << c.text;
}
