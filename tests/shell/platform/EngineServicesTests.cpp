/*
 * Checks the engine services' text helpers, including bytes next to the letter ranges and a value
 * that holds no string.
 */
#include "shell/platform/EngineServices.h"
#include <gtest/gtest.h>

TEST(EngineServices, ToLowerASCIIChangesOnlyUpperCaseLetters)
{
    // '@' and '[' border the upper-case letters, '`' and '{' the lower-case ones; the bytes C3 89
    // are a UTF-8 capital É, which must stay.
    std::string s = "AZaz[@`{\xC3\x89\x7F";
    ToLowerASCII(s);
    EXPECT_EQ(s, "azaz[@`{\xC3\x89\x7F");
}

TEST(EngineServices, StringMapToDictionary)
{
    ios::Value d = StringMapToDictionary({{"Content-Type", "text/plain"}, {"X-Quarn-Version", "5.1.3p2"}});
    ASSERT_EQ(d.Count(), 2u);
    EXPECT_EQ(d.Find("X-Quarn-Version")->StringValue(), "5.1.3p2");
}

TEST(EngineServices, PlatformStringsToText)
{
    EXPECT_EQ(NSStringToString(ios::Value::String("Zürich")), "Zürich");
    EXPECT_EQ(NSStringToString(ios::Value()), "");
}
