/*
 * Pins the arithmetic and lookup tables for texture formats: image and mip chain sizes, level
 * counts, and the yes-or-no questions asked about a format number. Expected values are written out
 * as literals or sums of levels, so a changed table entry or rounding rule shows up here. No pixel
 * data is involved.
 */
#include "render/textures/TextureFormat.h"
#include <gtest/gtest.h>

namespace
{
struct SizeCase
{
    int width;
    int height;
    int format;
    int64_t bytes;
};

TEST(TextureFormat, ImageSizesFollowEachFormatFamily)
{
    // Block formats round up to whole blocks: 5 x 5 DXT5 takes 2 x 2 blocks of 16 bytes, 64 in
    // all, and 13 x 13 in 6 x 6 ASTC takes 3 x 3, 144. PVRTC never goes below 32 bytes, and ETC2
    // and EAC count bits per pixel instead.
    const SizeCase cases[] = {
        {1, 1, kTexFormatPVRTC_RGB2, 32},  {1, 1, kTexFormatPVRTC_RGB4, 32},   {1, 1, kTexFormatDXT1, 8},
        {1, 1, kTexFormatETC_RGB4, 8},     {1, 1, kTexFormatASTC_RGBA_12x12, 16},
        {6, 6, kTexFormatETC2_RGB, 18},    // 4 bits per pixel, not four whole blocks
        {5, 5, kTexFormatDXT5, 64},        {6, 6, kTexFormatEAC_RG, 36},       {13, 13, kTexFormatASTC_RGB_6x6, 144},
        {3, 2, kTexFormatRG16, 12},        {3, 3, kTexFormatRGB24, 27},        {2, 2, kTexFormatRGBAFloat, 64},
        {4, 4, kTexFormatNoLayout22, 0},   {2, 1, kTexFormatABGR32, 8},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes) << c.format << " " << c.width;
}

TEST(TextureFormat, MipChainsSumTheirLevels)
{
    // A side that reaches 1 stays there while the other keeps halving: 4 x 1, 2 x 1, 1 x 1 at 4
    // bytes per pixel.
    EXPECT_EQ(CalculateImageMipMapSize(4, 1, kTexFormatRGBA32, 3), 16 + 8 + 4);
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 0), 0);
    EXPECT_EQ(CalculateImageMipMapSize(0, 4, kTexFormatRGBA32, 3), 0);
    EXPECT_EQ(CalculateImageSizeWithMipMaps(8, 2, kTexFormatAlpha8), 16 + 4 + 2 + 1);
    // Every DXT1 level is at least one block.
    EXPECT_EQ(CalculateImageSizeWithMipMaps(8, 8, kTexFormatDXT1), 32 + 8 + 8 + 8);

    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(1024, 1, 1), 11);
    // The largest side decides, halving with the remainder dropped: 5, 2, 1 makes three levels.
    EXPECT_EQ(CalculateMipMapCount3D(3, 5, 1), 3);
    EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(2, 2, 600), 10);

    EXPECT_EQ(CalculateMipLevelForSize(100, 60, 100, 60), 0);
    EXPECT_EQ(CalculateMipLevelForSize(100, 60, 50, 30), 1);
    // The ratio 100 / 13 is about 7.7, just short of 8, yet the answer is level 3, so the level
    // isn't simply rounded down.
    EXPECT_EQ(CalculateMipLevelForSize(100, 60, 13, 8), 3);
    // A request larger than the image stays at level 0 and doesn't go negative.
    EXPECT_EQ(CalculateMipLevelForSize(100, 60, 400, 240), 0);
}

TEST(TextureFormat, SizesThatDoNotFit32BitsAreExact)
{
    // A 16384 x 16384 RGBAFloat image is 4 GiB: a 32-bit size would read 0.
    const int64_t size = CalculateImageSize(16384, 16384, kTexFormatRGBAFloat);
    EXPECT_EQ(size, int64_t(1) << 32);
    EXPECT_FALSE(ImageSizeFitsInt32(size));
    // The full chain is 5726623056 bytes. Cut to 32 bits it would read 1431655760, a believable
    // positive size, so the check needs the 64-bit value.
    EXPECT_FALSE(ImageSizeFitsInt32(CalculateImageSizeWithMipMaps(16384, 16384, kTexFormatRGBAFloat)));
    EXPECT_TRUE(ImageSizeFitsInt32(CalculateImageSizeWithMipMaps(4096, 4096, kTexFormatRGBAFloat)));
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(1 << 30, kTexFormatRGBAFloat), int64_t(1) << 34);
}

TEST(TextureFormat, PredicatesAndTables)
{
    // Besides 0 and numbers past the end, the range has gaps, such as 23 and 37, so a plain range
    // check wouldn't do.
    for (int f : {0, 23, 24, 29, 37, 40, 60, 1000})
        EXPECT_FALSE(IsValidTextureFormat(f)) << f;
    for (int f : {1, 21, 22, 30, 36, 41, 59})
        EXPECT_TRUE(IsValidTextureFormat(f)) << f;

    int alphaCount = 0;
    for (int f = 0; f < 60; ++f)
        alphaCount += HasAlphaTextureFormat(f) ? 1 : 0;
    // The total catches an entry changed by mistake, but not two that cancel out, hence the single
    // formats checked below.
    EXPECT_EQ(alphaCount, 23);
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatETC2_RGBA1));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatRGBAHalf + 1));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatABGR32));

    EXPECT_TRUE(IsFloatTextureFormat(kTexFormatARGBFloat));
    EXPECT_TRUE(IsFloatTextureFormat(kTexFormatRGBAFloat));
    EXPECT_FALSE(IsFloatTextureFormat(kTexFormatRGBAHalf));

    EXPECT_TRUE(IsCompressedTextureFormat(kTexFormatDXT1));
    EXPECT_FALSE(IsCompressedTextureFormat(kTexFormatRG16));
    // The byte table answers 12 for 23 although that number isn't a valid format, so a nonzero
    // size doesn't prove validity.
    EXPECT_EQ(GetBytesFromTextureFormat(23), 12);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatABGR32), 4);
    EXPECT_EQ(GetUncompressedBytesPerPixel(kTexFormatETC2_RGB), 0);
    EXPECT_EQ(GetUncompressedBytesPerPixel(kTexFormatRGBAHalf), 8);

    EXPECT_EQ(GetTextureBlockSize(kTexFormatETC2_RGBA8), 4);
    // PVRTC and ASTC answer 1 here, so this value can't serve as their block width.
    EXPECT_EQ(GetTextureBlockSize(kTexFormatPVRTC_RGB2), 1);
    EXPECT_EQ(GetTextureBlockSize(kTexFormatASTC_RGB_8x8), 1);
    // The PVRTC minimum is two blocks across: 2 x 8 pixels at 2 bits per pixel, 2 x 4 at 4 bits.
    EXPECT_EQ(GetMinimumTextureSizeForFormat(kTexFormatPVRTC_RGBA2), 16);
    EXPECT_EQ(GetMinimumTextureSizeForFormat(kTexFormatPVRTC_RGB4), 8);
    EXPECT_EQ(GetMinimumTextureSizeForFormat(kTexFormatDXT3), 4);
    EXPECT_EQ(GetMinimumTextureSizeForFormat(kTexFormatRGBA32), 1);

    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_FALSE(IsDepthRenderTextureFormat(2));
    EXPECT_TRUE(IsUnfilterableRenderTextureFormat(15));
    EXPECT_FALSE(IsUnfilterableRenderTextureFormat(4));
}
} // namespace
