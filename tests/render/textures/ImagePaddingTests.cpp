#include "render/textures/ImagePadding.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A 4 x 4 Alpha8 image whose valid 3 x 2 corner holds 1..6 and the rest 0:
// valid rows get their last pixel repeated, the rows below become copies of
// the last valid row so extended.
TEST(ImagePadding, PadImageEdgesRepeatsTheLastValidPixelAndRow)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const ImageReference image(4, 4, 4, kTexFormatAlpha8, pixels.data());
    PadImageEdges(image, 3, 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 4, 5, 6, 6}));

    // Wider pixels are repeated whole.
    std::vector<uint8_t> rgb = {1, 2, 3, 9, 9, 9, 0, 0, 0, 0, 0, 0};
    PadImageEdges(ImageReference(2, 2, 6, kTexFormatRGB24, rgb.data()), 1, 1);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

// An empty valid area has no last pixel or row: the image stays as it is.
TEST(ImagePadding, PadImageEdgesWithAnEmptyValidAreaDoesNothing)
{
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 2}, {3, 0}, {0, 0}, {-1, 2}})
    {
        std::vector<uint8_t> pixels(16, 0xAB);
        PadImageEdges(ImageReference(4, 4, 4, kTexFormatAlpha8, pixels.data()), w, h);
        EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0xAB)) << w << " x " << h;
    }
}

// Blocks of 8 bytes (DXT1) numbered by their source index.
std::vector<uint8_t> NumberedBlocks(int blocks, int bytesPerBlock)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < blocks; ++i)
        data.insert(data.end(), size_t(bytesPerBlock), uint8_t(i + 1));
    return data;
}

// Block ids of a destination, one per block (0 for zeroed, 0xEE untouched).
std::vector<int> BlockIds(const std::vector<uint8_t>& data, int bytesPerBlock)
{
    std::vector<int> ids;
    for (size_t i = 0; i < data.size(); i += size_t(bytesPerBlock))
        ids.push_back(data[i]);
    return ids;
}

TEST(ImagePadding, PadCompressedImageCopiesBlockRowsAndZeroFills)
{
    const std::vector<uint8_t> source = NumberedBlocks(4, 8); // 6 x 6 DXT1: 2 x 2 blocks
    std::vector<uint8_t> same(32, 0xEE);
    PadCompressedImage(kTexFormatDXT1, source.data(), 6, 6, same.data(), 8, 8, true);
    EXPECT_EQ(BlockIds(same, 8), (std::vector<int>{1, 2, 3, 4})) << "2 rows of 2 blocks, nothing else to fill";

    std::vector<uint8_t> larger(16 * 8, 0xEE);
    PadCompressedImage(kTexFormatDXT1, source.data(), 6, 6, larger.data(), 16, 16, true);
    EXPECT_EQ(BlockIds(larger, 8), (std::vector<int>{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::count(larger.begin(), larger.end(), 0), 12 * 8);

    std::vector<uint8_t> kept(16 * 8, 0xEE);
    PadCompressedImage(kTexFormatDXT1, source.data(), 6, 6, kept.data(), 16, 16, false);
    EXPECT_EQ(BlockIds(kept, 8), (std::vector<int>{1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                   0xEE, 0xEE, 0xEE}));

    // 16-byte blocks for the other formats.
    const std::vector<uint8_t> dxt5 = NumberedBlocks(1, 16);
    std::vector<uint8_t> wide(2 * 16, 0xEE);
    PadCompressedImage(kTexFormatDXT5, dxt5.data(), 4, 4, wide.data(), 8, 4, true);
    EXPECT_EQ(BlockIds(wide, 16), (std::vector<int>{1, 0}));
}

// A destination smaller than its source takes only what fits; source bytes
// the format's image size does not hold (a 6 x 6 ETC image is 18 bytes) are
// read as zero rather than past the source.
TEST(ImagePadding, PadCompressedImageStaysInsideBothImages)
{
    const std::vector<uint8_t> source = NumberedBlocks(16, 8); // 16 x 16 DXT1: 4 x 4 blocks
    std::vector<uint8_t> small(4 * 8 + 8, 0xEE);              // 8 x 8 and one guard block
    PadCompressedImage(kTexFormatDXT1, source.data(), 16, 16, small.data(), 8, 8, true);
    EXPECT_EQ(BlockIds(small, 8), (std::vector<int>{1, 2, 5, 6, 0xEE}));

    std::vector<uint8_t> etc(18, 0x11);
    std::vector<uint8_t> padded(8 * 8 / 2, 0xEE);
    PadCompressedImage(kTexFormatETC_RGB4, etc.data(), 6, 6, padded.data(), 8, 8, true);
    std::vector<uint8_t> expected(32, 0);
    std::fill(expected.begin(), expected.begin() + 18, 0x11);
    EXPECT_EQ(padded, expected);
}
} // namespace
