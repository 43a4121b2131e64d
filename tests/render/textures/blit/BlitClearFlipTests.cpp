/*
 * Checks clearing and vertical flipping on small images whose exact bytes are known. Clear cases
 * fill an image with one pixel pattern, clear the chosen channels with a packed colour, then
 * compare the pixels and the row padding; a float image must instead log one report and stay as it
 * was. Flip cases check the row order after one flip and the full bytes after a second.
 */
#include "BlitTestSupport.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>

using namespace blit;

namespace
{
// Blue sits in the lowest byte and alpha in the highest: ColorBGRA(255, 128, 0, 7) is 0x07FF8000.
// Alpha is widened first because an int of 128 or more shifted left by 24 would run into the sign
// bit.
uint32_t ColorBGRA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return b | g << 8 | r << 16 | uint32_t(a) << 24; }

TEST(BlitClear, WritesOnlyTheChosenChannels)
{
    // For RGB565, red 255 keeps 31 and green 128 keeps 32, so the word is 0xF800 | 0x0400 =
    // 0xFC00, stored low byte first. Clearing just the alpha of ARGB4444 0x3456 with 0x80 puts 8
    // in the top nibble: 0x8456.
    const struct
    {
        const char* name;
        PixelFormatDescriptor layout;
        std::vector<uint8_t> before;   // one pixel
        uint32_t color;
        int channels;
        std::vector<uint8_t> after;
    } cases[] = {
        {"RGB565 colour", layouts::RGB565(), {0x34, 0x12}, ColorBGRA(255, 128, 0, 7), kClearColor, {0x00, 0xFC}},
        {"RGBA32 alpha", layouts::RGBA32(), {1, 2, 3, 4}, ColorBGRA(9, 9, 9, 0xEE), kClearAlpha, {1, 2, 3, 0xEE}},
        {"RGBA32 nothing", layouts::RGBA32(), {1, 2, 3, 4}, ColorBGRA(9, 9, 9, 9), 0, {1, 2, 3, 4}},
        {"RGBA32 all", layouts::RGBA32(), {1, 2, 3, 4}, ColorBGRA(5, 6, 7, 8), kClearAll, {5, 6, 7, 8}},
        {"ARGB4444 alpha", layouts::ARGB4444(), {0x56, 0x34}, ColorBGRA(0, 0, 0, 0x80), kClearAlpha, {0x56, 0x84}},
        {"Alpha8 colour", layouts::Alpha8(), {0x33}, ColorBGRA(255, 255, 255, 0x80), kClearColor, {0x33}},
        {"Alpha8 alpha", layouts::Alpha8(), {0x33}, ColorBGRA(255, 255, 255, 0x80), kClearAlpha, {0x80}},
        {"luminance", layouts::Luminance8(), {0x33}, ColorBGRA(128, 128, 128, 0), kClearAll, {127}},
        {"BGR24", layouts::BGR24(), {1, 2, 3}, ColorBGRA(0x10, 0x20, 0x30, 0x40), kClearAll, {0x30, 0x20, 0x10}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> before, after;
        for (int i = 0; i < 3 * 2; ++i)
        {
            before.insert(before.end(), c.before.begin(), c.before.end());
            after.insert(after.end(), c.after.begin(), c.after.end());
        }
        // One spare byte per stride gives row 0 padding to watch; the last row has none, since the
        // allocation ends at its last pixel.
        TestImage image(3, 2, c.layout, RowBytes{c.layout.BytesPerPixel() * 3 + 1});
        image.SetPixels(before);
        const uint8_t padding = image.Row(0)[image.PixelBytes()];
        ClearSurface(image.surface, c.color, c.channels);
        EXPECT_EQ(image.Pixels(), after) << c.name;
        EXPECT_EQ(image.Row(0)[image.PixelBytes()], padding) << c.name;
    }
}

TEST(BlitClear, FloatImagesAreRefused)
{
    TestImage image(2, 2, MakeElementPixelFormat(128, false, 1, 2, 4, 8));
    LogCapture log;
    ClearSurface(image.surface, 0xFFFFFFFF, kClearAll);
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message, "Clearing float images not supported in player");
    EXPECT_EQ(image.Pixels(), std::vector<uint8_t>(64, 0xCD));
}

TEST(BlitFlip, ReversesRowsInPlace)
{
    // The 5-byte stride holds 4 pixel bytes and one of padding, and with three rows the middle one
    // must stay put.
    TestImage image(2, 3, layouts::RGB565(), RowBytes{5});
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    image.SetPixels(rows);
    const std::vector<uint8_t> original = image.AllBytes();
    FlipSurfaceVertical(image.surface);
    EXPECT_EQ(image.Pixels(), (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    EXPECT_EQ(image.Row(0)[4], original[4]);   // row padding stays
    FlipSurfaceVertical(image.surface);
    EXPECT_EQ(image.AllBytes(), original);

    TestImage floats(1, 2, MakeElementPixelFormat(64, true, 1, 2, 4, 8));
    floats.SetPixels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    FlipSurfaceVertical(floats.surface);
    EXPECT_EQ(floats.Pixels(), (std::vector<uint8_t>{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}));

    TestImage single(3, 1, layouts::RGB24(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    FlipSurfaceVertical(single.surface);
    EXPECT_EQ(single.Pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    BlitSurface none;
    // A view with a size but null pixels must be accepted without touching a row.
    none.InitView(2, 2, 8, layouts::RGBA32(), nullptr);
    FlipSurfaceVertical(none);
}
} // namespace
