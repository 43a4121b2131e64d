#include "MathTestHelpers.h"
#include "core/math/HalfConversion.h"
#include "core/math/Random.h"
#include <ctime>
#include <limits>

TEST(Xorshift128, SeedingAndFirstValue)
{
    Xorshift128 r;
    r.Seed(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);
    EXPECT_EQ(r.Next(), 1900727103u ^ (1900727103u >> 19));

    Xorshift128 a, b;
    a.Seed(123456);
    b.Seed(123456);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Next(), b.Next());
}

TEST(Xorshift128, GlobalGeneratorSeededFromClockBeforeMain)
{
    // The state seeded during static initialisation follows the seeding rule
    // for a time at or a little before now.
    Xorshift128* global = GetGlobalRandom();
    ASSERT_EQ(global, &GlobalRandom);
    const Xorshift128 saved = *global;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_LE(now - saved.x, 3600u);
    EXPECT_EQ(saved.y, saved.x * 1812433253u + 1u);
}

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
} // namespace

TEST(HalfConversion, TruncatingTableConversion)
{
    // Zero-initialised tables are built on first use (fresh ones each run
    // of the test, so a repeated run sees them built again).
    math::HalfConversionTables tables{};
    EXPECT_FALSE(tables.built);

    struct Case { float value; uint16_t half; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF},        // truncated, not rounded up to infinity
        {1.0e5f, 0x7C00},
        {5.9604645e-8f, 0x0001},   // 2^-24, the smallest half denormal
        {1.0e-8f, 0x0000},
        {-1.0e-8f, 0x8000},
        {inf, 0x7C00},
        {-inf, 0xFC00},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {6.1035156e-5f, 0x0400},   // 2^-14, the smallest normal half
        {3.0517578e-5f, 0x0200},   // 2^-15, a denormal
        {1.0009766f, 0x3C01},
        {1.0004f, 0x3C00},
        {0.33333334f, 0x3555},     // 0x3555.4 truncated
        {FromBits(0x7FC00000), 0x7E00},  // quiet NaN keeps its top mantissa bits
        {FromBits(0x7F800001), 0x7C00},  // payload only in the low 13 bits becomes infinity
    };
    for (const Case& c : cases)
        EXPECT_EQ(math::FloatToHalf(tables, c.value), c.half) << c.value;
    EXPECT_TRUE(tables.built);

    // The table itself at the range boundaries.
    EXPECT_EQ(tables.base[127 - 25], 0);
    EXPECT_EQ(tables.shift[127 - 25], 24);
    EXPECT_EQ(tables.base[127 - 24], 0x0001);
    EXPECT_EQ(tables.shift[127 - 24], 23);
    EXPECT_EQ(tables.base[127 - 15], 0x0200);
    EXPECT_EQ(tables.shift[127 - 15], 14);
    EXPECT_EQ(tables.base[127 - 14], 0x0400);
    EXPECT_EQ(tables.shift[127 - 14], 13);
    EXPECT_EQ(tables.base[127 + 15], 0x7800);
    EXPECT_EQ(tables.base[127 + 16], 0x7C00);
    EXPECT_EQ(tables.shift[127 + 16], 24);
    EXPECT_EQ(tables.base[255], 0x7C00);
    EXPECT_EQ(tables.shift[255], 13);
}

TEST(HalfConversion, NeverRoundsUp)
{
    // Every normal half value and the float just below the next one both map to it.
    static math::HalfConversionTables tables;
    for (uint32_t h = 0x0400; h < 0x7BFF; h += 37)
    {
        const int exponent = int(h >> 10) - 15;
        const float value = std::ldexp(1.0f + float(h & 0x3FF) / 1024.0f, exponent);
        const float nextValue = std::ldexp(1.0f + float((h + 1) & 0x3FF) / 1024.0f, int((h + 1) >> 10) - 15);
        EXPECT_EQ(math::FloatToHalf(tables, value), h);
        EXPECT_EQ(math::FloatToHalf(tables, std::nextafter(nextValue, 0.0f)), h);
    }
}
