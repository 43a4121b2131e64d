#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include <gtest/gtest.h>
#include <array>
#include <random>
#include <vector>

namespace
{
using RGBA = std::array<int, 4>;

// --- PVRTC blocks built by hand ---

// A colour as stored: opaque (R5 G5 B5, colour A's blue has 4 bits) or
// translucent (A3 R4 G4 B4, colour A's blue has 3 bits).
struct StoredColor
{
    bool opaque;
    uint32_t a, r, g, b;
};

uint32_t ColorAWord(const StoredColor& c)
{
    return c.opaque ? 0x8000u | c.r << 10 | c.g << 5 | c.b << 1 : c.a << 12 | c.r << 8 | c.g << 4 | c.b << 1;
}

uint32_t ColorBWord(const StoredColor& c)
{
    return c.opaque ? 0x80000000u | c.r << 26 | c.g << 21 | c.b << 16 : c.a << 28 | c.r << 24 | c.g << 20 | c.b << 16;
}

void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t color)
{
    if (data.size() < (index + 1) * 8)
        data.resize((index + 1) * 8);
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = uint8_t(modulation >> (8 * i));
        data[index * 8 + 4 + i] = uint8_t(color >> (8 * i));
    }
}

// count identical blocks.
std::vector<uint8_t> SameBlocks(size_t count, uint32_t modulation, uint32_t color)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < count; ++i)
        PutBlock(data, i, modulation, color);
    return data;
}

std::vector<RGBA> Decode(int format, int width, int height, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), data.size(), width, height, out.data()));
    std::vector<RGBA> pixels;
    for (size_t i = 0; i < out.size(); i += 4)
        pixels.push_back({out[i], out[i + 1], out[i + 2], out[i + 3]});
    return pixels;
}

RGBA Mix(const RGBA& a, const RGBA& b, int m)
{
    RGBA r;
    for (int c = 0; c < 4; ++c)
        r[c] = (a[c] * (8 - m) + b[c] * m) / 8;
    return r;
}

struct BitRate
{
    int format;
    int blockWidth;
};
const BitRate kBitRates[] = {{kTexFormatPVRTC_RGBA4, 4}, {kTexFormatPVRTC_RGBA2, 8}};

TEST(PVRTCDecode, FlatBlocksGiveTheirColourEverywhere)
{
    // Colours A and B equal after widening, with their expected 8-bit values.
    const struct
    {
        StoredColor a, b;
        RGBA expected;
    } cases[] = {
        {{true, 0, 31, 16, 5}, {true, 0, 31, 16, 10}, {255, 132, 82, 255}},
        {{true, 0, 0, 1, 0}, {true, 0, 0, 1, 0}, {0, 8, 0, 255}},
        {{false, 5, 9, 3, 6}, {false, 5, 9, 3, 13}, {156, 49, 222, 170}},
        {{false, 7, 15, 15, 7}, {false, 7, 15, 15, 15}, {255, 255, 255, 238}},
        {{false, 0, 0, 0, 0}, {false, 0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    std::mt19937 random(5);
    for (const BitRate& rate : kBitRates)
        for (const auto& c : cases)
        {
            // 16 x 16 pixels: a 4 x 4 or 2 x 4 grid; any modulation.
            std::vector<uint8_t> data;
            const int blocks = (16 / rate.blockWidth) * 4;
            for (int i = 0; i < blocks; ++i)
                PutBlock(data, size_t(i), uint32_t(random()), ColorAWord(c.a) | ColorBWord(c.b));
            for (const RGBA& pixel : Decode(rate.format, 16, 16, data))
                ASSERT_EQ(pixel, c.expected) << rate.format;
        }
}

TEST(PVRTCDecode, ModulationBlendsTheTwoColours)
{
    const StoredColor a{true, 0, 31, 0, 0};
    const StoredColor b{true, 0, 0, 8, 31};
    const RGBA colorA{255, 0, 0, 255};
    const RGBA colorB{0, 66, 255, 255};
    const uint32_t color = ColorAWord(a) | ColorBWord(b);
    const struct
    {
        int format;
        uint32_t modulation;
        uint32_t modeBit;
        RGBA expected;
    } cases[] = {
        {kTexFormatPVRTC_RGB4, 0x00000000, 0, colorA},
        {kTexFormatPVRTC_RGB4, 0xFFFFFFFF, 0, colorB},
        {kTexFormatPVRTC_RGB4, 0x55555555, 0, Mix(colorA, colorB, 3)},
        {kTexFormatPVRTC_RGB4, 0xAAAAAAAA, 0, Mix(colorA, colorB, 5)},
        // Punch-through: 1 and 2 are halfway, 2 also transparent.
        {kTexFormatPVRTC_RGB4, 0x55555555, 1, Mix(colorA, colorB, 4)},
        {kTexFormatPVRTC_RGB4, 0xAAAAAAAA, 1, {127, 33, 127, 0}},
        {kTexFormatPVRTC_RGB4, 0xFFFFFFFF, 1, colorB},
        // 2 bpp, one bit per pixel.
        {kTexFormatPVRTC_RGB2, 0x00000000, 0, colorA},
        {kTexFormatPVRTC_RGB2, 0xFFFFFFFF, 0, colorB},
    };
    for (const auto& c : cases)
        for (const RGBA& pixel : Decode(c.format, 16, 16, SameBlocks(16, c.modulation, color | c.modeBit)))
            ASSERT_EQ(pixel, c.expected) << c.format << " " << std::hex << c.modulation << " " << c.modeBit;
}

TEST(PVRTCDecode, TwoBitInterpolatedModesAverageTheirNeighbours)
{
    // Stored values (pixels with x + y even): 3 at x = 2 and 6 of rows 0 and
    // 2, else 0. Pixel (1, 0) is not stored: left 0, right 8, up (row 3 of
    // the block above) 0, down 0.
    uint32_t modulation = 0;
    int stored = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (((x ^ y) & 1) == 0)
            {
                if (y % 2 == 0 && x % 4 == 2)
                    modulation |= 3u << (2 * stored);
                ++stored;
            }
    const StoredColor a{true, 0, 31, 31, 31};
    const StoredColor b{true, 0, 0, 0, 0};
    const uint32_t color = ColorAWord(a) | ColorBWord(b) | 1u;
    const RGBA white{255, 255, 255, 255};
    const RGBA black{0, 0, 0, 255};
    const struct
    {
        uint32_t flags;   // bit 0: left and right or up and down only; bit 20: up and down
        int m;            // the blend at pixel (1, 0)
    } cases[] = {{0, 2}, {1, 4}, {1 | 1u << 20, 0}};
    for (const auto& c : cases)
    {
        const std::vector<RGBA> pixels = Decode(kTexFormatPVRTC_RGB2, 16, 16, SameBlocks(8, modulation | c.flags, color));
        EXPECT_EQ(pixels[1], Mix(white, black, c.m)) << c.flags;
        // Stored pixels keep their values, also where the flags sit.
        EXPECT_EQ(pixels[0], white);
        EXPECT_EQ(pixels[2], black);
        EXPECT_EQ(pixels[2 * 16 + 4], white);
        EXPECT_EQ(pixels[2 * 16 + 6], black);
    }
}

TEST(PVRTCDecode, BlocksAreInMortonOrderAtTheirCentres)
{
    const struct
    {
        int columns, rows;
        // Block index of (x, y): row bits at the even positions, column bits
        // at the odd ones, the longer side's high bit on top.
        int (*index)(int x, int y);
    } grids[] = {
        {8, 4, [](int x, int y) { return (y & 1) | (x & 1) << 1 | (y & 2) << 1 | (x & 2) << 2 | (x & 4) << 2; }},
        {4, 8, [](int x, int y) { return (y & 1) | (x & 1) << 1 | (y & 2) << 1 | (x & 2) << 2 | (y & 4) << 2; }},
    };
    for (const BitRate& rate : kBitRates)
        for (const auto& grid : grids)
        {
            const int width = grid.columns * rate.blockWidth;
            const int height = grid.rows * 4;
            std::vector<uint8_t> data(size_t(grid.columns) * grid.rows * 8);
            for (int y = 0; y < grid.rows; ++y)
                for (int x = 0; x < grid.columns; ++x)
                {
                    const uint32_t i = uint32_t(y * grid.columns + x);
                    const StoredColor c{true, 0, i, 31 - i, 0};
                    PutBlock(data, size_t(grid.index(x, y)), 0, ColorAWord(c) | ColorBWord(c));
                }
            const std::vector<RGBA> pixels = Decode(rate.format, width, height, data);
            for (int y = 0; y < grid.rows; ++y)
                for (int x = 0; x < grid.columns; ++x)
                {
                    const int i = y * grid.columns + x;
                    const RGBA expected{i << 3 | i >> 2, (31 - i) << 3 | (31 - i) >> 2, 0, 255};
                    const int px = x * rate.blockWidth + rate.blockWidth / 2;
                    const int py = y * 4 + 2;
                    EXPECT_EQ(pixels[size_t(py) * width + px], expected)
                        << rate.format << " grid " << grid.columns << "x" << grid.rows << " block " << x << "," << y;
                }
        }
}

TEST(PVRTCDecode, TinyLevelsReadTwoByTwoBlocks)
{
    // A 4 x 4 level at 4 bpp reads blocks 0-3 (32 bytes); the bytes after
    // them belong to something else and must not show.
    const StoredColor black{true, 0, 0, 0, 0};
    const StoredColor white{true, 0, 31, 31, 31};
    std::vector<uint8_t> data = SameBlocks(4, 0, ColorAWord(black) | ColorBWord(black));
    for (size_t i = 4; i < 8; ++i)
        PutBlock(data, i, 0, ColorAWord(white) | ColorBWord(white));
    std::vector<uint8_t> out(8 * 8 * 4, 0xEE);
    // Only the 16 pixels of the level are written, rows 4 pixels apart.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 4, 4, data.data(), data.size(), 4, 4, out.data()));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 64 ? (i % 4 == 3 ? 255 : 0) : 0xEE) << i;
}

TEST(PVRTCDecode, OutputIsClippedToTheDestination)
{
    std::vector<uint8_t> data(16 * 8 * 4 / 8);
    std::mt19937 random(9);
    for (uint8_t& b : data)
        b = uint8_t(random());
    const std::vector<RGBA> whole = Decode(kTexFormatPVRTC_RGB4, 16, 8, data);
    std::vector<uint8_t> out(5 * 3 * 4 + 8, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 16, 8, data.data(), data.size(), 5, 3, out.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(out[size_t(y * 5 + x) * 4 + c], whole[size_t(y) * 16 + x][c]);
    for (size_t i = 60; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE);
}

TEST(PVRTCDecode, FormatsWithAndWithoutAlphaDecodeAlike)
{
    std::vector<uint8_t> data(32 * 32 / 2);
    std::mt19937 random(11);
    for (uint8_t& b : data)
        b = uint8_t(random());
    EXPECT_EQ(Decode(kTexFormatPVRTC_RGB2, 32, 32, data), Decode(kTexFormatPVRTC_RGBA2, 32, 32, data));
    EXPECT_EQ(Decode(kTexFormatPVRTC_RGB4, 32, 32, data), Decode(kTexFormatPVRTC_RGBA4, 32, 32, data));
}

// --- ETC2 ---

std::vector<uint8_t> BigEndian(std::initializer_list<uint64_t> halves)
{
    std::vector<uint8_t> bytes;
    for (uint64_t h : halves)
        for (int i = 7; i >= 0; --i)
            bytes.push_back(uint8_t(h >> (8 * i)));
    return bytes;
}

TEST(ETC2Decode, HandBuiltBlocks)
{
    // Individual mode: left half base (0x88, 0x44, 0x22) with table 0, right
    // half base (0x11, 0x11, 0x11) with table 7; every pixel index 0 (+small).
    const uint64_t individual = uint64_t(0x8u << 28 | 0x1u << 24 | 0x4u << 20 | 0x1u << 16 | 0x2u << 12 | 0x1u << 8 |
                                         0u << 5 | 7u << 2) << 32;
    // Differential mode, punch-through, opaque bit clear: base (16, 8, 4) in
    // 5 bits; pixel (0, 0) has index 2 (transparent), the rest index 0 (no
    // modifier).
    const uint64_t punch = uint64_t(16u << 27 | 8u << 19 | 4u << 11) << 32 | 1u << 16;
    // EAC alpha: base 100, multiplier 2, table 0; pixel (0, 0) index 7 (+14),
    // the rest index 0 (-3).
    const uint64_t alpha = uint64_t(100) << 56 | uint64_t(2) << 52 | uint64_t(7) << 45;
    const struct
    {
        int format;
        std::vector<uint8_t> data;
        RGBA first, left, right;   // pixels (0, 0), (1, 1), (3, 3)
    } cases[] = {
        {kTexFormatETC2_RGB, BigEndian({individual}), {0x8A, 0x46, 0x24, 255}, {0x8A, 0x46, 0x24, 255}, {0x40, 0x40, 0x40, 255}},
        {kTexFormatETC2_RGBA1, BigEndian({punch}), {0, 0, 0, 0}, {132, 66, 33, 255}, {132, 66, 33, 255}},
        {kTexFormatETC2_RGBA8, BigEndian({alpha, individual}), {0x8A, 0x46, 0x24, 128}, {0x8A, 0x46, 0x24, 94}, {0x40, 0x40, 0x40, 94}},
    };
    for (const auto& c : cases)
    {
        const std::vector<RGBA> pixels = Decode(c.format, 4, 4, c.data);
        EXPECT_EQ(pixels[0], c.first) << c.format;
        EXPECT_EQ(pixels[5], c.left) << c.format;
        EXPECT_EQ(pixels[15], c.right) << c.format;
    }
}

TEST(ETC2Decode, SixBySixImageWritesItsPixelsOnly)
{
    // Stored in 18 bytes, decoded from four blocks; the missing bytes read as 0.
    std::vector<uint8_t> data(18);
    std::mt19937 random(13);
    for (uint8_t& b : data)
        b = uint8_t(random());
    std::vector<uint8_t> padded = data;
    padded.resize(32, 0);
    std::vector<uint8_t> full(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, padded.data(), padded.size(), 8, 8, full.data()));

    std::vector<uint8_t> out(6 * 6 * 4 + 16, 0x00);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, data.data(), data.size(), 6, 6, out.data()));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out[size_t(y * 6 + x) * 4 + c], full[size_t(y * 8 + x) * 4 + c]) << x << "," << y;
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0);
}

TEST(SoftwareDecode, OtherFormatsAreRefusedUntouched)
{
    std::vector<uint8_t> data(64, 0x42);
    for (int format : {int(kTexFormatETC_RGB4), int(kTexFormatDXT1), int(kTexFormatDXT5), int(kTexFormatATC_RGB4), int(kTexFormatEAC_R),
                       int(kTexFormatEAC_RG_SIGNED), int(kTexFormatASTC_RGB_4x4), int(kTexFormatRGBA32), 0, -1})
    {
        std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, data.data(), data.size(), 4, 4, out.data())) << format;
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, 3, data.data(), data.size(), 4, 4, out.data()));
        EXPECT_EQ(out, std::vector<uint8_t>(4 * 4 * 4, 0xEE)) << format;
    }
    // The ETC1 block decodes as ETC2 RGB only under format 45.
    std::vector<uint8_t> out(4 * 4 * 4);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, 0, data.data(), 8, 4, 4, out.data()));
}
} // namespace
