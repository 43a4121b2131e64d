/*
 * Checks conversion between integer pixel formats, at equal size and with nearest scaling.
 * Hand-worked single pixels fix the exact bytes, random images check that alpha is filled in when
 * the source has none, and a walk over pixel sizes follows one red value through each pair. The
 * last test runs the same random source through the fast and the generic row functions and expects
 * the same bytes, apart from one alpha rule.
 */
#include "BlitTestSupport.h"
#include "render/textures/blit/BlitConverter.h"
#include <gtest/gtest.h>

using namespace blit;

namespace
{
// The two results differ where a narrow source channel widens: plain conversion repeats its top
// bits in the low ones, while nearest scaling leaves those low bits zero.
struct ConvertCase
{
    const char* name;
    PixelFormatDescriptor src;
    std::vector<uint8_t> srcPixel;
    PixelFormatDescriptor dst;
    std::vector<uint8_t> converted;   // without scaling (operation 2)
    std::vector<uint8_t> nearest;     // with nearest scaling (operation 3)
};

// One source pixel converted without scaling, and again scaled 1 -> 2 with
// nearest sampling (both destination pixels must be the same).
void CheckCase(const ConvertCase& c)
{
    // Equal sizes select the plain conversion although nearest mode is asked for; the two-pixel
    // target further down is what brings in scaling.
    TestImage src(1, 1, c.src, c.srcPixel);
    TestImage same(1, 1, c.dst);
    BlitSurfaces(same.surface, src.surface, kBlitModeNearest);
    EXPECT_EQ(same.Pixels(), c.converted) << c.name;

    TestImage scaled(2, 1, c.dst);
    BlitSurfaces(scaled.surface, src.surface, kBlitModeNearest);
    std::vector<uint8_t> twice = c.nearest;
    twice.insert(twice.end(), c.nearest.begin(), c.nearest.end());
    EXPECT_EQ(scaled.Pixels(), twice) << c.name << " (nearest)";
}

TEST(BlitConvert, ChannelsWidenByReplicationAndNarrowByTopBits)
{
    // Green of RGB565 0x0420 is 33, binary 100001. Shifted up to 8 bits it is 0x84, the nearest
    // result; or-ing in its top two bits, 33 >> 4 = 2, gives the converted 0x86. Narrowing drops
    // low bits: RGBA32 green 0x80 becomes 32 and blue 0x10 becomes 2, so with red 31 the RGB565
    // word is 0xFC02.
    const ConvertCase cases[] = {
        {"RGB565 red", layouts::RGB565(), {0x00, 0xF8}, layouts::RGBA32(), {0xFF, 0, 0, 0xFF}, {0xF8, 0, 0, 0xFF}},
        {"ARGB4444", layouts::ARGB4444(), {0x21, 0x84}, layouts::RGBA32(), {0x44, 0x22, 0x11, 0x88},
         {0x40, 0x20, 0x10, 0x80}},
        {"RGBA32 to RGB565", layouts::RGBA32(), {0xFF, 0x80, 0x10, 0x00}, layouts::RGB565(), {0x02, 0xFC},
         {0x02, 0xFC}},
        {"RGBA32 to ARGB32", layouts::RGBA32(), {1, 2, 3, 4}, layouts::ARGB32(), {4, 1, 2, 3}, {4, 1, 2, 3}},
        {"ARGB32 to RGBA32", layouts::ARGB32(), {4, 1, 2, 3}, layouts::RGBA32(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"RGB565 green", layouts::RGB565(), {0x20, 0x04}, layouts::BGR24(), {0, 0x86, 0}, {0, 0x84, 0}},
        {"RGB24 to ARGB4444", layouts::RGB24(), {0xFF, 0x7F, 0x10}, layouts::ARGB4444(), {0x71, 0xFF}, {0x71, 0xFF}},
        {"RGBA4444", layouts::RGBA4444(), {0x5A, 0x12}, layouts::BGRA32(), {0x55, 0x22, 0x11, 0xAA},
         {0x50, 0x20, 0x10, 0xA0}},
        {"white to luminance", layouts::RGBA32(), {0xFF, 0xFF, 0xFF, 0x12}, layouts::Luminance8(), {254}, {254}},
        {"grey to luminance", layouts::RGBA32(), {128, 128, 128, 0}, layouts::Luminance8(), {127}, {127}},
        {"RGB24 to Alpha8", layouts::RGB24(), {1, 2, 3}, layouts::Alpha8(), {0xFF}, {0xFF}},
        {"Alpha8 to RGBA32", layouts::Alpha8(), {0x9C}, layouts::RGBA32(), {0, 0, 0, 0x9C}, {0, 0, 0, 0x9C}},
        {"ARGB4444 to Alpha8", layouts::ARGB4444(), {0x00, 0xF0}, layouts::Alpha8(), {0xF0}, {0xF0}},
        {"luminance to RGB565", layouts::Luminance8(), {0xFF}, layouts::RGB565(), {0xFF, 0xFF}, {0xFF, 0xFF}},
        {"RG16 to RGBA32", MakeMaskPixelFormat(16, 0xFF00, 0x00FF, 0, 0), {0x34, 0x12}, layouts::RGBA32(),
         {0x12, 0x34, 0, 0xFF}, {0x12, 0x34, 0, 0xFF}},
    };
    for (const ConvertCase& c : cases)
        CheckCase(c);
}

TEST(BlitConvert, SourceWithoutAlphaGivesOpaqueAlpha)
{
    // The fixed seed makes the generator repeat its sequence, so a failure comes back on the next
    // run.
    std::mt19937 random(7);
    const PixelFormatDescriptor opaque[] = {layouts::RGB565(), layouts::RGB24(), layouts::BGR24(),
                                            layouts::Luminance8()};
    const PixelFormatDescriptor withAlpha[] = {layouts::ARGB4444(), layouts::RGBA4444(), layouts::RGBA32(),
                                               layouts::BGRA32(), layouts::Alpha8()};
    // Width 5 matches the source and just converts, width 9 scales; both routes must fill the
    // alpha.
    for (const PixelFormatDescriptor& s : opaque)
        for (const PixelFormatDescriptor& d : withAlpha)
            for (uint64_t width : {5u, 9u})
            {
                TestImage src(5, 3, s);
                src.Randomise(random);
                TestImage dst(width, 3, d);
                BlitSurfaces(dst.surface, src.surface, kBlitModeNearest);
                for (uint64_t y = 0; y < 3; ++y)
                    for (uint64_t x = 0; x < width; ++x)
                    {
                        // Starting from zero keeps the upper bytes clear when the pixel is shorter
                        // than the word.
                        uint32_t pixel = 0;
                        std::memcpy(&pixel, dst.Row(y) + x * d.BytesPerPixel(), d.BytesPerPixel());
                        // The whole field must be set, whatever its width: 0xF000 for ARGB4444, a
                        // full byte for RGBA32.
                        ASSERT_EQ(pixel & d.alphaMask, d.alphaMask);
                    }
            }
}

TEST(BlitConvert, EveryPixelSizePairConvertsAndScales)
{
    // Layouts of 1 to 4 bytes: each pair goes through its own row function;
    // red must survive every trip that keeps 8 bits of it.
    const PixelFormatDescriptor wide[] = {MakeMaskPixelFormat(8, 0xFF, 0, 0, 0), MakeMaskPixelFormat(16, 0xFF00, 0, 0, 0xFF),
                                          layouts::BGR24(), layouts::ARGB32()};
    for (const PixelFormatDescriptor& s : wide)
        for (const PixelFormatDescriptor& d : wide)
        {
            const uint32_t red = 0xA5;
            // Moves red to the low end of its mask. In BGR24 red is the third byte, so the word is
            // 0xA50000 and the bytes copied from it are 0, 0, 0xA5. That copy relies on
            // little-endian order and on a pixel being no larger than the 4-byte word.
            const uint32_t word = red << std::countr_zero(s.redMask);
            std::vector<uint8_t> pixel(s.BytesPerPixel());
            std::memcpy(pixel.data(), &word, pixel.size());
            TestImage src(1, 1, s, pixel);
            // Growing 1x1 to 3x2 forces scaling, and each of the six pixels must carry the red of
            // the single source pixel.
            TestImage dst(3, 2, d);
            BlitSurfaces(dst.surface, src.surface, kBlitModeNearest);
            for (uint64_t y = 0; y < 2; ++y)
                for (uint64_t x = 0; x < 3; ++x)
                {
                    uint32_t out = 0;
                    std::memcpy(&out, dst.Row(y) + x * d.BytesPerPixel(), d.BytesPerPixel());
                    EXPECT_EQ((out & d.redMask) >> std::countr_zero(d.redMask), red)
                        << s.BytesPerPixel() << " -> " << d.BytesPerPixel();
                }
        }
}
} // namespace

namespace
{
TEST(BlitConvert, FastPathsWriteTheGenericBytes)
{
    const PixelFormatDescriptor known[] = {layouts::RGB565(), layouts::BGR24(),  layouts::ARGB4444(),
                                           layouts::BGRA32(), layouts::RGB24(),  layouts::RGBA32(),
                                           layouts::RGBA4444()};
    std::mt19937 random(11);
    for (const PixelFormatDescriptor& s : known)
        for (const PixelFormatDescriptor& d : known)
        {
            if (IsSamePixelFormat(s, d))
                continue;
            for (uint32_t operation : {uint32_t(kBlitConvert), uint32_t(kBlitConvertScaleNearest)})
                for (int round = 0; round < 4; ++round)
                {
                    const uint64_t sw = 1 + random() % 23, sh = 1 + random() % 5;
                    // The unscaled operation needs equal sizes, so it reuses those of the source;
                    // scaling draws its own, which may happen to match.
                    const uint64_t dw = operation == kBlitConvert ? sw : 1 + random() % 23;
                    const uint64_t dh = operation == kBlitConvert ? sh : 1 + random() % 5;
                    // Up to 3 spare bytes per row vary the stride, so both paths must step by
                    // rowBytes rather than by the packed width.
                    TestImage src(sw, sh, s, RowBytes{sw * s.BytesPerPixel() + random() % 4});
                    src.Randomise(random);
                    TestImage fast(dw, dh, d);
                    TestImage generic(dw, dh, d);
                    // The path choice is the sole difference between these two calls.
                    BlitIntegerSurfaces(fast.surface, src.surface, operation, kBlitAllowFastPaths);
                    BlitIntegerSurfaces(generic.surface, src.surface, operation, kBlitGenericOnly);
                    // Alpha is byte 3 of each BGRA32 pixel. For nibble A the generic path leaves
                    // 0xA0, and or-ing in 0xA0 >> 4 gives the 0xAA expected of the fast path.
                    std::vector<uint8_t> expected = generic.Pixels();
                    // The one documented difference: nearest-scaled ARGB4444
                    // to BGRA32 replicates the alpha nibble.
                    if (operation == kBlitConvertScaleNearest && IsSamePixelFormat(s, layouts::ARGB4444()) &&
                        IsSamePixelFormat(d, layouts::BGRA32()))
                        for (size_t i = 3; i < expected.size(); i += 4)
                            expected[i] |= expected[i] >> 4;
                    ASSERT_EQ(fast.Pixels(), expected) << s.BytesPerPixel() << " -> " << d.BytesPerPixel() << " op "
                                                       << operation << " " << sw << "x" << sh;
                }
        }
}
} // namespace
