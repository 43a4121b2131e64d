#include "playerservices/EngineServices.h"
#include <gtest/gtest.h>

TEST(EngineServices, ToLowerASCIIChangesOnlyUpperCaseLetters)
{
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
    EXPECT_EQ(NSStringToStdString(ios::Value()), "");
    EXPECT_EQ(NSStringToStdString(ios::Value::Integer(5)), "");
    EXPECT_EQ(NSStringToStdString(ios::Value::Data("bytes")), "");
}

TEST(EngineServices, TextToPlatformStrings)
{
    // Not valid UTF-8 (a lone 0xFF, a cut sequence, an encoded surrogate, an
    // overlong form) or no text at all: the empty string value, never null.
    for (const char* text : {"\xFF", "ab\xC3", "\xED\xA0\x80", "\xC0\xAF", static_cast<const char*>(nullptr)})
    {
        const ios::Value value = CStringToNSString(text);
        EXPECT_TRUE(value.IsString());
        EXPECT_EQ(value.StringValue(), "");
    }
    EXPECT_TRUE(StdStringToNSString("").IsString());

    // Non-ASCII text survives both directions; a zero byte ends the text.
    const std::string text = "Zürich \xE2\x82\xAC \xF0\x9F\x8E\xBF";
    EXPECT_EQ(NSStringToStdString(StdStringToNSString(text)), text);
    EXPECT_EQ(StdStringToNSString(std::string("ski\0lift", 8)).StringValue(), "ski");
}
