/*
 * Answers from the numeric format value alone how pixels are laid out and how many bytes images
 * and mip chains take. CalculateImageSize gives the size of one level, and the mip chain functions
 * add up its results. A format without a size per pixel gives 0 from the byte table, which callers
 * must tell apart from an empty image. The value ranges are repeated in the predicates, the table
 * and the size switch, so a new format has to be entered in each.
 */
#include "render/textures/TextureFormat.h"
#include <algorithm>
#include <bit>

namespace
{
// Bytes per pixel by format value 0-59. Entry 23 is not a valid format but
// keeps its 12.
const uint8_t kBytesPerPixel[60] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,     // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,      // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0,    // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // 50-59
};

bool InRange(int value, int first, int last) { return value >= first && value <= last; }

// Rounds up for values from 0: 5 pixels in blocks of 4 give (5 + 3) / 4 = 2 blocks.
int64_t CeilDiv(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }

// Floor of log2, with log2 of 0 (and of a negative size) counting as -1.
int FloorLog2(int value) { return value <= 0 ? -1 : std::bit_width(static_cast<uint32_t>(value)) - 1; }

// log2 of the value rounded up to a power of two (values up to 1 give 0).
int CeilLog2(int value) { return value <= 1 ? 0 : std::bit_width(static_cast<uint32_t>(value) - 1); }
} // namespace

int GetBytesFromTextureFormat(int format)
{
    // The value 1000 lies far outside the table and must be caught before the range check, which
    // would give 0.
    if (format == kTexFormatABGR32)
        return 4;
    return InRange(format, 0, 59) ? kBytesPerPixel[format] : 0;
}

int GetUncompressedBytesPerPixel(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int format)
{
    // kTexFormatABGR32 is not valid here although it has a size per pixel.
    return InRange(format, 1, 22) || InRange(format, 30, 36) || InRange(format, 41, 59);
}

bool IsCompressedTextureFormat(int format)
{
    return InRange(format, 10, 12) || InRange(format, 30, 36) || InRange(format, 41, 59);
}

bool HasAlphaTextureFormat(int format)
{
    switch (format)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14:
    case 17: case 20: case 31: case 33: case 36: case 46: case 47:
        return true;
    default:
        return InRange(format, 54, 59);
    }
}

bool IsFloatTextureFormat(int format)
{
    // The half formats 15 to 17 answer false.
    return format == 6 || format == 18 || format == 19 || format == 20;
}

int GetTextureBlockSize(int format)
{
    // PVRTC and ASTC also answer 1, so a result of 1 does not mean uncompressed.
    return InRange(format, 10, 12) || InRange(format, 34, 36) || InRange(format, 41, 47) ? 4 : 1;
}

int GetMinimumTextureSizeForFormat(int format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetTextureBlockSize(format);
}

int64_t GetRowBytesFromWidthAndFormat(int width, int format)
{
    return int64_t(width) * GetBytesFromTextureFormat(format);
}

int64_t CalculateImageSize(int width, int height, int format)
{
    const int64_t w = width;
    const int64_t h = height;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        // Partial blocks count as whole ones: a 10 x 5 DXT1 image has 3 x 2 blocks and takes 48
        // bytes.
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // Small images are charged for at least 16 x 8 pixels: a 4 x 4 image takes 16 x 2 x 8 =
        // 256 bits, or 32 bytes. The 4-bit case below reaches the same 32 bytes with 8 x 8.
        return (std::max<int64_t>(w, 16) * 2 * std::max<int64_t>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max<int64_t>(w, 8) * 4 * std::max<int64_t>(h, 8) + 7) / 8;
    case kTexFormatRG16:
        return w * h * 2;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        // 4 bits per pixel over at least 4 x 4 pixels, not rounded to whole blocks.
        return (std::max<int64_t>(w, 4) * 4 * std::max<int64_t>(h, 4) + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8:
        return (std::max<int64_t>(w, 4) * 8 * std::max<int64_t>(h, 4) + 7) / 8;
    default:
        break;
    }
    if (InRange(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12))
    {
        static const int64_t kFootprint[6] = {4, 5, 6, 8, 10, 12};
        // The RGB and RGBA runs list the same six block sizes in the same order, so the remainder
        // serves both. Format 57 gives 9 % 6 = 3, an 8 x 8 block; 100 x 50 pixels are then 13 x 7
        // blocks, or 1456 bytes.
        const int64_t b = kFootprint[(format - kTexFormatASTC_RGB_4x4) % 6];
        return CeilDiv(w, b) * CeilDiv(h, b) * 16;
    }
    return w * h * GetBytesFromTextureFormat(format);
}

int64_t CalculateImageMipMapSize(int width, int height, int format, int levelCount)
{
    // Without this test the clamp to 1 in the loop would charge an empty image for one pixel per
    // level.
    if (width == 0 || height == 0 || levelCount <= 0)
        return 0;
    int64_t size = 0;
    for (int i = 0; i < levelCount; ++i)
    {
        // Levels past the 32nd are all 1 x 1; keep the shift defined.
        const int shift = std::min(i, 31);
        size += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return size;
}

int64_t CalculateImageSizeWithMipMaps(int width, int height, int format)
{
    // A depth of 1 adds no levels to a real image. For 0 x 0 it still yields a count of 1, and the
    // zero test in CalculateImageMipMapSize brings the result to 0.
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // 256 x 64 x 1 gives 8 + 1 = 9 levels. When all extents are 0 the logarithm counts as -1, so
    // the result is 0.
    return std::max({FloorLog2(width), FloorLog2(height), FloorLog2(depth)}) + 1;
}

int CalculateMipLevelForSize(int width, int height, int levelWidth, int levelHeight)
{
    // The larger difference counts because a short edge stops at 1 early: for level 64 x 1 of a
    // 1024 x 4 chain, the widths give 10 - 6 = 4 and the heights only 2, so the level is 4. A
    // level larger than the base gives 0.
    return std::max({0, CeilLog2(width) - CeilLog2(levelWidth), CeilLog2(height) - CeilLog2(levelHeight)});
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

bool IsUnfilterableRenderTextureFormat(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
    // Contains both depth formats, 1 and 3, so a depth format is also reported as unfilterable.
    case 1: case 2: case 3: case 13: case 15:
        return true;
    default:
        return false;
    }
}
