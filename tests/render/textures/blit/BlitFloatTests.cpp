/*
 * Checks blits that have a float or half-float image on at least one side. At equal size the tests
 * fix how bytes become unit floats, how floats are clamped and rounded back, and how channels are
 * matched or filled in when the source lacks them. With different sizes they check bilinear
 * filtering, the refusals that log an error and write nothing, and the value range over random
 * images.
 */
#include "BlitTestSupport.h"
#include "render/textures/blit/HalfFloat.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>

using namespace blit;

namespace
{
// The first argument is the bits per pixel and the second picks halves over floats. The rest give
// red, green, blue and alpha one bit each for the element they occupy: 2, 4, 8, 1 puts alpha in
// element 0 and red in element 1, and 0 marks a missing channel.
const PixelFormatDescriptor kRGBAFloat = MakeElementPixelFormat(128, false, 1, 2, 4, 8);
const PixelFormatDescriptor kARGBFloat = MakeElementPixelFormat(128, false, 2, 4, 8, 1);
const PixelFormatDescriptor kRGFloat = MakeElementPixelFormat(64, false, 1, 2, 0, 0);
const PixelFormatDescriptor kRGBAHalf = MakeElementPixelFormat(64, true, 1, 2, 4, 8);
const PixelFormatDescriptor kRHalf = MakeElementPixelFormat(16, true, 1, 0, 0, 0);

const char kOnlyRGBA[] = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char kDifferent[] = "Bilinear floating-point blitter is not supported for different pixel formats";

TEST(BlitFloat, BytesBecomeUnitFloatsAndHalves)
{
    TestImage bytes(1, 1, layouts::RGBA32(), {255, 128, 0, 255});
    TestImage floats(1, 1, kRGBAFloat);
    BlitSurfaces(floats.surface, bytes.surface, kBlitModeNone);
    EXPECT_EQ(AsFloats(floats.Pixels()), (std::vector<float>{1.0f, 0.50196081f, 0.0f, 1.0f}));

    TestImage halves(1, 1, kRGBAHalf);
    BlitSurfaces(halves.surface, bytes.surface, kBlitModeNone);
    // 0x3804 is 0.5 * (1 + 4 / 1024), about 0.50195, the closest half to 128 / 255.
    EXPECT_EQ(AsHalves(halves.Pixels()), (std::vector<uint16_t>{0x3C00, 0x3804, 0x0000, 0x3C00}));

    // Missing alpha reads as 1; narrow channels are staged through BGRA32.
    TestImage rgb(1, 1, layouts::RGB24(), {0, 51, 255});
    BlitSurfaces(floats.surface, rgb.surface, kBlitModeNone);
    EXPECT_EQ(AsFloats(floats.Pixels())[3], 1.0f);
    TestImage red565(1, 1, layouts::RGB565(), {0x00, 0xF8});
    BlitSurfaces(floats.surface, red565.surface, kBlitModeNone);
    EXPECT_EQ(AsFloats(floats.Pixels()), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(BlitFloat, FloatsBecomeClampedRoundedBytes)
{
    TestImage floats(1, 1, kRGBAFloat, FloatBytes({-0.5f, 0.5f, 1.5f, 0.998f}));
    TestImage bytes(1, 1, layouts::RGBA32());
    BlitSurfaces(bytes.surface, floats.surface, kBlitModeNone);
    // -0.5 and 1.5 clamp to 0 and 255. 0.5 * 255 = 127.5 rounds up to 128, and 0.998 * 255 =
    // 254.49 rounds down to 254.
    EXPECT_EQ(bytes.Pixels(), (std::vector<uint8_t>{0, 128, 255, 254}));

    // Channels the source lacks become 255.
    TestImage half(1, 1, kRHalf, {0x00, 0x38});   // 0.5
    BlitSurfaces(bytes.surface, half.surface, kBlitModeNone);
    EXPECT_EQ(bytes.Pixels(), (std::vector<uint8_t>{128, 255, 255, 255}));

    // A staged destination changes only the shared region.
    TestImage two(2, 1, kRGBAFloat, FloatBytes({1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}));
    TestImage wide(3, 2, layouts::RGB565());
    BlitSurfaces(wide.surface, two.surface, kBlitModeNone);
    // The first pixel is red 31 and green 32, 0xFC00, and the second is blue 31, 0x001F. The third
    // pixel of row 0 and all of row 1 lie outside the 2x1 source and keep the 0xCD fill.
    EXPECT_EQ(wide.Pixels(), (std::vector<uint8_t>{0x00, 0xFC, 0x1F, 0x00, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD,
                                                   0xCD, 0xCD}));
}

TEST(BlitFloat, ElementsAreMatchedByChannelName)
{
    TestImage rgba(1, 1, kRGBAFloat, FloatBytes({0.25f, 0.5f, 0.75f, 1.0f}));
    TestImage argb(1, 1, kARGBFloat);
    BlitSurfaces(argb.surface, rgba.surface, kBlitModeNearest);
    // Alpha moves to the front, so a plain copy of the 16 bytes would fail here.
    EXPECT_EQ(AsFloats(argb.Pixels()), (std::vector<float>{1.0f, 0.25f, 0.5f, 0.75f}));

    TestImage halves(1, 1, kRGBAHalf);
    BlitSurfaces(halves.surface, argb.surface, kBlitModeNone);
    EXPECT_EQ(AsHalves(halves.Pixels()), (std::vector<uint16_t>{0x3400, 0x3800, 0x3A00, 0x3C00}));

    TestImage back(1, 1, kRGFloat);
    BlitSurfaces(back.surface, halves.surface, kBlitModeNone);
    // Blue and alpha have no element in the target and are dropped.
    EXPECT_EQ(AsFloats(back.Pixels()), (std::vector<float>{0.25f, 0.5f}));

    // A channel the source lacks becomes 1.0.
    TestImage r(1, 1, kRHalf, {0x00, 0x38});
    BlitSurfaces(halves.surface, r.surface, kBlitModeNone);
    EXPECT_EQ(AsHalves(halves.Pixels()), (std::vector<uint16_t>{0x3800, 0x3C00, 0x3C00, 0x3C00}));
}

TEST(BlitFloat, ScalingIsBilinearInRGBAFloat)
{
    // Bytes scaled into floats are filtered bilinearly even in nearest mode.
    TestImage bytes(2, 1, layouts::RGBA32(), {0, 0, 0, 255, 255, 0, 0, 255});
    TestImage floats(3, 1, kRGBAFloat);
    BlitSurfaces(floats.surface, bytes.surface, kBlitModeNearest);
    // The middle pixel falls half-way between the two sources, so red is 0.5; the outer two land
    // exactly on them.
    EXPECT_EQ(AsFloats(floats.Pixels()),
              (std::vector<float>{0.0f, 0, 0, 1.0f, 0.5f, 0, 0, 1.0f, 1.0f, 0, 0, 1.0f}));

    // Floats scaled into bytes: filtered in float, then rounded.
    TestImage source(2, 2, kARGBFloat,
                     FloatBytes({1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1}));
    TestImage one(1, 1, layouts::BGRA32());
    BlitSurfaces(one.surface, source.surface, kBlitModeBilinear);
    // Each colour channel is 1 in one of the four source pixels, so its average is 0.25, and 0.25
    // * 255 = 63.75 rounds to 64. Alpha is 1 in all four.
    EXPECT_EQ(one.Pixels(), (std::vector<uint8_t>{64, 64, 64, 255}));
}

TEST(BlitFloat, UnsupportedScalingIsRefusedAndLeavesTheDestination)
{
    // Two float formats that differ get the message about different formats; the other pairs,
    // equal halves or a byte format on one side, get the one about RGBA.
    const struct
    {
        PixelFormatDescriptor src;
        PixelFormatDescriptor dst;
        const char* message;
    } cases[] = {
        {kRGBAHalf, kRGBAHalf, kOnlyRGBA},      {kRGBAHalf, kRGBAFloat, kDifferent},
        {kRGFloat, layouts::RGBA32(), kOnlyRGBA}, {layouts::RGBA32(), kRGBAHalf, kOnlyRGBA},
        {kRGBAHalf, layouts::RGBA32(), kOnlyRGBA}, {kRGBAFloat, kRGBAHalf, kDifferent},
        {kRGBAFloat, kARGBFloat, kDifferent},    {layouts::RGB24(), kRGFloat, kOnlyRGBA},
    };
    for (const auto& c : cases)
    {
        TestImage src(2, 2, c.src);
        // 2x2 to 3x1 changes both dimensions, so a plain conversion cannot serve.
        TestImage dst(3, 1, c.dst);
        // A new capture for each case lets the count below be exactly one.
        LogCapture log;
        BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);
        ASSERT_EQ(log.reports.size(), 1u);
        EXPECT_EQ(log.reports[0].message, c.message);
        EXPECT_EQ(log.reports[0].mode, LogModeError);
        EXPECT_EQ(dst.AllBytes(), std::vector<uint8_t>(dst.AllBytes().size(), 0xCD));
    }
}

TEST(BlitFloat, FloatBilinearStaysInsideExactSources)
{
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round)
    {
        const uint64_t sw = 1 + random() % 9, sh = 1 + random() % 5;
        const uint64_t dw = 1 + random() % 13, dh = 1 + random() % 7;
        std::vector<float> values(sw * sh * 4);
        // Dividing 0 to 999 by 999 covers 0 to 1 with both ends included.
        for (float& v : values)
            v = float(random() % 1000) / 999.0f;
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        TestImage src(sw, sh, kRGBAFloat, bytes);
        TestImage dst(dw, dh, kRGBAFloat);
        BlitSurfaces(dst.surface, src.surface, kBlitModeBilinear);
        // Blending values from 0 to 1 with weights that sum to one cannot leave that range. A
        // pixel left unwritten fails too, since four 0xCD bytes read as a large negative float.
        for (float v : AsFloats(dst.Pixels()))
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    }
}
} // namespace
