/*
 * Checks the CPU-side image code: views over foreign memory, images that own their buffer, mip
 * chain generation, and reading or writing single pixels. An ImageReference describes pixels it is
 * given, while Image allocates its own and can be reformatted; both report through HasData whether
 * there is anything to work on. Most tests lay out a few bytes by hand and compare the results
 * with values worked out per format. The block-compressed reads are instead compared with a full
 * decode of the same random data. Expected messages are read from the log capture in the fixture.
 */
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "render/textures/Image.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/blit/BlitSurface.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// The test framework builds a new fixture for each test, so the captured log starts empty every
// time. Tests that loop over failing cases clear the reports themselves between cases.
class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeMemoryLabelIDs(); }

    // Returns the message texts in the order they were reported. Comparing the whole list also
    // catches a surplus message, not just a lacking one.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const LogCapture::Report& report : m_Log.reports)
            messages.push_back(report.message);
        return messages;
    }

    LogCapture m_Log;
};

// Copies the bytes because the pixel buffers are byte arrays without guaranteed alignment for
// 16-bit access. The value is in the machine's byte order.
uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

TEST_F(ImageTest, ViewsExistOnlyForFormatsWithALayout)
{
    uint8_t pixels[64] = {};
    const struct
    {
        int width, height, format;
        bool valid;
    } cases[] = {
        {2, 2, kTexFormatRGBA32, true},     {2, 2, kTexFormatABGR32, true},     {2, 2, kTexFormatRG16, true},
        {2, 2, kTexFormatLuminanceAlpha16, false}, {2, 2, kTexFormatDXT1, false}, {2, 2, kTexFormatNoLayout22, false},
        {0, 2, kTexFormatRGBA32, false},    {2, -1, kTexFormatRGBA32, false},
    };
    for (const auto& c : cases)
    {
        // Four bytes per pixel is a wide enough row for each format with a layout in the table, so
        // the result depends on the format and the size alone.
        ImageReference view(c.width, c.height, c.width * 4, c.format, pixels);
        EXPECT_EQ(view.HasData(), c.valid) << c.format << " " << c.width;
    }
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr).HasData());

    // Blits from and into an empty view leave everything as it was.
    uint8_t source[16];
    std::memset(source, 0x77, sizeof(source));
    const ImageReference valid(2, 2, 8, kTexFormatRGBA32, source);
    // DXT1 has no per-pixel layout, so this view is empty although it is given a real pointer. The
    // blits below use it both as source and as destination.
    const ImageReference empty(2, 2, 8, kTexFormatDXT1, pixels);
    ImageReference::BlitSameSize(valid, empty, ImageReference::kBlitCopy);
    ImageReference::BlitSameSize(empty, valid, ImageReference::kBlitBilinear);
    ImageReference::BlitImageRect(empty, 0, 0, valid);
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 0);
    for (uint8_t b : source)
        EXPECT_EQ(b, 0x77);
}

TEST_F(ImageTest, DescriptorsFollowTheFormatTable)
{
    const blit::PixelFormatDescriptor alpha8 = ImageReference::GetPixelFormatDescriptor(kTexFormatAlpha8);
    // The low part of the flags holds the bits per pixel: 8 here, and 128 for the four floats of
    // ARGBFloat.
    EXPECT_EQ(alpha8.flags, 0x88000008u);
    EXPECT_EQ(alpha8.alphaMask, 0xFFu);
    const blit::PixelFormatDescriptor argbFloat = ImageReference::GetPixelFormatDescriptor(kTexFormatARGBFloat);
    EXPECT_EQ(argbFloat.flags, 128u | 0x20000000u | 0x10000000u);
    // For the float format the masks are not bit ranges within a pixel but one bit per channel:
    // alpha, stored first, is 1 and red is 2.
    EXPECT_EQ(argbFloat.redMask, 2u);
    EXPECT_EQ(argbFloat.alphaMask, 1u);
    const blit::PixelFormatDescriptor abgr = ImageReference::GetPixelFormatDescriptor(kTexFormatABGR32);
    // Red is the last of the four bytes in memory and so the top byte of a little-endian 32-bit
    // value, which puts its highest bit at 31.
    EXPECT_EQ(abgr.redMask, 0xFF000000u);
    EXPECT_EQ(abgr.channelTopBit[blit::kChannelRed], 31);
    const blit::PixelFormatDescriptor none = ImageReference::GetPixelFormatDescriptor(kTexFormatPVRTC_RGB4);
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.channelWidth[0], 0);
}

TEST_F(ImageTest, ImageBufferHasPackedRowsAndSixteenSpareBytes)
{
    Image image(3, 3, kTexFormatRGB24);
    ASSERT_TRUE(image.HasData());
    // Rows are packed without padding: 3 pixels of 3 bytes are 9, not rounded up to 12.
    EXPECT_EQ(image.GetRowBytes(), 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
    BaseAllocator* allocator = GetMemoryManager().FindAllocator(image.GetImageData());
    ASSERT_NE(allocator, nullptr);
    // 43 bytes asked for; the heap rounds blocks up to 16 bytes.
    EXPECT_GE(allocator->GetPtrSize(image.GetImageData()), 43u);
    // The request is 3 rows * 9 bytes + 16 spare = 43. The upper bound makes sure that no more
    // than the heap's rounding is added.
    EXPECT_LT(allocator->GetPtrSize(image.GetImageData()), 43u + 16u);

    // Sizes without a layout or below 1 give no buffer.
    EXPECT_FALSE(Image(4, 4, kTexFormatDXT5).HasData());
    EXPECT_FALSE(Image(0, 4, kTexFormatRGBA32).HasData());
    // A row that does not fit 32 bits is no buffer either.
    EXPECT_FALSE(Image(0x7FFFFFFF, 1, kTexFormatRGBAFloat).HasData());
}

TEST_F(ImageTest, ReformatKeepsABufferThatIsLargeEnough)
{
    Image image(4, 4, kTexFormatRGBA32);
    uint8_t* buffer = image.GetImageData();
    // With false as the last argument, a buffer that is large enough is reused: 2 x 2 needs fewer
    // bytes than the 4 x 4 it was made for. Only the size and the row length change.
    image.ReformatImage(2, 2, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), buffer);
    EXPECT_EQ(image.GetRowBytes(), 8);
    image.ReformatImage(2, 2, kTexFormatRGBA32, false);
    image.ReformatImage(2, 2, kTexFormatRGB24, true);   // exact size differs: new buffer
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetRowBytes(), 6);
    image.ReformatImage(2, 2, kTexFormatETC2_RGB, false);   // no layout: no buffer
    EXPECT_FALSE(image.HasData());
    // The previous call left no buffer, so even this single byte needs a new allocation.
    image.ReformatImage(1, 1, kTexFormatAlpha8, false);
    EXPECT_TRUE(image.HasData());
}

TEST_F(ImageTest, ReformatWithConversionConvertsAndScales)
{
    Image image(2, 1, kTexFormatRGBA32);
    const uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::memcpy(image.GetImageData(), pixels, sizeof(pixels));
    // The channels are reordered, not just relabelled: 10, 20, 30, 40 as RGBA becomes 40, 10, 20,
    // 30 with alpha in front.
    image.ReformatIfNeeded(2, 1, kTexFormatARGB32, ImageReference::kBlitCopy);
    ASSERT_EQ(image.GetFormat(), kTexFormatARGB32);
    const uint8_t argb[8] = {40, 10, 20, 30, 80, 50, 60, 70};
    EXPECT_EQ(std::memcmp(image.GetImageData(), argb, 8), 0);
    image.ReformatIfNeeded(4, 2, kTexFormatARGB32, ImageReference::kBlitNearest);
    EXPECT_EQ(image.GetWidth(), 4);
    // Byte 1 of an ARGB32 pixel is red. The last pixel of the enlarged second row comes from the
    // second source pixel, whose red is 50.
    EXPECT_EQ(image.GetRowPtr(1)[4 * 3 + 1], 50);

    Image copy;
    // The destination starts out empty and takes its size and format from the source.
    Image::BlitImage(copy, image, false);
    EXPECT_EQ(copy.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(std::memcmp(copy.GetRowPtr(1), image.GetRowPtr(1), 16), 0);
}

TEST_F(ImageTest, ClipImageKeepsTheInsideOfTheView)
{
    // Left uninitialised on purpose: clipping only computes addresses and sizes, and the test
    // never reads a pixel.
    uint32_t pixels[16];
    const ImageReference view(4, 4, 16, kTexFormatRGBA32, pixels);
    // Columns -5 to 4 are cut to 0 to 3 and rows 2 to 11 to 2 and 3. The clipped view keeps the
    // row length of its parent and starts at pixel 2 * 4 + 0 = 8.
    const ImageReference clip = view.ClipImage(-5, 2, 10, 10);
    EXPECT_EQ(clip.GetWidth(), 4);
    EXPECT_EQ(clip.GetHeight(), 2);
    EXPECT_EQ(clip.GetRowBytes(), 16);
    EXPECT_EQ(clip.GetImageData(), reinterpret_cast<uint8_t*>(&pixels[8]));
    // Starts at pixel 1 * 4 + 1 = 5. Of the 5 rows asked for, only rows 1 to 3 exist, hence a
    // height of 3.
    const ImageReference inner = view.ClipImage(1, 1, 2, 5);
    EXPECT_EQ(inner.GetImageData(), reinterpret_cast<uint8_t*>(&pixels[5]));
    EXPECT_EQ(inner.GetHeight(), 3);
    EXPECT_FALSE(view.ClipImage(6, 0, 2, 2).HasData());
    // Clipping an empty view gives another empty view, which still remembers its format.
    const ImageReference empty = ImageReference(4, 4, 16, kTexFormatDXT1, pixels).ClipImage(0, 0, 2, 2);
    EXPECT_FALSE(empty.HasData());
    EXPECT_EQ(empty.GetFormat(), kTexFormatDXT1);
}

TEST_F(ImageTest, ClearAndFlipPassTheColourAsBytes)
{
    uint8_t pixels[8] = {};
    const ImageReference view(1, 2, 4, kTexFormatRGBA32, pixels);
    view.ClearImage(ColorRGBA32(1, 2, 3, 4), blit::kClearColor | blit::kClearAlpha);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[3], 4);
    // Marks the second row, since the clear gave both rows the same colour and a flip would not
    // show otherwise.
    pixels[4] = 99;
    view.FlipVertical();
    EXPECT_EQ(pixels[0], 99);
    EXPECT_EQ(pixels[4], 1);
}

TEST_F(ImageTest, MipChainOfA2DImage)
{
    // 4 x 1 RGBA32, then 2 x 1 and 1 x 1 written behind it.
    std::vector<uint8_t> data(4 * 4 + 2 * 4 + 4, 0xCD);
    // Each pixel has four equal bytes, so checking its first byte is enough.
    const uint8_t level0[16] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40};
    std::memcpy(data.data(), level0, 16);
    CreateMipMapChain(data.data(), 4, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(data[16], 50);    // mean of the first two pixels
    EXPECT_EQ(data[20], 120);   // mean of the last two
    // (50 + 120) / 2 = 85, read from the level before; the mean of the whole first row, 340 / 4,
    // is the same.
    EXPECT_EQ(data[24], 85);
}

TEST_F(ImageTest, AnImageWithAnEmptyExtentGetsNoMipChain)
{
    // 261 x 0 (stored data may say so) holds no pixels: nothing is written,
    // where its levels of at least one row would run past its data.
    for (const auto& [width, height, depth] : {std::tuple{261, 0, 1}, std::tuple{0, 8, 1}, std::tuple{4, 4, 0}})
    {
        // The fill value makes any write visible, as the whole buffer must compare equal
        // afterwards.
        std::vector<uint8_t> data(1024, 0xAB);
        CreateMipMapChain(data.data(), width, height, depth, kTexFormatRGB24);
        EXPECT_EQ(data, std::vector<uint8_t>(1024, 0xAB)) << width << " x " << height << " x " << depth;
    }
}

TEST_F(ImageTest, MipChainOfAVolumeAveragesSlicePairs)
{
    // 4 x 4 x 4 Alpha8: slice z holds the value 16 z everywhere.
    std::vector<uint8_t> data(64 + 8 + 1, 0xCD);
    // The four slices are filled with 1, 17, 33 and 49. The chain needs 64 bytes for this level, 8
    // for the next and 1 for the last.
    for (int z = 0; z < 4; ++z)
        std::memset(data.data() + 16 * z, 16 * z + 1, 16);
    CreateMipMapChain(data.data(), 4, 4, 4, kTexFormatAlpha8);
    // 2 x 2 x 2: (1 + 17) / 2 and (33 + 49) / 2; then 1 x 1 x 1: (9 + 41) / 2.
    for (int i = 0; i < 4; ++i)
    {
        // Bytes 64 to 67 are the first slice of the 2 x 2 x 2 level, and bytes 68 to 71 the
        // second.
        EXPECT_EQ(data[64 + i], 9);
        EXPECT_EQ(data[68 + i], 41);
    }
    EXPECT_EQ(data[72], 25);
}

TEST_F(ImageTest, VolumeMipsAveragePackedAndFloatPixelsPerChannel)
{
    // Two 1 x 1 slices. A byte average would mix the bits of neighbouring
    // channels of the 16-bit layouts and the bytes of floats.
    struct Case
    {
        int format;
        uint16_t a, b, mean;
    };
    // Means are rounded down per channel. For RGB565, red 31 and 0 give 15, green 0 and 63 give
    // 31, and blue 31 and 1 give 16, which packs to 0x7BF0. In the last row 1 and 0 give 0 in each
    // channel, where a byte average would leave 0x08.
    const Case cases[] = {
        {kTexFormatRGB565, 0xF81F, 0x07E1, 0x7BF0},      // r 31|0, g 0|63, b 31|1
        {kTexFormatARGB4444, 0x1F1F, 0x0000, 0x0707},    // bytes would give 0x0F0F
        {kTexFormatRGBA4444, 0x1010, 0x0000, 0x0000},
    };
    for (const Case& c : cases)
    {
        // The third element directly follows the two slices and receives the single 1 x 1 x 1
        // level.
        uint16_t data[3] = {c.a, c.b, 0};
        CreateMipMapChain(reinterpret_cast<uint8_t*>(data), 1, 1, 2, c.format);
        EXPECT_EQ(data[2], c.mean) << c.format;
    }
    float floats[3] = {1.0f, 3.0f, 0.0f};
    CreateMipMapChain(reinterpret_cast<uint8_t*>(floats), 1, 1, 2, kTexFormatRFloat);
    EXPECT_EQ(floats[2], 2.0f);
}

TEST_F(ImageTest, SetPixelFromColorQuantisesPerFormat)
{
    uint8_t pixel[16];
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 0.5f);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 2, kTexFormatRGB565, pixel), 0, 0, true, grey);
    // Channels round to nearest: 0.5 * 31 = 15.5 becomes 16 and 0.5 * 63 = 31.5 becomes 32, packed
    // as 0x8000 + 0x0400 + 0x0010.
    EXPECT_EQ(Load16(pixel), 0x8410);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 1, kTexFormatAlpha8, pixel), 0, 0, true, grey);
    EXPECT_EQ(pixel[0], 128);
    // Red and green lie outside 0 to 1 to tell the formats apart: integer formats clamp them to
    // full and zero, while half and float formats store them unchanged.
    const ColorRGBAf color(1.5f, -1.0f, 0.2f, 1.0f);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 4, kTexFormatARGB32, pixel), 0, 0, true, color);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 51);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 2, kTexFormatRGBA4444, pixel), 0, 0, true, color);
    // One hexadecimal digit per channel from red down to alpha: 15, 0, 0.2 * 15 = 3, and 15.
    EXPECT_EQ(Load16(pixel), 0xF03F);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 8, kTexFormatRGBAHalf, pixel), 0, 0, true, color);
    EXPECT_EQ(Load16(pixel), 0x3E00);
    EXPECT_EQ(Load16(pixel + 2), 0xBC00);
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 8, kTexFormatRGFloat, pixel), 0, 0, true, color);
    float rg[2];
    std::memcpy(rg, pixel, 8);
    EXPECT_EQ(rg[1], -1.0f);

    // BGRA32 cannot be written here, so the fill value must remain. The single message expected
    // below also shows that none of the earlier formats reported anything.
    std::memset(pixel, 0xAB, sizeof(pixel));
    ImageReference::SetPixelFromColor(ImageReference(1, 1, 4, kTexFormatBGRA32, pixel), 0, 0, true, color);
    EXPECT_EQ(pixel[0], 0xAB);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"});
}

TEST_F(ImageTest, SetPixelFromColorClampsOrWraps)
{
    const struct
    {
        int x, y;
        bool clamp;
        int written;
    } cases[] = {
        {-1, 0, true, 0}, {5, 0, true, 3}, {-1, 0, false, 3}, {-4, 0, false, 0},
        {-5, 1, false, 7}, {9, 1, false, 5}, {2, -1, false, 6}, {3, 7, true, 7},
    };
    // The expected index is row * 4 + column. With wrapping, x = -5 becomes 3, so in row 1 the
    // index is 4 + 3 = 7; with clamping, x = 5 becomes 3 and y = 7 becomes 1.
    for (const auto& c : cases)
    {
        uint8_t pixels[8] = {};
        ImageReference::SetPixelFromColor(ImageReference(4, 2, 4, kTexFormatAlpha8, pixels), c.x, c.y, c.clamp,
                                          ColorRGBAf(0, 0, 0, 1));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pixels[i], i == c.written ? 255 : 0) << c.x << "," << c.y << " " << c.clamp;
    }
}

TEST_F(ImageTest, FloatToHalfArrayTruncates)
{
    math::HalfConversionTables tables{};
    // 65520 lies halfway between 65504, the largest finite half, and 65536. Rounding to nearest
    // would give infinity, but truncation gives 0x7BFF. The last value is below the smallest half
    // above zero and becomes 0.
    const float floats[] = {1.0f, -2.0f, 65520.0f, 1e-8f};
    uint16_t halves[4];
    ConvertFloatToHalfArray(tables, 4, floats, halves);
    // The tables were passed in empty, so the conversion has to build them before use.
    EXPECT_TRUE(tables.built);
    EXPECT_EQ(halves[0], 0x3C00);
    EXPECT_EQ(halves[1], 0xC000);
    EXPECT_EQ(halves[2], 0x7BFF);
    EXPECT_EQ(halves[3], 0);
}

TEST_F(ImageTest, GetImagePixels32ReportsTheLastFailingTest)
{
    uint8_t data[64] = {};
    ColorRGBA32 out[4];
    // Several cases break more than one rule, and the one message names the rule tested last. With
    // x = -1 and y = -2 it is about y; with x = 3, y = -1 and width 2 it is about the right edge.
    // The tests thus run in the order x, y, right edge, bottom edge.
    const struct
    {
        int x, y, w, h;
        const char* message;
    } cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {-1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {3, -1, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {0, 3, 1, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const auto& c : cases)
    {
        m_Log.reports.clear();
        EXPECT_FALSE(GetImagePixels32(data, sizeof(data), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(ImageTest, GetImagePixels32ReadsEachFormat)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> pixel;
        ColorRGBA32 color;
        ColorRGBA32 zero;   // what all-zero bytes read as
    };
    // Formats without an alpha channel read as opaque even from zero bytes, while those with one
    // read as fully transparent.
    const ColorRGBA32 black(0, 0, 0, 255);
    const ColorRGBA32 clear(0, 0, 0, 0);
    const uint16_t halves[4] = {0x3C00, 0x3800, 0x0000, 0x7C00};   // 1, 0.5, 0, infinity
    const float floats[4] = {0.25f, -1.0f, 2.0f, 1.0f};
    // The RGB565 bytes form 0x841F, which is red 16, green 32 and blue 31. Widening repeats the
    // top bits at the bottom: 16 gives 128 + 4 = 132, and 32 gives 128 + 2 = 130. Half and float
    // values are clamped to 0 to 1 and rounded, so 0.25 * 255 = 63.75 reads as 64 and infinity as
    // 255.
    const Case cases[] = {
        {kTexFormatAlpha8, {7}, ColorRGBA32(255, 255, 255, 7), ColorRGBA32(255, 255, 255, 0)},
        {kTexFormatRGB24, {1, 2, 3}, ColorRGBA32(1, 2, 3, 255), black},
        {kTexFormatRGBA32, {1, 2, 3, 4}, ColorRGBA32(1, 2, 3, 4), clear},
        {kTexFormatARGB32, {4, 1, 2, 3}, ColorRGBA32(1, 2, 3, 4), clear},
        {kTexFormatBGRA32, {3, 2, 1, 4}, ColorRGBA32(1, 2, 3, 4), clear},
        {kTexFormatRGB565, {0x1F, 0x84}, ColorRGBA32(132, 130, 255, 255), black},
        {kTexFormatRGBAHalf, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(halves),
                                                  reinterpret_cast<const uint8_t*>(halves) + 8),
         ColorRGBA32(255, 128, 0, 255), clear},
        {kTexFormatRGBAFloat, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(floats),
                                                   reinterpret_cast<const uint8_t*>(floats) + 16),
         ColorRGBA32(64, 0, 255, 255), clear},
    };
    for (const Case& c : cases)
    {
        // A 2 x 2 image whose pixel (1, 1) is the case's pixel.
        const size_t bpp = c.pixel.size();
        std::vector<uint8_t> image(4 * bpp, 0);
        std::memcpy(image.data() + 3 * bpp, c.pixel.data(), bpp);
        ColorRGBA32 out[2] = {};
        // Reads the whole second row, so the pixel under test arrives in out[1].
        ASSERT_TRUE(GetImagePixels32(image.data(), image.size(), 2, 2, c.format, 0, 1, 2, 1, out)) << c.format;
        EXPECT_EQ(out[1], c.color) << c.format;
        // Bytes past the data read as zero.
        ASSERT_TRUE(GetImagePixels32(image.data(), 3 * bpp, 2, 2, c.format, 1, 1, 1, 1, out));
        // The second call declared only three pixels of data, so pixel (1, 1) lies just past the
        // end. The read still succeeds, with zero bytes in place of the pixel.
        EXPECT_EQ(out[0], c.zero) << c.format;
    }
}

TEST_F(ImageTest, GetImagePixels32RefusesFormatsItCannotRead)
{
    uint8_t data[256] = {};
    ColorRGBA32 out[4];
    // A known pattern in the output shows at the end that no refused read wrote to it.
    std::memset(out, 0x5A, sizeof(out));
    for (int format : {kTexFormatARGB4444, kTexFormatRHalf, kTexFormatDXT1, kTexFormatETC_RGB4, kTexFormatATC_RGBA8,
                       kTexFormatEAC_R, kTexFormatEAC_RG_SIGNED, kTexFormatASTC_RGBA_4x4})
    {
        m_Log.reports.clear();
        EXPECT_FALSE(GetImagePixels32(data, sizeof(data), 8, 8, format, 0, 0, 2, 2, out)) << format;
        EXPECT_EQ(Messages(), std::vector<std::string>{"Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, "
                                                        "RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
                                                        "compressed formats."});
    }
    for (const ColorRGBA32& c : out)
        EXPECT_EQ(c, ColorRGBA32(0x5A, 0x5A, 0x5A, 0x5A));
}

TEST_F(ImageTest, BlockReadDecodesOnlyTheBlocksOfTheRectangle)
{
    // A 16 x 16 ETC2_RGBA8 image of random blocks.
    std::vector<uint8_t> data(16 * 16);
    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t& b : data)
        b = uint8_t(random());
    std::vector<ColorRGBA32> whole(16 * 16);
    // A full decode of the image serves as the reference for the partial reads below.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 16, 16, data.data(), data.size(), 16, 16,
                                              reinterpret_cast<uint8_t*>(whole.data())));

    DecompressedBlockRect rect;
    // The rectangle covers columns 5 and 6 and rows 6 and 7, which lie inside the single 4 x 4
    // block starting at (4, 4). The result is widened to that block.
    ASSERT_TRUE(DecompressImageBlockRect(data.data(), data.size(), 16, 16, kTexFormatETC2_RGBA8, 5, 6, 2, 2, rect));
    EXPECT_EQ(rect.x, 4);
    EXPECT_EQ(rect.y, 4);
    EXPECT_EQ(rect.width, 4);
    EXPECT_EQ(rect.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(rect.pixels[y * 4 + x], whole[(4 + y) * 16 + 4 + x]) << x << "," << y;

    ColorRGBA32 out[4];
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 16, 16, kTexFormatETC2_RGBA8, 5, 6, 2, 2, out));
    EXPECT_EQ(out[0], whole[6 * 16 + 5]);
    EXPECT_EQ(out[1], whole[6 * 16 + 6]);
    EXPECT_EQ(out[2], whole[7 * 16 + 5]);
    EXPECT_EQ(out[3], whole[7 * 16 + 6]);

    // Whole blocks also for a width that is not a multiple of 4 and for the
    // first block column: a 6 x 6 image is a 2 x 2 grid of blocks.
    std::vector<ColorRGBA32> six(8 * 8);
    // The four 8-byte blocks take the first 32 bytes of data. The reference is decoded into 8 x 8
    // pixels so that whole blocks fit, which is why its rows are 8 apart and not 6.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, data.data(), 32, 8, 8,
                                              reinterpret_cast<uint8_t*>(six.data())));
    for (int y = 0; y < 6; ++y)
    {
        ColorRGBA32 row[6];
        ASSERT_TRUE(GetImagePixels32(data.data(), 32, 6, 6, kTexFormatETC2_RGB, 0, y, 6, 1, row));
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(row[x], six[y * 8 + x]) << x << "," << y;
    }
}

TEST_F(ImageTest, BlockReadOfPVRTCDecodesTheWholeImage)
{
    // 8 x 8 pixels at 4 bits each are 32 bytes.
    std::vector<uint8_t> data(8 * 8 * 4 / 8);
    std::mt19937 random(3);
    for (uint8_t& b : data)
        b = uint8_t(random());
    std::vector<ColorRGBA32> whole(64);
    // PVRTC blends the colours of neighbouring blocks, so a block cannot be decoded from its own
    // bytes alone. The pixels read must match a decode of the entire image.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, data.data(), data.size(), 8, 8,
                                              reinterpret_cast<uint8_t*>(whole.data())));
    ColorRGBA32 out[6];
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 8, 8, kTexFormatPVRTC_RGBA4, 5, 1, 3, 2, out));
    // The output is packed in rows of 3. For example, i = 4 is row 1 + 1 = 2 and column 5 + 1 = 6,
    // pixel 22 of the reference.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], whole[(1 + i / 3) * 8 + 5 + i % 3]);
}
} // namespace
