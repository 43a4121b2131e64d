#include "tests/support/TempFolder.h"
#include "shell/platform/EngineServices.h"
#include <gtest/gtest.h>

TEST(EngineServices, SystemFontPathByFamilyAndTraits)
{
    TempFolder cache;  // where the font library may write its cache
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    std::string regular = GetSystemFontPath("DejaVu Sans", false, false);
    std::string bold = GetSystemFontPath("DejaVu Sans", true, false);
    std::string italic = GetSystemFontPath("DejaVu Sans", false, true);
    EXPECT_NE(regular.find("/DejaVuSans.ttf"), std::string::npos) << regular;
    EXPECT_NE(bold.find("/DejaVuSans-Bold.ttf"), std::string::npos) << bold;
    EXPECT_NE(italic.find("/DejaVuSans-Oblique.ttf"), std::string::npos) << italic;
    EXPECT_EQ(GetSystemFontPath("Hiragino Kaku Gothic ProN", false, false), "");
    EXPECT_EQ(GetSystemFontPath(nullptr, false, false), "");
}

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
}
