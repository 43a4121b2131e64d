// ETC2 RGB8, ETC2 RGB8 with punch-through alpha and ETC2 RGBA8 with EAC
// alpha. Each 64-bit half-block is a big-endian number; bit 63 is the top bit
// of its first byte. Pixel p of a block is x * 4 + y (the pixel indices run
// down the columns).
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include <algorithm>

namespace texturedecode
{
namespace
{
// Intensity modifiers of the individual and differential modes: the small
// and large value of each of the eight tables.
const int kIntensityModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                                       {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Distances of the T and H modes.
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// Modifiers of the EAC alpha block, by table and 3-bit index.
const int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

inline uint64_t ReadBigEndian64(const uint8_t bytes[8])
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

inline uint32_t Bits(uint64_t value, int low, int count) { return uint32_t(value >> low) & ((1u << count) - 1u); }
inline uint8_t Clamp255(int value) { return uint8_t(std::clamp(value, 0, 255)); }
inline int Extend4(uint32_t v) { return int(v << 4 | v); }
inline int Extend5(uint32_t v) { return int(v << 3 | v >> 2); }
inline int Extend6(uint32_t v) { return int(v << 2 | v >> 4); }
inline int Extend7(uint32_t v) { return int(v << 1 | v >> 6); }
// A 3-bit two's complement difference.
inline int SignExtend3(uint32_t v) { return int(v & 3) - int(v & 4); }

struct RGB
{
    int r, g, b;
};

// One decoded 4x4 block, pixels row by row, 4 bytes each.
struct ScratchBlock
{
    uint8_t pixels[16][4];

    void Set(int x, int y, int r, int g, int b, uint8_t a)
    {
        uint8_t* p = pixels[y * 4 + x];
        p[0] = Clamp255(r);
        p[1] = Clamp255(g);
        p[2] = Clamp255(b);
        p[3] = a;
    }
    void SetTransparent(int x, int y)
    {
        uint8_t* p = pixels[y * 4 + x];
        p[0] = p[1] = p[2] = p[3] = 0;
    }
};

// The 2-bit index of pixel (x, y): most significant bit from bits 16-31,
// least significant bit from bits 0-15.
inline int PixelIndex(uint64_t block, int x, int y)
{
    const int p = x * 4 + y;
    return int((block >> (p + 16)) & 1) << 1 | int((block >> p) & 1);
}

// Individual and differential modes: two sub-blocks of 2x4 (flip 0) or 4x2
// (flip 1) pixels, each a base colour with an intensity table. Without the
// opaque bit of the punch-through format, index 2 is transparent and index 0
// adds nothing.
void DecodeSubBlocks(uint64_t block, const RGB base[2], bool punchThrough, bool opaque, ScratchBlock& out)
{
    const int tables[2] = {int(Bits(block, 37, 3)), int(Bits(block, 34, 3))};
    const bool flip = Bits(block, 32, 1) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = PixelIndex(block, x, y);
            if (punchThrough && !opaque && index == 2)
            {
                out.SetTransparent(x, y);
                continue;
            }
            const int* modifiers = kIntensityModifiers[tables[sub]];
            int modifier = (index & 1) != 0 ? modifiers[1] : modifiers[0];
            if ((index & 2) != 0)
                modifier = -modifier;
            if (punchThrough && !opaque && index == 0)
                modifier = 0;
            const RGB& c = base[sub];
            out.Set(x, y, c.r + modifier, c.g + modifier, c.b + modifier, 255);
        }
}

// T and H modes: four paint colours picked by the pixel index; index 2 is
// transparent without the opaque bit of the punch-through format.
void PaintPixels(uint64_t block, const RGB paint[4], bool punchThrough, bool opaque, ScratchBlock& out)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(block, x, y);
            if (punchThrough && !opaque && index == 2)
                out.SetTransparent(x, y);
            else
                out.Set(x, y, paint[index].r, paint[index].g, paint[index].b, 255);
        }
}

RGB Offset(const RGB& c, int d) { return RGB{c.r + d, c.g + d, c.b + d}; }

void DecodeTMode(uint64_t block, bool punchThrough, bool opaque, ScratchBlock& out)
{
    const RGB c1{Extend4(Bits(block, 59, 2) << 2 | Bits(block, 56, 2)), Extend4(Bits(block, 52, 4)),
                 Extend4(Bits(block, 48, 4))};
    const RGB c2{Extend4(Bits(block, 44, 4)), Extend4(Bits(block, 40, 4)), Extend4(Bits(block, 36, 4))};
    const int d = kDistances[Bits(block, 34, 2) << 1 | Bits(block, 32, 1)];
    const RGB paint[4] = {c1, Offset(c2, d), c2, Offset(c2, -d)};
    PaintPixels(block, paint, punchThrough, opaque, out);
}

void DecodeHMode(uint64_t block, bool punchThrough, bool opaque, ScratchBlock& out)
{
    const uint32_t r1 = Bits(block, 59, 4);
    const uint32_t g1 = Bits(block, 56, 3) << 1 | Bits(block, 52, 1);
    const uint32_t b1 = Bits(block, 51, 1) << 3 | Bits(block, 47, 3);
    const uint32_t r2 = Bits(block, 43, 4);
    const uint32_t g2 = Bits(block, 39, 4);
    const uint32_t b2 = Bits(block, 35, 4);
    // The lowest bit of the distance index is the order of the two colours.
    const uint32_t first = r1 << 8 | g1 << 4 | b1;
    const uint32_t second = r2 << 8 | g2 << 4 | b2;
    const int d = kDistances[Bits(block, 34, 1) << 2 | Bits(block, 32, 1) << 1 | (first >= second ? 1u : 0u)];
    const RGB c1{Extend4(r1), Extend4(g1), Extend4(b1)};
    const RGB c2{Extend4(r2), Extend4(g2), Extend4(b2)};
    const RGB paint[4] = {Offset(c1, d), Offset(c1, -d), Offset(c2, d), Offset(c2, -d)};
    PaintPixels(block, paint, punchThrough, opaque, out);
}

// Planar mode: three colours (origin, horizontal, vertical) extrapolated
// over the block; always opaque.
void DecodePlanarMode(uint64_t block, ScratchBlock& out)
{
    const RGB o{Extend6(Bits(block, 57, 6)), Extend7(Bits(block, 56, 1) << 6 | Bits(block, 49, 6)),
                Extend6(Bits(block, 48, 1) << 5 | Bits(block, 43, 2) << 3 | Bits(block, 39, 3))};
    const RGB h{Extend6(Bits(block, 34, 5) << 1 | Bits(block, 32, 1)), Extend7(Bits(block, 25, 7)),
                Extend6(Bits(block, 19, 6))};
    const RGB v{Extend6(Bits(block, 13, 6)), Extend7(Bits(block, 6, 7)), Extend6(Bits(block, 0, 6))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out.Set(x, y, (x * (h.r - o.r) + y * (v.r - o.r) + 4 * o.r + 2) >> 2,
                    (x * (h.g - o.g) + y * (v.g - o.g) + 4 * o.g + 2) >> 2,
                    (x * (h.b - o.b) + y * (v.b - o.b) + 4 * o.b + 2) >> 2, 255);
}

// The colour half of a block. In the punch-through format bit 33 is the
// opaque bit and the individual mode does not exist.
void DecodeColorBlock(uint64_t block, bool punchThrough, ScratchBlock& out)
{
    const bool bit33 = Bits(block, 33, 1) != 0;
    const bool opaque = !punchThrough || bit33;
    if (!punchThrough && !bit33)
    {
        const RGB base[2] = {
            {Extend4(Bits(block, 60, 4)), Extend4(Bits(block, 52, 4)), Extend4(Bits(block, 44, 4))},
            {Extend4(Bits(block, 56, 4)), Extend4(Bits(block, 48, 4)), Extend4(Bits(block, 40, 4))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
        return;
    }
    const int r = int(Bits(block, 59, 5));
    const int g = int(Bits(block, 51, 5));
    const int b = int(Bits(block, 43, 5));
    const int r2 = r + SignExtend3(Bits(block, 56, 3));
    const int g2 = g + SignExtend3(Bits(block, 48, 3));
    const int b2 = b + SignExtend3(Bits(block, 40, 3));
    if (r2 < 0 || r2 > 31)
        DecodeTMode(block, punchThrough, opaque, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(block, punchThrough, opaque, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanarMode(block, out);
    else
    {
        const RGB base[2] = {{Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))},
                             {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
    }
}

// The EAC alpha half: base + modifier x multiplier, clamped.
void DecodeAlphaBlock(uint64_t block, ScratchBlock& out)
{
    const int base = int(Bits(block, 56, 8));
    const int multiplier = int(Bits(block, 52, 4));
    const int* modifiers = kAlphaModifiers[Bits(block, 48, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int p = x * 4 + y;
            out.pixels[y * 4 + x][3] = Clamp255(base + modifiers[Bits(block, 45 - 3 * p, 3)] * multiplier);
        }
}
} // namespace

void DecompressETC2(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                    int destinationWidth, int destinationHeight, uint8_t* destination)
{
    const bool withAlphaBlock = format == kTexFormatETC2_RGBA8;
    const bool punchThrough = format == kTexFormatETC2_RGBA1;
    const uint64_t blockBytes = withAlphaBlock ? 16 : 8;
    const int64_t blocksWide = (int64_t(width) + 3) / 4;
    const int64_t blocksHigh = (int64_t(height) + 3) / 4;
    // Block rows and columns that reach into the destination.
    const int64_t columns = std::min(blocksWide, (int64_t(destinationWidth) + 3) / 4);
    const int64_t rows = std::min(blocksHigh, (int64_t(destinationHeight) + 3) / 4);
    const size_t rowBytes = size_t(destinationWidth) * 4;
    ScratchBlock scratch;
    uint8_t bytes[8];
    for (int64_t by = 0; by < rows; ++by)
        for (int64_t bx = 0; bx < columns; ++bx)
        {
            uint64_t offset = uint64_t(by * blocksWide + bx) * blockBytes;
            if (withAlphaBlock)
            {
                LoadBlockBytes(source, sourceSize, offset + 8, bytes);
                DecodeColorBlock(ReadBigEndian64(bytes), false, scratch);
                LoadBlockBytes(source, sourceSize, offset, bytes);
                DecodeAlphaBlock(ReadBigEndian64(bytes), scratch);
            }
            else
            {
                LoadBlockBytes(source, sourceSize, offset, bytes);
                DecodeColorBlock(ReadBigEndian64(bytes), punchThrough, scratch);
            }
            const int x0 = int(bx * 4);
            const int y0 = int(by * 4);
            const int copyWidth = std::min(4, destinationWidth - x0);
            const int copyHeight = std::min(4, destinationHeight - y0);
            for (int y = 0; y < copyHeight; ++y)
                std::memcpy(destination + size_t(y0 + y) * rowBytes + size_t(x0) * 4, scratch.pixels[y * 4],
                            size_t(copyWidth) * 4);
        }
}
} // namespace texturedecode
