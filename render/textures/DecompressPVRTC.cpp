// PVRTC version 1, 2 and 4 bits per pixel.
//
// A block is 8 bytes: a little-endian 32-bit modulation word, then a
// little-endian 32-bit colour word. The colour word holds the modulation
// mode in bit 0, colour A in bits 1-15 (bit 15 set: opaque R5 G5 B4, else
// translucent A3 R4 G4 B3) and colour B in bits 16-31 (bit 31 set: opaque
// R5 G5 B5, else translucent A3 R4 G4 B4). Colours A and B of all blocks form
// two low-resolution images whose texels sit at the block centres; both are
// upscaled bilinearly (neighbours wrap around the grid) and every pixel blends
// them by its modulation value: A x (8 - m) / 8 + B x m / 8.
//
// 4 bpp blocks cover 4x4 pixels with a 2-bit value per pixel (row by row from
// bit 0): m = 0, 3, 5, 8 for values 0-3, or with the mode bit set 0, 4, 4, 8
// where value 2 also makes the pixel transparent (punch-through).
//
// 2 bpp blocks cover 8x4 pixels. Mode bit clear: one bit per pixel (row by
// row from bit 0), m = 0 or 8. Mode bit set: 2-bit values only for the pixels
// whose x + y is even (row by row from bit 0); the others average their
// neighbours, which may lie in the next blocks: left, right, up and down, or
// with bit 0 set only left and right (bit 20 clear) or only up and down (bit
// 20 set). Where bit 0 and bit 20 carry these flags, the stored values of
// pixels (0, 0) and (4, 2) have their other bit repeated in the flag's place.
#include "render/textures/TextureDecompression.h"
#include <algorithm>

namespace texturedecode
{
namespace
{
// Modulation weights of 2-bit values.
const int kWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

enum ModulationMode : uint8_t
{
    kModulationDirect = 0,        // 4 bpp plain, 2 bpp one bit per pixel
    kModulationPunchThrough = 1,  // 4 bpp
    kModulationAverage4 = 2,      // 2 bpp interpolated from four neighbours
    kModulationHorizontal = 3,    // 2 bpp interpolated from left and right
    kModulationVertical = 4,      // 2 bpp interpolated from above and below
};

// One block unpacked: colours A and B as (R5, G5, B5, A4), 2-bit modulation
// values of its pixels (row by row, up to 8x4) and its modulation mode.
struct UnpackedBlock
{
    int colorA[4];
    int colorB[4];
    uint8_t values[32];
    ModulationMode mode;
};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Widens a channel of n bits to m bits by repeating its top bits.
inline int Widen(uint32_t v, int n, int m) { return int(v << (m - n) | v >> (2 * n - m)); }

void UnpackColorA(uint32_t word, int out[4])
{
    if ((word & 0x8000) != 0)
    {
        out[0] = int(word >> 10 & 31);
        out[1] = int(word >> 5 & 31);
        out[2] = Widen(word >> 1 & 15, 4, 5);
        out[3] = 15;
    }
    else
    {
        out[0] = Widen(word >> 8 & 15, 4, 5);
        out[1] = Widen(word >> 4 & 15, 4, 5);
        out[2] = Widen(word >> 1 & 7, 3, 5);
        out[3] = int(word >> 12 & 7) << 1;
    }
}

void UnpackColorB(uint32_t word, int out[4])
{
    if ((word & 0x80000000u) != 0)
    {
        out[0] = int(word >> 26 & 31);
        out[1] = int(word >> 21 & 31);
        out[2] = int(word >> 16 & 31);
        out[3] = 15;
    }
    else
    {
        out[0] = Widen(word >> 24 & 15, 4, 5);
        out[1] = Widen(word >> 20 & 15, 4, 5);
        out[2] = Widen(word >> 16 & 15, 4, 5);
        out[3] = int(word >> 28 & 7) << 1;
    }
}

void UnpackBlock(const uint8_t bytes[8], bool twoBitsPerPixel, UnpackedBlock& out)
{
    uint32_t modulation = ReadLittleEndian32(bytes);
    const uint32_t color = ReadLittleEndian32(bytes + 4);
    UnpackColorA(color, out.colorA);
    UnpackColorB(color, out.colorB);
    const bool modeBit = (color & 1) != 0;
    if (!twoBitsPerPixel)
    {
        out.mode = modeBit ? kModulationPunchThrough : kModulationDirect;
        for (int i = 0; i < 16; ++i)
            out.values[i] = uint8_t(modulation >> (2 * i) & 3);
        return;
    }
    if (!modeBit)
    {
        out.mode = kModulationDirect;
        for (int i = 0; i < 32; ++i)
            out.values[i] = (modulation >> i & 1) != 0 ? 3 : 0;
        return;
    }
    out.mode = kModulationAverage4;
    if ((modulation & 1) != 0)
    {
        out.mode = (modulation & (1u << 20)) != 0 ? kModulationVertical : kModulationHorizontal;
        modulation = (modulation & ~(1u << 20)) | (modulation >> 1 & (1u << 20));
    }
    modulation = (modulation & ~1u) | (modulation >> 1 & 1u);
    int stored = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            out.values[y * 8 + x] = ((x ^ y) & 1) == 0 ? uint8_t(modulation >> (2 * stored++) & 3) : 0;
}

// The bits that block numbers up to the shorter side of the grid need.
int MortonBits(uint32_t columns, uint32_t rows)
{
    const uint32_t shorter = std::min(columns, rows);
    int bits = 0;
    while (bits < 32 && (uint64_t(1) << bits) < shorter)
        ++bits;
    return bits;
}

// The Morton index of block (x, y): the row's bits at the even positions and
// the column's at the odd ones, for as many bits as the shorter side needs;
// the longer side's remaining high bits go above them.
uint64_t MortonIndex(uint32_t x, uint32_t y, uint32_t columns, uint32_t rows, int bits)
{
    uint64_t index = 0;
    for (int i = 0; i < bits; ++i)
        index |= uint64_t(y >> i & 1) << (2 * i) | uint64_t(x >> i & 1) << (2 * i + 1);
    const uint64_t rest = bits >= 32 ? 0 : uint64_t(columns > rows ? x : y) >> bits;
    return index | rest << (2 * bits);
}

class PVRTCDecoder
{
public:
    PVRTCDecoder(bool twoBitsPerPixel, int width, int height, const uint8_t* source, size_t sourceSize)
        : m_TwoBits(twoBitsPerPixel), m_BlockWidth(twoBitsPerPixel ? 8 : 4), m_Source(source), m_SourceSize(sourceSize)
    {
        m_Columns = uint32_t(std::max(2, width / m_BlockWidth));
        m_Rows = uint32_t(std::max(2, height / kBlockHeight));
        m_WeightShift = twoBitsPerPixel ? 5 : 4;
        m_MortonBits = MortonBits(m_Columns, m_Rows);
    }

    // Writes count pixels of row y, from x = 0, as R, G, B, A.
    void DecodeRow(int y, int count, uint8_t* out)
    {
        // The 2x2 neighbourhood whose block centres surround a pixel, and the
        // pixel's offset from the centre of its top-left block. Pixel 0 lies
        // half a block right of the centre of the last column's block.
        const int64_t sy = int64_t(y) + kBlockHeight / 2;
        const uint32_t top = uint32_t((sy / kBlockHeight + m_Rows - 1) % m_Rows);
        const int fy = int(sy % kBlockHeight);
        uint32_t left = m_Columns - 1;
        int fx = m_BlockWidth / 2;
        for (int x = 0; x < count; ++x, out += 4)
        {
            DecodePixel(left, top, fx, fy, out);
            if (++fx == m_BlockWidth)
            {
                fx = 0;
                left = left + 1 == m_Columns ? 0 : left + 1;
            }
        }
    }

private:
    static constexpr int kBlockHeight = 4;

    void DecodePixel(uint32_t left, uint32_t top, int fx, int fy, uint8_t* out)
    {
        SelectNeighbourhood(left, top);
        int colorA[4];
        int colorB[4];
        Upscale(fx, fy, colorA, colorB);
        bool transparent = false;
        const int m = Modulation(fx + m_BlockWidth / 2, fy + kBlockHeight / 2, transparent);
        for (int c = 0; c < 4; ++c)
            out[c] = uint8_t((colorA[c] * (8 - m) + colorB[c] * m) >> 3);
        if (transparent)
            out[3] = 0;
    }

    // Makes blocks (left, top) to (left + 1, top + 1) the current ones,
    // keeping the right column when the neighbourhood moves one block right.
    void SelectNeighbourhood(uint32_t left, uint32_t top)
    {
        if (m_Valid && left == m_Left && top == m_Top)
            return;
        const uint32_t right = (left + 1) % m_Columns;
        const uint32_t bottom = (top + 1) % m_Rows;
        if (m_Valid && top == m_Top && left == (m_Left + 1) % m_Columns)
        {
            m_Blocks[0] = m_Blocks[1];
            m_Blocks[2] = m_Blocks[3];
        }
        else
        {
            Load(left, top, m_Blocks[0]);
            Load(left, bottom, m_Blocks[2]);
        }
        Load(right, top, m_Blocks[1]);
        Load(right, bottom, m_Blocks[3]);
        m_Left = left;
        m_Top = top;
        m_Valid = true;
    }

    void Load(uint32_t column, uint32_t row, UnpackedBlock& out) const
    {
        uint8_t bytes[8];
        LoadBlockBytes(m_Source, m_SourceSize, MortonIndex(column, row, m_Columns, m_Rows, m_MortonBits) * 8, bytes);
        UnpackBlock(bytes, m_TwoBits, out);
    }

    // Colours A and B at offset (fx, fy) from the top-left block's centre,
    // bilinear between the four centres, widened to 8 bits.
    void Upscale(int fx, int fy, int colorA[4], int colorB[4]) const
    {
        const int w = m_BlockWidth;
        const int h = kBlockHeight;
        const int weights[4] = {(w - fx) * (h - fy), fx * (h - fy), (w - fx) * fy, fx * fy};
        for (int c = 0; c < 4; ++c)
        {
            int a = 0;
            int b = 0;
            for (int i = 0; i < 4; ++i)
            {
                a += m_Blocks[i].colorA[c] * weights[i];
                b += m_Blocks[i].colorB[c] * weights[i];
            }
            colorA[c] = Widen8(a, c == 3);
            colorB[c] = Widen8(b, c == 3);
        }
    }

    // A sum of weights w x h (16 or 32) times a 5-bit colour or 4-bit alpha
    // channel, as 8 bits: the integer part repeated into the low bits.
    int Widen8(int sum, bool alpha) const
    {
        if (alpha)
            return (sum >> (m_WeightShift - 4)) + (sum >> m_WeightShift);
        return (sum >> (m_WeightShift - 3)) + (sum >> (m_WeightShift + 2));
    }

    // The 2-bit value at (rx, ry) of the 2x2 neighbourhood (pixels of the
    // top-left block first), with its block.
    const UnpackedBlock& BlockAt(int rx, int ry, int& value) const
    {
        const int column = rx >= m_BlockWidth ? 1 : 0;
        const int row = ry >= kBlockHeight ? 1 : 0;
        const UnpackedBlock& block = m_Blocks[row * 2 + column];
        value = block.values[(ry - row * kBlockHeight) * m_BlockWidth + (rx - column * m_BlockWidth)];
        return block;
    }

    int Modulation(int rx, int ry, bool& transparent) const
    {
        int value;
        const UnpackedBlock& block = BlockAt(rx, ry, value);
        switch (block.mode)
        {
        case kModulationPunchThrough:
            transparent = value == 2;
            return kPunchThroughWeights[value];
        case kModulationAverage4:
        case kModulationHorizontal:
        case kModulationVertical:
            if (((rx ^ ry) & 1) != 0)
                return Interpolated(block.mode, rx, ry);
            return kWeights[value];
        default:
            return kWeights[value];
        }
    }

    int WeightAt(int rx, int ry) const
    {
        int value;
        BlockAt(rx, ry, value);
        return kWeights[value];
    }

    int Interpolated(ModulationMode mode, int rx, int ry) const
    {
        const int horizontal = WeightAt(rx - 1, ry) + WeightAt(rx + 1, ry);
        if (mode == kModulationHorizontal)
            return (horizontal + 1) / 2;
        const int vertical = WeightAt(rx, ry - 1) + WeightAt(rx, ry + 1);
        if (mode == kModulationVertical)
            return (vertical + 1) / 2;
        return (horizontal + vertical + 2) / 4;
    }

    bool m_TwoBits;
    int m_BlockWidth;
    int m_WeightShift;
    const uint8_t* m_Source;
    size_t m_SourceSize;
    uint32_t m_Columns;
    uint32_t m_Rows;
    int m_MortonBits;
    UnpackedBlock m_Blocks[4];   // top-left, top-right, bottom-left, bottom-right
    uint32_t m_Left = 0;
    uint32_t m_Top = 0;
    bool m_Valid = false;
};
} // namespace

void DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const uint8_t* source, size_t sourceSize,
                     int destinationWidth, int destinationHeight, uint8_t* destination)
{
    const int columns = std::min(width, destinationWidth);
    const int rows = std::min(height, destinationHeight);
    if (columns <= 0 || rows <= 0)
        return;
    PVRTCDecoder decoder(twoBitsPerPixel, width, height, source, sourceSize);
    const size_t rowBytes = size_t(destinationWidth) * 4;
    for (int y = 0; y < rows; ++y)
        decoder.DecodeRow(y, columns, destination + size_t(y) * rowBytes);
}
} // namespace texturedecode
