#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "text/SystemFonts.h"
#include <gtest/gtest.h>

TEST(SystemFonts, PathByFamilyAndTraits)
{
    // Where the font library may write its cache, for this test only: the
    // GL library of later tests writes its own cache there too.
    TempFolder cache;
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
    std::string regular = GetSystemFontPath("DejaVu Sans", false, false);
    std::string bold = GetSystemFontPath("DejaVu Sans", true, false);
    std::string italic = GetSystemFontPath("DejaVu Sans", false, true);
    EXPECT_NE(regular.find("/DejaVuSans.ttf"), std::string::npos) << regular;
    EXPECT_NE(bold.find("/DejaVuSans-Bold.ttf"), std::string::npos) << bold;
    EXPECT_NE(italic.find("/DejaVuSans-Oblique.ttf"), std::string::npos) << italic;
    EXPECT_EQ(GetSystemFontPath("Hiragino Kaku Gothic ProN", false, false), "");
    EXPECT_EQ(GetSystemFontPath(nullptr, false, false), "");
}
