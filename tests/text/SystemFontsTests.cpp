#include "tests/support/TempFolder.h"
#include "text/SystemFonts.h"
#include <gtest/gtest.h>

TEST(SystemFonts, PathByFamilyAndTraits)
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
