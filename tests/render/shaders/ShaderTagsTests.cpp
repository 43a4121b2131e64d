/*
 * Checks two lookups that turn shader tag text into numbers: light mode names with their render
 * path categories, and render queue names with an optional signed offset. An unknown light mode
 * gives -1, whereas queue parsing reports success separately from the number.
 */
#include "render/shaders/ShaderTags.h"
#include <gtest/gtest.h>

namespace
{
TEST(PassLightMode, NamesAndCategories)
{
    int withCategory = 0;
    for (int mode = 0; mode < kPassLightModeCount; ++mode)
    {
        EXPECT_EQ(FindPassLightMode(GetPassLightModeName(mode)), mode);
        if (GetPassLightModeCategory(mode) != kRenderPathCategoryNone)
            withCategory |= 1 << mode;
    }
    EXPECT_EQ(withCategory, kPassLightModesWithCategory);
    // Bits 1 to 7 and bit 10 are set, so exactly those eight modes have a category.
    EXPECT_EQ(withCategory, 0x4FE);
    EXPECT_EQ(FindPassLightMode("ForwardBase"), kPassForwardBase);
    EXPECT_EQ(FindPassLightMode("prepassfinal"), kPassLightPrePassFinal);
    EXPECT_EQ(FindPassLightMode("Forward"), -1);
    EXPECT_EQ(GetPassLightModeCategory(kPassVertexLMRGBM), kRenderPathCategoryVertexLightmaps);
    EXPECT_EQ(GetPassLightModeCategory(kPassDeferred), kRenderPathCategoryDeferred);
    EXPECT_EQ(GetPassLightModeCategory(kPassMeta), kRenderPathCategoryNone);
}

TEST(RenderQueue, ParsesNamesWithOffsets)
{
    const struct
    {
        const char* value;
        int queue;
    } matches[] = {
        {"Transparent", 3000}, {"geometry+1", 2001}, {"Overlay-10", 3990}, {"AlphaTest+50", 2500},
        {"Background", 1000},  {"BACKGROUND", 1000}, {"Geometry  +7x", 2007}, {"Geometry-2147483648", INT32_MIN + 2000},
    };
    // The offset is added to the name's base: 2000 + 1 gives 2001. Blanks may stand before the
    // sign, and text after the digits is ignored.
    for (const auto& c : matches)
    {
        int queue = -1;
        EXPECT_TRUE(ParseRenderQueueName(c.value, queue)) << c.value;
        EXPECT_EQ(queue, c.queue) << c.value;
    }
    // No name, no digits after a name, a leading blank, or numbers that do
    // not fit: no match, the output is left alone.
    for (const char* value : {"2500", "Opaque", "ALPHATESTX", " Geometry", "", "Geometry+2147483648",
                              "Overlay+2147483000", "Geometry-2147485648", "Geometry+ 7", "Background-99999999999"})
    {
        // Offset and sum must each fit in 32 bits. 4000 + 2147483000 exceeds 2147483647, while
        // -2147485648 is refused although adding 2000 would bring it back into range.
        int queue = 1234;
        EXPECT_FALSE(ParseRenderQueueName(value, queue)) << value;
        EXPECT_EQ(queue, 1234) << value;
    }
}
}  // namespace
