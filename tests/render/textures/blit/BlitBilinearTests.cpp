#include "BlitTestSupport.h"
#include "render/textures/blit/BlitConverter.h"
#include <gtest/gtest.h>

using namespace blit;

namespace
{
std::vector<uint8_t> Scale(const PixelFormatDescriptor& layout, uint64_t srcWidth, const std::vector<uint8_t>& pixels,
                           uint64_t dstWidth)
{
    TestImage src(srcWidth, 1, layout, pixels);
    TestImage dst(dstWidth, 1, layout);
    BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);
    return dst.Pixels();
}

// One destination pixel sampled between two source pixels at a given 16-bit
// horizontal fraction, through the chosen row function.
std::vector<uint8_t> SampleAt(const PixelFormatDescriptor& layout, const std::vector<uint8_t>& twoPixels,
                              uint32_t fraction, BlitPathChoice paths)
{
    BlitConverter converter;
    BuildBlitConverter(converter, layout, layout, kBlitScaleBilinear, paths);
    std::vector<uint8_t> out(layout.BytesPerPixel());
    const BlitRowJob job{out.data(), twoPixels.data(), twoPixels.data(), 1, fraction, 0, 0};
    converter.rowFunction(converter, job);
    return out;
}

TEST(BlitBilinear, GenericAndFastPathResults)
{
    // Red 0 and 255 grown to three pixels: 0, 127, 255 in both.
    EXPECT_EQ(Scale(layouts::RGBA32(), 2, {0, 9, 9, 9, 255, 9, 9, 9}, 3),
              (std::vector<uint8_t>{0, 9, 9, 9, 127, 9, 9, 9, 255, 9, 9, 9}));
    EXPECT_EQ(Scale(layouts::BGRA32(), 2, {9, 9, 0, 9, 9, 9, 255, 9}, 3),
              (std::vector<uint8_t>{9, 9, 0, 9, 9, 9, 127, 9, 9, 9, 255, 9}));

    // At fraction 0x0180 the generic weights give 1, the 8-bit weights 0.
    const std::vector<uint8_t> blackRed = {0, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(SampleAt(layouts::RGBA32(), {0, 0, 0, 0, 255, 0, 0, 0}, 0x0180, kBlitAllowFastPaths)[0], 1);
    EXPECT_EQ(SampleAt(layouts::BGRA32(), blackRed, 0x0180, kBlitAllowFastPaths)[2], 0);
    EXPECT_EQ(SampleAt(layouts::BGRA32(), blackRed, 0x0180, kBlitGenericOnly)[2], 1);

    // RGB565 blue 31 next to blue 0, half-way: 15 (a 5-bit field).
    EXPECT_EQ(Scale(layouts::RGB565(), 2, {0x1F, 0, 0, 0}, 3), (std::vector<uint8_t>{0x1F, 0, 0x0F, 0, 0, 0}));
    // ARGB4444 nibbles F and 0 half-way: 7 each.
    EXPECT_EQ(SampleAt(layouts::ARGB4444(), {0xFF, 0xFF, 0, 0}, 0x8000, kBlitAllowFastPaths),
              (std::vector<uint8_t>{0x77, 0x77}));
    // A narrow channel's window takes the bits below it: RGBA4444 red
    // between (red 1, green 0) and (red 2, green F) at 3/4 gives 2, where
    // red alone would give 1.
    EXPECT_EQ(SampleAt(layouts::RGBA4444(), {0, 0x10, 0, 0x2F}, 0xC000, kBlitAllowFastPaths)[1] >> 4, 2);
    EXPECT_EQ(SampleAt(layouts::RGBA4444(), {0, 0x10, 0, 0x20}, 0xC000, kBlitAllowFastPaths)[1] >> 4, 1);
}

struct CoarseLayout
{
    PixelFormatDescriptor layout;
    int weightBits;
    std::vector<std::pair<int, int>> fields;   // (low bit, width)
};

// The fixed results of the coarse-weight fast paths, one channel at a time.
std::vector<uint8_t> CoarseReference(const CoarseLayout& c, const TestImage& src, uint64_t width, uint64_t height)
{
    const int bpp = int(c.layout.BytesPerPixel());
    const uint32_t scale = 1u << c.weightBits;
    const BlitAxisWalk wx = BilinearAxisWalk(src.surface.width, width);
    const BlitAxisWalk wy = BilinearAxisWalk(src.surface.height, height);
    const auto pixel = [&](uint64_t row, uint64_t i) {
        uint32_t p = 0;
        std::memcpy(&p, src.Row(row) + i * bpp, bpp);
        return p;
    };
    std::vector<uint8_t> out;
    for (uint64_t r = 0; r < height; ++r)
    {
        const uint64_t y = wy.start + r * wy.step;
        const uint64_t row = y >> 16;
        const uint64_t next = std::min(row + 1, src.surface.height - 1);
        const uint32_t b = uint32_t(y & 0xFFFF) >> (16 - c.weightBits);
        for (uint64_t j = 0; j < width; ++j)
        {
            const uint64_t x = wx.start + j * wx.step;
            const uint32_t h = uint32_t(x & 0xFFFF) >> (16 - c.weightBits);
            const uint64_t i0 = x >> 16;
            const uint64_t i1 = h != 0 ? i0 + 1 : i0;
            uint32_t result = 0;
            for (const auto& [low, bits] : c.fields)
            {
                const auto field = [&](uint32_t p) { return (p >> low) & ((1u << bits) - 1); };
                const uint32_t top = (field(pixel(row, i1)) * h + field(pixel(row, i0)) * (scale - h)) >> c.weightBits;
                const uint32_t bottom =
                    (field(pixel(next, i1)) * h + field(pixel(next, i0)) * (scale - h)) >> c.weightBits;
                result |= ((bottom * b + top * (scale - b)) >> c.weightBits) << low;
            }
            for (int k = 0; k < bpp; ++k)
                out.push_back(uint8_t(result >> (8 * k)));
        }
    }
    return out;
}

TEST(BlitBilinear, FastPathsMatchTheirChannelRulesOnRandomImages)
{
    const CoarseLayout layouts4[] = {
        {layouts::BGRA32(), 8, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {layouts::BGR24(), 8, {{0, 8}, {8, 8}, {16, 8}}},
        {layouts::RGB565(), 5, {{0, 5}, {5, 6}, {11, 5}}},
        {layouts::ARGB4444(), 4, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
    };
    std::mt19937 random(41);
    for (const CoarseLayout& c : layouts4)
        for (int round = 0; round < 12; ++round)
        {
            const uint64_t sw = 1 + random() % 19, sh = 1 + random() % 9;
            const uint64_t dw = 1 + random() % 31, dh = 1 + random() % 13;
            // Odd row strides too: the walk must follow rowBytes.
            TestImage src(sw, sh, c.layout, RowBytes{sw * c.layout.BytesPerPixel() + random() % 3});
            src.Randomise(random);
            TestImage dst(dw, dh, c.layout);
            BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);
            ASSERT_EQ(dst.Pixels(), CoarseReference(c, src, dw, dh))
                << c.layout.BytesPerPixel() << " " << sw << "x" << sh << " -> " << dw << "x" << dh;
        }
}

TEST(BlitBilinear, GenericFunctionsKeepFlatImagesFlat)
{
    // Weights of every sample sum to one, so a flat image stays flat at any
    // scale, and no sample reads outside the exactly-sized source.
    const PixelFormatDescriptor generic[] = {layouts::Alpha8(), layouts::Luminance8(), layouts::RGBA4444(),
                                             MakeMaskPixelFormat(16, 0xFF00, 0x00FF, 0, 0), layouts::RGB24(),
                                             layouts::RGBA32(), layouts::ARGB32()};
    std::mt19937 random(5);
    for (const PixelFormatDescriptor& layout : generic)
        for (int round = 0; round < 8; ++round)
        {
            const uint64_t sw = 1 + random() % 17, sh = 1 + random() % 7;
            const uint64_t dw = 1 + random() % 29, dh = 1 + random() % 11;
            const uint32_t bpp = layout.BytesPerPixel();
            std::vector<uint8_t> pixel(bpp);
            for (uint8_t& byte : pixel)
                byte = uint8_t(random());
            std::vector<uint8_t> flat;
            for (uint64_t i = 0; i < sw * sh; ++i)
                flat.insert(flat.end(), pixel.begin(), pixel.end());
            TestImage src(sw, sh, layout, flat);
            TestImage dst(dw, dh, layout);
            BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);

            // A flat pixel survives up to the bits its 8-bit windows keep.
            uint32_t word = 0, masks = layout.redMask | layout.greenMask | layout.blueMask | layout.alphaMask;
            std::memcpy(&word, pixel.data(), bpp);
            std::vector<uint8_t> expected;
            for (uint64_t i = 0; i < dw * dh; ++i)
                for (uint32_t k = 0; k < bpp; ++k)
                    expected.push_back(uint8_t((word & masks) >> (8 * k)));
            ASSERT_EQ(dst.Pixels(), expected) << bpp << " " << sw << "x" << sh << " -> " << dw << "x" << dh;
        }
}
} // namespace
