/*
 * Checks how a Gradient is merged into a CompactGradient. Colour and alpha keys have separate
 * 16-bit times but share the m_Keys slots, a colour key using r, g and b and an alpha key using a.
 * Building joins both time lists into one sorted list of at most sixteen keys, each with a packed
 * colour and, from the second on, a reciprocal of the span to its left. The tests set the public
 * fields directly, build, and compare times, colours and reciprocals, or sample the result. Repair
 * of key counts is tested as a separate step before building.
 */
#include "MathTestHelpers.h"
#include "core/math/Gradient.h"

namespace
{
uint32_t Packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return ColorRGBA32(r, g, b, a).GetUInt32();
}

CompactGradient Build(const Gradient& g)
{
    CompactGradient c;
    // Filling with a non-zero pattern keeps a field that BuildCompact leaves unwritten from
    // passing as zero.
    std::memset(&c, 0xAB, sizeof(c));
    g.BuildCompact(c);
    return c;
}

// The blend a user of the compact form performs at time t.
ColorRGBA32 SampleCompact(const CompactGradient& c, int t)
{
    // At least two keys are needed, since the blend reads entries k - 1 and k starting from k = 1.
    // Clamping also keeps the time difference below from going negative before its unsigned cast.
    t = std::max(t, c.times[0]);
    t = std::min(t, c.times[c.keyCount - 1]);
    int k = 1;
    // Stops at the first key not before t, so a time exactly on an inner key is the right end of
    // the segment to its left.
    while (k < c.keyCount - 1 && c.times[k] < t)
        ++k;
    // The reciprocal is 2^24 / span rounded down, plus 1. The extra 1 makes the weight reach
    // exactly 256 at the right key: for a span of 32767, 32767 * 513 >> 16 is 256, while 512 would
    // give 255 and miss the key's colour.
    const int w = int((uint32_t(t - c.times[k - 1]) * c.rcpSpans[k]) >> 16);
    const ColorRGBA32 a = ColorRGBA32::FromUInt32(c.colors[k - 1]), b = ColorRGBA32::FromUInt32(c.colors[k]);
    auto mix = [w](int x, int y) { return uint8_t(x + (((y - x) * w) >> 8)); };
    return ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}
} // namespace

TEST(ColorRGBA32, WordLayout)
{
    // Red is the lowest byte of the word and alpha the highest.
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).GetUInt32(), 0x04030201u);
    EXPECT_EQ(ColorRGBA32::FromUInt32(0x04030201u), ColorRGBA32(1, 2, 3, 4));
}

TEST(Gradient, Defaults)
{
    const Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.m_Keys[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(g.m_Keys[1], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(g.m_Keys[2], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_AlphaTimes[1], 65535);
    EXPECT_EQ(g.m_ColorTimes[2], 0);

    const CompactGradient c = Build(g);
    EXPECT_EQ(c.keyCount, 2);
    EXPECT_EQ(c.times[0], 0);
    EXPECT_EQ(c.times[1], 65535);
    EXPECT_EQ(c.colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(c.colors[1], 0xFFFFFFFFu);
    // 16777216 / 65535 rounds down to 256, plus 1.
    EXPECT_EQ(c.rcpSpans[1], 257u);
}

TEST(Gradient, CompactKeysAndColours)
{
    Gradient g;
    g.m_Keys[0] = ColorRGBA32(255, 0, 0, 255);
    g.m_Keys[1] = ColorRGBA32(0, 0, 255, 255);
    {
        const CompactGradient c = Build(g);
        EXPECT_EQ(c.keyCount, 2);
        EXPECT_EQ(c.colors[0], Packed(255, 0, 0, 255));
        EXPECT_EQ(c.colors[1], Packed(0, 0, 255, 255));
    }

    // Alpha keys at 0, 32768 and 65535: three compact keys; at 32768 the colour
    // is halfway (weight 128) and the alpha that of the middle alpha key.
    g.m_NumAlphaKeys = 3;
    // The default times are 0 and 65535 with zeros after them, so both the middle and the last
    // time must be set to keep the list ascending.
    g.m_AlphaTimes[1] = 32768;
    g.m_AlphaTimes[2] = 65535;
    g.m_Keys[0].a = 0;
    g.m_Keys[1].a = 200;
    // Slot 2 serves only as an alpha key here, as there are still two colour keys. The last
    // compact key therefore joins the blue of slot 1 with the alpha 50 of slot 2.
    g.m_Keys[2].a = 50;
    const CompactGradient c = Build(g);
    ASSERT_EQ(c.keyCount, 3);
    EXPECT_EQ(c.times[0], 0);
    EXPECT_EQ(c.times[1], 32768);
    EXPECT_EQ(c.times[2], 65535);
    EXPECT_EQ(c.colors[1], Packed(127, 0, 127, 200));
    EXPECT_EQ(c.colors[0], Packed(255, 0, 0, 0));
    EXPECT_EQ(c.colors[2], Packed(0, 0, 255, 50));
    EXPECT_EQ(c.rcpSpans[1], 16777216u / 32768u + 1u);
    // The spans 32768 and 32767 differ by one, yet both quotients round down to 512 and both
    // reciprocals are 513.
    EXPECT_EQ(c.rcpSpans[2], 16777216u / 32767u + 1u);

    // The compact form reproduces the key colours at the key times.
    EXPECT_EQ(SampleCompact(c, 32768), ColorRGBA32::FromUInt32(c.colors[1]));
    EXPECT_EQ(SampleCompact(c, 65535), ColorRGBA32::FromUInt32(c.colors[2]));
}

TEST(Gradient, CompactTimesAreUniqueAndSorted)
{
    struct Case
    {
        const char* name;
        int colorCount, alphaCount;
        uint16_t colorTimes[8], alphaTimes[8];
        int expectedCount;
        int expectedTimes[16];
    };
    const Case cases[] = {
        {"shared times", 3, 3, {0, 30000, 65535}, {0, 30000, 65535}, 3, {0, 30000, 65535}},
        {"interleaved", 3, 4, {0, 40000, 65535}, {0, 10000, 50000, 65535}, 5, {0, 10000, 40000, 50000, 65535}},
        {"repeated colour times", 4, 2, {0, 0, 100, 100}, {0, 65535}, 3, {0, 100, 65535}},
        {"eight of each", 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {10, 11, 12, 13, 14, 15, 16, 17}, 16,
         {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        Gradient g;
        g.m_NumColorKeys = uint8_t(t.colorCount);
        g.m_NumAlphaKeys = uint8_t(t.alphaCount);
        // All eight slots are copied. Shorter lists are padded with zeros, and the key counts
        // decide how many are used.
        std::copy(t.colorTimes, t.colorTimes + 8, g.m_ColorTimes);
        std::copy(t.alphaTimes, t.alphaTimes + 8, g.m_AlphaTimes);
        const CompactGradient c = Build(g);
        // A wrong count ends the whole test here, before the loops compare times that were not
        // expected.
        ASSERT_EQ(c.keyCount, t.expectedCount);
        for (int k = 0; k < c.keyCount; ++k)
            EXPECT_EQ(c.times[k], t.expectedTimes[k]) << k;
        // Distinct times keep the divisor at 1 or more. For times 0 and 10000 the value is 1677 +
        // 1 = 1678.
        for (int k = 1; k < c.keyCount; ++k)
            EXPECT_EQ(c.rcpSpans[k], 16777216u / uint32_t(c.times[k] - c.times[k - 1]) + 1u);
    }
}

TEST(Gradient, ChannelBlendIsExactForFallingChannels)
{
    struct Case { uint8_t from, to; uint16_t at; uint8_t expected; };
    const Case cases[] = {
        {0, 255, 32768, 127},    // weight 128: floor(255·128/256)
        {255, 0, 32768, 127},    // 255 + floor(-127.5)
        {10, 11, 32768, 10},
        {11, 10, 32768, 10},     // floor of -0.5
        {0, 255, 65535, 255},
        {255, 0, 65535, 0},
        {200, 100, 0, 200},
        {100, 200, 256, 100},    // weight floor(256·65536/65535/256) = 1 → 100 + floor(100/256)
    };
    for (const Case& c : cases)
    {
        Gradient g;
        g.m_Keys[0] = ColorRGBA32(c.from, c.from, c.from, 255);
        g.m_Keys[1] = ColorRGBA32(c.to, c.to, c.to, 255);
        g.m_NumAlphaKeys = 3; // an alpha key at the time adds a compact key there
        // A time of 0 or 65535 repeats an existing key time and merges with it, so those cases
        // check the end colours themselves.
        g.m_AlphaTimes[1] = c.at;
        g.m_AlphaTimes[2] = 65535;
        g.m_Keys[2].a = 255;
        const CompactGradient compact = Build(g);
        bool found = false;
        for (int k = 0; k < compact.keyCount; ++k)
        {
            if (compact.times[k] != c.at)
                continue;
            found = true;
            // Red stands for all three colour channels, which hold the same values.
            EXPECT_EQ(ColorRGBA32::FromUInt32(compact.colors[k]).r, c.expected)
                << int(c.from) << "->" << int(c.to) << " at " << c.at;
        }
        // Without this, a missing compact key would let the loop finish with nothing compared.
        EXPECT_TRUE(found);
    }
}

TEST(Gradient, FewerThanTwoKeysOfAKind)
{
    // One colour key: white colour part; the alpha keys still apply.
    Gradient g;
    g.m_NumColorKeys = 1;
    g.m_Keys[0] = ColorRGBA32(1, 2, 3, 10);
    g.m_Keys[1] = ColorRGBA32(4, 5, 6, 20);
    CompactGradient c = Build(g);
    // The stored colour (1, 2, 3) is not used with a count of 1; it takes RepairAfterRead to turn
    // a lone key into a usable pair.
    EXPECT_EQ(c.colors[0], Packed(255, 255, 255, 10));

    // One alpha key: the alpha of the colour part stays.
    Gradient h;
    h.m_NumAlphaKeys = 1;
    h.m_Keys[0] = ColorRGBA32(0, 0, 0, 100);
    h.m_Keys[1] = ColorRGBA32(0, 0, 0, 200);
    c = Build(h);
    // The 200 comes from slot 1 as a colour key, although that slot is not counted as an alpha
    // key.
    EXPECT_EQ(ColorRGBA32::FromUInt32(c.colors[1]).a, 200);
}

TEST(Gradient, RepairAfterRead)
{
    struct Case { const char* name; uint8_t colorKeys, alphaKeys; uint8_t expectedColor, expectedAlpha; };
    const Case cases[] = {
        {"one colour key", 1, 2, 2, 2},
        {"no keys", 0, 0, 2, 2},
        {"one alpha key", 3, 1, 3, 2},
        {"too many keys", 9, 255, 8, 8},
        {"eight keys", 8, 8, 8, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gradient g;
        g.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
        g.m_Keys[1] = ColorRGBA32(50, 60, 70, 80);
        g.m_ColorTimes[0] = 5;
        g.m_ColorTimes[1] = 6;
        g.m_AlphaTimes[0] = 7;
        g.m_AlphaTimes[1] = 9;
        g.m_NumColorKeys = c.colorKeys;
        g.m_NumAlphaKeys = c.alphaKeys;
        g.RepairAfterRead();
        EXPECT_EQ(g.m_NumColorKeys, c.expectedColor);
        EXPECT_EQ(g.m_NumAlphaKeys, c.expectedAlpha);
        // Repair copies the first key into slot 1 and spreads the pair over the full time range.
        // Colour and alpha are repaired separately: with one colour key, slot 1 gets red 10 but
        // keeps its own alpha 80.
        if (c.colorKeys < 2)
        {
            EXPECT_EQ(g.m_Keys[1].r, 10);
            EXPECT_EQ(g.m_Keys[1].b, 30);
            EXPECT_EQ(g.m_ColorTimes[0], 0);
            EXPECT_EQ(g.m_ColorTimes[1], 65535);
        }
        else
            EXPECT_EQ(g.m_Keys[1].r, 50);
        if (c.alphaKeys < 2)
        {
            EXPECT_EQ(g.m_Keys[1].a, 40);
            EXPECT_EQ(g.m_AlphaTimes[1], 65535);
        }
        else
            EXPECT_EQ(g.m_Keys[1].a, 80);
        const CompactGradient compact = Build(g);
        // Larger counts bring in slots whose times are still 0 and so out of order; only the upper
        // limit is checked.
        EXPECT_LE(compact.keyCount, 16);
    }

    // A flat ramp of the single key after repair.
    Gradient flat;
    flat.m_NumColorKeys = 1;
    flat.m_Keys[0] = ColorRGBA32(9, 8, 7, 255);
    flat.RepairAfterRead();
    const CompactGradient c = Build(flat);
    EXPECT_EQ(c.keyCount, 2);
    EXPECT_EQ(c.colors[0], Packed(9, 8, 7, 255));
    EXPECT_EQ(c.colors[1], Packed(9, 8, 7, 255));
}

TEST(Gradient, CountsAboveEightNeverReachPastTheSlots)
{
    // Counts set directly (not through a reader) are limited while building.
    Gradient g;
    g.m_NumColorKeys = 200;
    g.m_NumAlphaKeys = 9;
    for (int i = 0; i < 8; ++i)
    {
        g.m_ColorTimes[i] = uint16_t(i * 1000);
        g.m_AlphaTimes[i] = uint16_t(i * 1000 + 500);
    }
    const CompactGradient c = Build(g);
    // The times 0, 500, 1000 and so on up to 7500 are all distinct, so nothing merges and two
    // lists limited to eight give exactly 16.
    EXPECT_EQ(c.keyCount, 16);
}
