#pragma once
// The blitter's integer machinery, shared by its source files and its tests.
#include "render/textures/blit/BlitSurface.h"
#include <bit>
#include <cstring>
#include <initializer_list>

namespace blit
{
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

// The kind of integer blit: +1 scale (nearest or bilinear requested and the
// sizes differ), +2 convert (the layouts differ), +4 bilinear (only without a
// conversion, so the codes are 0, 1, 2, 3 and 5).
enum BlitOperation : uint32_t
{
    kBlitCopy = 0,
    kBlitScaleNearest = 1,
    kBlitConvert = 2,
    kBlitConvertScaleNearest = 3,
    kBlitScaleBilinear = 5,
};

// Arguments of one row function call. Horizontal positions are 16.16 fixed
// point carried in 64 bits, so surfaces wider than 65,535 pixels walk
// correctly.
struct BlitRowJob
{
    uint8_t* dst;
    const uint8_t* src;
    const uint8_t* srcNext;   // the row below (the same row at the bottom)
    uint64_t count;           // destination pixels
    uint64_t startX;
    uint64_t stepX;
    uint32_t fracY;           // 16-bit vertical fraction
};

// How one source channel becomes a destination channel: moved by
// (<< leftShift) >> rightShift, masked with movedMask.
struct BlitChannelTerm
{
    int32_t leftShift;
    int32_t rightShift;
    int32_t replicationShift;
    uint32_t movedMask;
    uint32_t destinationMask;
};

struct BlitConverter;
typedef void (*BlitRowFunction)(const BlitConverter& converter, const BlitRowJob& job);

struct BlitConverter
{
    BlitChannelTerm channel[kChannelCount];   // blue, green, red, alpha
    BlitChannelTerm luminance;
    uint32_t alphaFill;
    PixelFormatDescriptor dst;
    PixelFormatDescriptor src;
    uint32_t operation;
    BlitRowFunction rowFunction;
};

// Whether BuildBlitConverter may pick a fixed fast path for a known layout
// pair; tests turn it off to compare against the generic functions.
enum BlitPathChoice { kBlitAllowFastPaths, kBlitGenericOnly };

// Fills converter for an integer blit of src into dst. The row function stays
// null when a layout has more than 32 bits per pixel.
void BuildBlitConverter(BlitConverter& converter, const PixelFormatDescriptor& dst, const PixelFormatDescriptor& src,
                        uint32_t operation, BlitPathChoice paths = kBlitAllowFastPaths);
// The bilinear part of BuildBlitConverter (terms and row function).
void BuildBilinearConverter(BlitConverter& converter, BlitPathChoice paths);

// The integer blit behind BlitSurfaces, with the path choice exposed.
void BlitIntegerSurfaces(const BlitSurface& dst, const BlitSurface& src, uint32_t operation, BlitPathChoice paths);

// Luminance weights: entry i holds trunc(i x 0.114), trunc(i x 0.587),
// trunc(i x 0.299), 0, computed in single precision.
const uint8_t (&LuminanceWeightTable())[256][4];
inline uint32_t Luminance(const uint8_t (&table)[256][4], uint32_t r, uint32_t g, uint32_t b)
{
    return table[r][2] + table[g][1] + table[b][0];
}
inline uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return Luminance(LuminanceWeightTable(), r, g, b); }

// 16.16 walk along one axis of a scaled blit.
struct BlitAxisWalk
{
    uint64_t start;
    uint64_t step;
};
BlitAxisWalk NearestAxisWalk(uint64_t sourceLength, uint64_t destinationLength);
BlitAxisWalk BilinearAxisWalk(uint64_t sourceLength, uint64_t destinationLength);

// Runs converter.rowFunction over every destination row of a scaled blit.
void WalkScaledRows(const BlitConverter& converter, const BlitSurface& dst, const BlitSurface& src,
                    const BlitAxisWalk& walkX, const BlitAxisWalk& walkY);

// A pixel of 1 to 4 bytes as a little-endian word.
template<int N>
inline uint32_t ReadPixel(const uint8_t* p)
{
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template<int N>
inline void WritePixel(uint8_t* p, uint32_t v)
{
    if constexpr (N == 1)
        p[0] = uint8_t(v);
    else if constexpr (N == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// Index of the right-hand neighbour of a bilinear sample: the pixel itself
// when the neighbour's weight is zero, so a sample on the last pixel never
// reads past the row.
inline uint64_t RightNeighbour(uint64_t index, bool weighted) { return index + (weighted ? 1 : 0); }

// Calls f.template operator()<N>() for N = bytes (1 to 4).
template<class F>
inline auto DispatchBytes(uint32_t bytes, F&& f)
{
    switch (bytes)
    {
    case 1: return f.template operator()<1>();
    case 2: return f.template operator()<2>();
    case 3: return f.template operator()<3>();
    default: return f.template operator()<4>();
    }
}
} // namespace blit
