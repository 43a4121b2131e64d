/*
 * Pins the blitter's float-to-half conversion at its rounding, overflow and underflow limits, then
 * runs all 65536 half values through both directions. The last test holds it against the math
 * library's converter, which gives another result for the same input, so the two cannot replace
 * each other.
 */
#include "core/math/HalfConversion.h"
#include "render/textures/blit/HalfFloat.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
TEST(HalfFloat, FloatToHalfRoundsHalfUpAndFlushesToPositiveZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // Near the top, halves are 32 apart, so 65520 is midway past 65504 and rounds up to
        // infinity while 65519 stays. 2^-25 is half the smallest half and rounds up to 1; 2^-26
        // becomes zero and loses its sign.
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},        {-2.0f, 0xC000},        {0.5f, 0x3800},        {3.0f, 0x4200},
        {0.1f, 0x2E66},        {1.0f / 3.0f, 0x3555},  {65504.0f, 0x7BFF},    {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},    {65536.0f, 0x7C00},     {inf, 0x7C00},         {-inf, 0xFC00},
        {-70000.0f, 0xFC00},   {std::ldexp(1.0f, -24), 0x0001},              {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},               {-std::ldexp(1.0f, -26), 0x0000},
        {-0.0f, 0x0000},       {1e-5f, 0x00A8},        {6.1035156e-5f, 0x0400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blit::ConvertFloatToHalf(c.value), c.half) << c.value;
}

TEST(HalfFloat, EveryHalfSurvivesTheRoundTrip)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        const uint16_t back = blit::ConvertFloatToHalf(blit::ConvertHalfToFloat(uint16_t(h)));
        // Negative zero, 0x8000, is the one value that comes back changed, as 0.
        ASSERT_EQ(back, h == 0x8000 ? 0 : h) << std::hex << h;
    }
    EXPECT_EQ(blit::ConvertHalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(blit::ConvertHalfToFloat(0xFC00), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(blit::ConvertHalfToFloat(0x7E01)));
}

TEST(HalfFloat, MathLibraryConverterStaysTruncating)
{
    math::HalfConversionTables tables{};
    EXPECT_EQ(math::FloatToHalf(tables, 65520.0f), 0x7BFF);
    EXPECT_EQ(blit::ConvertFloatToHalf(65520.0f), 0x7C00);
}
} // namespace
