// The albedo post-processing (dilation within charts, the integer
// downsample), the emission filter and the Meta pass's shader properties.
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/GIAlbedo.h"
#include "render/lighting/gi/GIChartMap.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "scene/ManagerContext.h"
#include "tests/scene/SceneTestSupport.h"
#include <gtest/gtest.h>
#include <array>
#include <vector>

namespace
{
using Texel = std::array<uint8_t, 4>;

// Lays the texels out as tightly packed RGBA bytes, so texel i starts at byte 4 * i. At reads with
// the same layout.
std::vector<uint8_t> Pixels(const std::vector<Texel>& texels)
{
    std::vector<uint8_t> bytes;
    for (const Texel& t : texels)
        bytes.insert(bytes.end(), t.begin(), t.end());
    return bytes;
}

// There is no range check: i has to be below bytes.size() / 4.
Texel At(const std::vector<uint8_t>& bytes, size_t i) { return Texel{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]}; }

TEST(GIAlbedoPostProcess, DilationFillsEmptyTexelsFromCoveredNeighboursOfTheirChart)
{
    // 3 x 1: a covered texel of chart 1, an empty texel, a covered texel of chart 2.
    const std::vector<uint8_t> source = Pixels({{200, 100, 50, 255}, {0, 0, 0, 0}, {10, 20, 30, 255}});
    // The map has the image's own 3 x 1 size, so its chart ids take part in the dilation; the maps
    // used further down do not match the image.
    GIChartMap* chart = GIChartMap::Create(3, 1);
    ASSERT_NE(chart, nullptr);
    struct Case
    {
        int middleChart;
        Texel expected;
    };
    // The middle texel's chart id picks the neighbour that may fill it: 1 takes the left colour, 2
    // takes the right one, and 3 matches neither side, so the texel stays zero.
    for (const Case& c : {Case{1, {200, 100, 50, 255}}, Case{2, {10, 20, 30, 255}}, Case{3, {0, 0, 0, 0}}})
    {
        chart->values[0] = 1;
        chart->values[1] = c.middleChart;
        chart->values[2] = 2;
        std::vector<uint8_t> destination(source.size(), 0);
        DilateGIImage(source.data(), destination.data(), 3, 1, chart);
        EXPECT_EQ(At(destination, 1), c.expected) << "middle chart " << c.middleChart;
        EXPECT_EQ(At(destination, 0), At(source, 0)) << "covered texels are copied";
    }
    // Without a map of the image's size every covered neighbour counts:
    // the alpha-weighted mean, A the mean coverage.
    GIChartMap* other = GIChartMap::Create(2, 2);
    // No map and a 2 x 2 map against a 3 x 1 image have to give the same result.
    for (const GIChartMap* map : {static_cast<const GIChartMap*>(nullptr), static_cast<const GIChartMap*>(other)})
    {
        // Alpha 51 is 0.2 of 255, so the weights are 1 and 0.2 and sum to 1.2. Red comes to 212.5
        // and blue to 42.5; the expected bytes drop the fraction.
        const std::vector<uint8_t> half = Pixels({{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 51}});
        std::vector<uint8_t> destination(half.size(), 0);
        DilateGIImage(half.data(), destination.data(), 3, 1, map);
        const Texel middle = At(destination, 1);
        EXPECT_EQ(middle[0], 212);  // 255 * 1 / 1.2
        EXPECT_EQ(middle[2], 42);   // 255 * 0.2 * 0.2 / 1.2 / 0.2
        EXPECT_EQ(middle[3], 153);  // (1 + 0.2) / 2
    }
    GIChartMap::Destroy(chart);
    GIChartMap::Destroy(other);
}

TEST(GIAlbedoPostProcess, DownsampleAveragesBlocksAndPostProcessDeliversTheHalfSize)
{
    // 4 x 2 into 2 x 1: each channel the sum of four bytes shifted right by 2.
    const std::vector<uint8_t> image = Pixels({{1, 2, 3, 255}, {2, 2, 3, 255}, {8, 0, 0, 0}, {8, 0, 0, 0},
                                               {2, 2, 3, 255}, {2, 3, 3, 254}, {8, 0, 0, 0}, {7, 0, 0, 0}});
    std::vector<uint8_t> copy = image;
    // The downsample works in place and leaves its two result texels at the start of the buffer.
    // In the first block red is 1 + 2 + 2 + 2 = 7, shifted to 1, and alpha is 1019, shifted to
    // 254: the result is cut, not rounded.
    DownsampleGIImage(copy.data(), 4, 2);
    EXPECT_EQ(At(copy, 0), (Texel{1, 2, 3, 254}));
    EXPECT_EQ(At(copy, 1), (Texel{7, 0, 0, 0}));

    // A 128 x 64 render becomes 64 x 32.
    std::vector<uint8_t> render(128 * 64 * 4, 0);
    // Every texel gets the same colour, so averaging must leave it unchanged: 4 * 40 >> 2 is 40
    // and 4 * 255 >> 2 is 255.
    for (size_t i = 0; i < render.size(); i += 4)
        render[i] = 40, render[i + 3] = 255;
    // One texel more than the result needs, filled with 0xEE, shows whether the last write stays
    // within 64 x 32.
    std::vector<uint8_t> output(64 * 32 * 4 + 4, 0xEE);
    ASSERT_TRUE(PostProcessGIImage(render.data(), 128, 64, 1, 1, output.data(), nullptr));
    EXPECT_EQ(At(output, 64 * 32 - 1), (Texel{40, 0, 0, 255}));
    EXPECT_EQ(At(output, 64 * 32), (Texel{0xEE, 0xEE, 0xEE, 0xEE})) << "nothing written past 64 x 32";
}

TEST(GIAlbedoPostProcess, EmissionFilterByLightmapFlags)
{
    struct Case
    {
        int renderFlags;
        uint32_t lightmapFlags;
        bool passes;
    };
    // Bit 4 in the lightmap flags rejects even when bit 1 or 2 is set as well (5 and 6). Lightmap
    // flag 2 passes only with render flags 6, not with 2, and render flags 1 fail even with
    // lightmap flag 1.
    const Case cases[] = {
        {2, 1, true},  {2, 2, false}, {6, 2, true}, {6, 1, true},
        {6, 5, false}, {6, 6, false}, {2, 0, false}, {1, 1, false},
    };
    // The message prints both flags, since the expectation alone would not tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(PassesGIEmissionFilter(c.renderFlags, c.lightmapFlags), c.passes)
            << c.renderFlags << " / " << c.lightmapFlags;
}

class GIMetaPassTest : public scenetest::SceneTest
{
};

TEST_F(GIMetaPassTest, PropertiesFollowTheAlbedoBoostAndTheMode)
{
    LightmapSettings* lightmaps = Produce<LightmapSettings>();
    lightmaps->ResetToDefaults();
    // The settings go into their slot before GetGISettings is used to change the boost and before
    // the properties are set from it.
    SetManagerInTable(kLightmapSettingsSlot, lightmaps);
    GetGISettings()->m_AlbedoBoost = 2.0f;
    Lumaform::PropertySheet& sheet = GetGlobalShaderProperties().GetSheet();
    const FastPropertyName boost(FastPropertyName::GetOrRegisterIndex("quarn_OneOverOutputBoost"));
    const FastPropertyName fragment(FastPropertyName::GetOrRegisterIndex("quarn_MetaFragmentControl"));
    const FastPropertyName maxOutput(FastPropertyName::GetOrRegisterIndex("quarn_MaxOutputValue"));
    Lumaform::WhereFound where;
    // Mode 1 puts the 1 in the second component of the fragment control, and a boost of 2 is
    // stored as its reciprocal, 0.5.
    SetGIMetaPassProperties(1);
    EXPECT_FLOAT_EQ(Lumaform::PropertySheet::FindFloatValue(&sheet, nullptr, boost, where), 0.5f);
    EXPECT_FLOAT_EQ(Lumaform::PropertySheet::FindFloatValue(&sheet, nullptr, maxOutput, where), 0.97f);
    EXPECT_EQ(Lumaform::PropertySheet::FindVectorValue(&sheet, nullptr, fragment, where), Vector4f(0, 1, 0, 0));
    // The second call writes to the same global sheet, so this also checks that mode 0 replaces
    // the vector left by mode 1.
    SetGIMetaPassProperties(0);
    EXPECT_EQ(Lumaform::PropertySheet::FindVectorValue(&sheet, nullptr, fragment, where), Vector4f(1, 0, 0, 0));
    // Empties the slot so that the global table does not refer to this test's settings after it
    // ends.
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
}
} // namespace
