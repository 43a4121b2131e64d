/*
 * Blits between surfaces when at least one side has a float or half layout. BlitFloatSurfaces
 * picks the route from the two layouts and from whether scaling applies. Unscaled blits convert
 * the top-left region both surfaces share, channel by channel, and integer layouts that are not
 * whole bytes pass through a temporary BGRA32 surface. Scaled blits go through BilinearBlitFloat,
 * which needs equal 128-bit float layouts, so an integer side is converted before or after it on a
 * temporary surface. Unsupported combinations log an error and leave the destination unchanged.
 */
#include "render/textures/blit/BlitFloat.h"
#include "core/log/LogOutput.h"
#include "render/textures/blit/BlitConverter.h"
#include "render/textures/blit/HalfFloat.h"
#include <algorithm>
#include <optional>

namespace blit
{
namespace
{
const char kOnlyRGBAFloatMessage[] = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char kDifferentFormatsMessage[] = "Bilinear floating-point blitter is not supported for different pixel formats";

// Fixes the order of ChannelPlaces::place, so the same k means the same colour in both layouts of
// a conversion.
const PixelChannel kRGBA[4] = {kChannelRed, kChannelGreen, kChannelBlue, kChannelAlpha};

// 1/255 in single precision (0x3B808081): 255 gives exactly 1.0.
const float kByteToUnit = 1.0f / 255.0f;

void Refuse(const char* message) { ReportError(LogModeError, __LINE__, "%s", message); }

// The four integer layouts whose channels are whole bytes are read and
// written directly; any other integer layout is staged through BGRA32.
bool IsByteLayout(const PixelFormatDescriptor& f)
{
    // ByteOffsets relies on this test: its division by 8 finds a channel only when the channel
    // fills one whole byte.
    return IsSamePixelFormat(f, layouts::BGRA32()) || IsSamePixelFormat(f, layouts::ARGB32()) ||
           IsSamePixelFormat(f, layouts::BGR24()) || IsSamePixelFormat(f, layouts::RGB24());
}

// Where each of red, green, blue and alpha lies inside a pixel: byte offsets
// for byte layouts, element indices for float and half layouts; -1 when the
// layout lacks the channel.
struct ChannelPlaces
{
    int place[4];
};

ChannelPlaces ByteOffsets(const PixelFormatDescriptor& f)
{
    ChannelPlaces p;
    // A red channel whose top bit is 23 lies in byte 2, and a blue one with top bit 7 in byte 0.
    for (int k = 0; k < 4; ++k)
        p.place[k] = f.Mask(kRGBA[k]) != 0 ? f.channelTopBit[kRGBA[k]] / 8 : -1;
    return p;
}

ChannelPlaces ElementIndices(const PixelFormatDescriptor& f)
{
    ChannelPlaces p;
    // Here channelTopBit is used directly as an element index, with no division; LoadElement and
    // StoreElement multiply it by the element size.
    for (int k = 0; k < 4; ++k)
        p.place[k] = f.Mask(kRGBA[k]) != 0 ? f.channelTopBit[kRGBA[k]] : -1;
    return p;
}

uint8_t UnitToByte(float v)
{
    // The negated comparison is what catches NaN, since v < 0.0f would be false for it and let it
    // reach the cast.
    if (!(v >= 0.0f))   // below 0, and NaN
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 becomes 255.5, cut to
    // 255. The range checks above keep the cast within a byte.
    return uint8_t(v * 255.0f + 0.5f);
}

// Element access of float (Half false) and half (Half true) layouts.
template<bool Half>
inline float LoadElement(const uint8_t* pixel, int index)
{
    if constexpr (Half)
    {
        uint16_t h;
        // Copying through memcpy keeps the read valid for any alignment of the pixel data.
        std::memcpy(&h, pixel + index * 2, 2);
        return ConvertHalfToFloat(h);
    }
    else
    {
        float f;
        std::memcpy(&f, pixel + index * 4, 4);
        return f;
    }
}

template<bool Half>
inline void StoreElement(uint8_t* pixel, int index, float value)
{
    if constexpr (Half)
    {
        const uint16_t h = ConvertFloatToHalf(value);
        std::memcpy(pixel + index * 2, &h, 2);
    }
    else
        std::memcpy(pixel + index * 4, &value, 4);
}

// Calls channel(destination pixel, source pixel, k, destination place,
// source place) for every channel k that the destination has, over the
// w x h region both surfaces share.
template<class Channel>
void ForEachSharedChannel(const BlitSurface& dst, const ChannelPlaces& to, const BlitSurface& src,
                          const ChannelPlaces& from, uint64_t w, uint64_t h, Channel channel)
{
    // The caller must keep w and h within both surfaces, as nothing is checked here. Row starts
    // are recomputed from y, so row padding is neither read nor written.
    const uint64_t dstStride = dst.format.BytesPerPixel();
    const uint64_t srcStride = src.format.BytesPerPixel();
    for (uint64_t y = 0; y < h; ++y)
    {
        uint8_t* d = dst.data + y * dst.rowBytes;
        const uint8_t* s = src.data + y * src.rowBytes;
        // A channel the destination lacks is skipped, but one the source lacks still reaches the
        // callback with a source place of -1. The callback has to test for that before indexing
        // and supply a full-intensity value.
        for (uint64_t x = 0; x < w; ++x, d += dstStride, s += srcStride)
            for (int k = 0; k < 4; ++k)
                if (to.place[k] >= 0)
                    channel(d, s, to.place[k], from.place[k]);
    }
}

template<bool Half>
void ConvertBytesToElements(const BlitSurface& dst, const BlitSurface& bytes, uint64_t w, uint64_t h)
{
    ForEachSharedChannel(dst, ElementIndices(dst.format), bytes, ByteOffsets(bytes.format), w, h,
                         [](uint8_t* d, const uint8_t* s, int to, int from) {
                             // A missing source channel counts as 255, which scales to exactly
                             // 1.0; this holds for colour as well as alpha.
                             StoreElement<Half>(d, to, float(from >= 0 ? s[from] : 255) * kByteToUnit);
                         });
}

template<bool Half>
void ConvertElementsToBytes(const BlitSurface& bytes, const BlitSurface& src, uint64_t w, uint64_t h)
{
    ForEachSharedChannel(bytes, ByteOffsets(bytes.format), src, ElementIndices(src.format), w, h,
                         [](uint8_t* d, const uint8_t* s, int to, int from) {
                             d[to] = from >= 0 ? UnitToByte(LoadElement<Half>(s, from)) : 255;
                         });
}

// The row loops of the two integer <-> float conversions.
void ConvertBytesToFloat(const BlitSurface& dst, const BlitSurface& bytes, uint64_t w, uint64_t h)
{
    ConvertBytesToElements<false>(dst, bytes, w, h);
}
void ConvertBytesToHalf(const BlitSurface& dst, const BlitSurface& bytes, uint64_t w, uint64_t h)
{
    ConvertBytesToElements<true>(dst, bytes, w, h);
}
void ConvertFloatToBytes(const BlitSurface& bytes, const BlitSurface& src, uint64_t w, uint64_t h)
{
    ConvertElementsToBytes<false>(bytes, src, w, h);
}
void ConvertHalfToBytes(const BlitSurface& bytes, const BlitSurface& src, uint64_t w, uint64_t h)
{
    ConvertElementsToBytes<true>(bytes, src, w, h);
}

// One instance per pair of element sizes, so the pixel loop has no
// element-size branches. Same-type elements are copied bit for bit.
template<class SrcElement, class DstElement>
void ConvertElements(const BlitSurface& dst, const BlitSurface& src)
{
    // Stands in for channels the source lacks: 1.0 in the destination's element type, where a
    // 2-byte element is a half stored as its raw bits.
    DstElement one;
    if constexpr (sizeof(DstElement) == 2)
        one = 0x3C00;
    else
        one = 1.0f;
    ForEachSharedChannel(dst, ElementIndices(dst.format), src, ElementIndices(src.format),
                         std::min(dst.width, src.width), std::min(dst.height, src.height),
                         [one](uint8_t* d, const uint8_t* s, int to, int from) {
                             DstElement out = one;
                             if (from >= 0)
                             {
                                 SrcElement in;
                                 std::memcpy(&in, s + from * sizeof(SrcElement), sizeof(in));
                                 // Element size alone tells half from float here, so equal sizes
                                 // need no conversion and a half is carried as an integer.
                                 if constexpr (sizeof(SrcElement) == sizeof(DstElement))
                                     out = in;
                                 else if constexpr (sizeof(SrcElement) == 2)
                                     out = ConvertHalfToFloat(in);
                                 else
                                     out = ConvertFloatToHalf(in);
                             }
                             std::memcpy(d + to * sizeof(DstElement), &out, sizeof(out));
                         });
}
} // namespace

void ConvertIntegerToFloatSurface(const BlitSurface& dst, const BlitSurface& src)
{
    // Declared outside the branch because bytes may point into it until the conversion at the end;
    // it is filled only when the source needs staging.
    std::optional<BlitSurface> staged;
    const BlitSurface* bytes = &src;
    if (!IsByteLayout(src.format))
    {
        // The staging surface has the source's size, so this step converts layout only and never
        // scales.
        staged.emplace(src.width, src.height, layouts::BGRA32());
        BlitSurfaces(*staged, src, kBlitModeNone);
        bytes = &*staged;
    }
    const uint64_t w = std::min(dst.width, src.width);
    const uint64_t h = std::min(dst.height, src.height);
    if (dst.format.IsHalf())
        ConvertBytesToHalf(dst, *bytes, w, h);
    else
        ConvertBytesToFloat(dst, *bytes, w, h);
}

void ConvertFloatToIntegerSurface(const BlitSurface& dst, const BlitSurface& src)
{
    const uint64_t w = std::min(dst.width, src.width);
    const uint64_t h = std::min(dst.height, src.height);
    // A staging surface covers only the shared region, so the destination
    // outside it keeps its pixels.
    std::optional<BlitSurface> staged;
    // Points at the destination itself for byte layouts, so the conversion below writes there
    // directly and no second blit follows.
    const BlitSurface* bytes = &dst;
    if (!IsByteLayout(dst.format))
    {
        staged.emplace(w, h, layouts::BGRA32());
        bytes = &*staged;
    }
    if (src.format.IsHalf())
        ConvertHalfToBytes(*bytes, src, w, h);
    else
        ConvertFloatToBytes(*bytes, src, w, h);
    // Must come after the conversion above, which fills the staging surface. BGRA32 has all four
    // channels, so those the float source lacks arrive here as 255.
    if (staged)
        BlitSurfaces(dst, *staged, kBlitModeNone);
}

void ConvertFloatChannels(const BlitSurface& dst, const BlitSurface& src)
{
    // The element types are chosen once per blit, giving four instances of ConvertElements.
    const bool srcHalf = src.format.IsHalf();
    const bool dstHalf = dst.format.IsHalf();
    if (srcHalf && dstHalf)
        ConvertElements<uint16_t, uint16_t>(dst, src);
    else if (srcHalf)
        ConvertElements<uint16_t, float>(dst, src);
    else if (dstHalf)
        ConvertElements<float, uint16_t>(dst, src);
    else
        ConvertElements<float, float>(dst, src);
}

// Returns false, with the destination untouched, when the layouts differ or are not 128-bit float.
// Callers that process the result further must check this.
bool BilinearBlitFloat(const BlitSurface& dst, const BlitSurface& src)
{
    if (!IsSamePixelFormat(dst.format, src.format))
    {
        Refuse(kDifferentFormatsMessage);
        return false;
    }
    // The loop below depends on this check: it steps 16 bytes per pixel and reads four floats from
    // each.
    if ((src.format.flags & kPixelFormatBitsMask) != 128 || !src.format.IsFloat())
    {
        Refuse(kOnlyRGBAFloatMessage);
        return false;
    }
    const BlitAxisWalk walkX = BilinearAxisWalk(src.width, dst.width);
    const BlitAxisWalk walkY = BilinearAxisWalk(src.height, dst.height);
    const float kFraction = 1.0f / 65536.0f;
    for (uint64_t r = 0; r < dst.height; ++r)
    {
        // Positions are 16.16 fixed point: y = 0x18000 means row 1 with fraction 0x8000, so t =
        // 0.5 and rows 1 and 2 are mixed equally.
        const uint64_t y = walkY.start + r * walkY.step;
        const uint64_t row = y >> 16;
        // On the last row the lower neighbour is the row itself, so nothing below the surface is
        // read.
        const uint64_t next = row + 1 < src.height ? row + 1 : row;
        // A 16-bit integer fits a float exactly and the scale is a power of two, so t and u carry
        // no rounding error.
        const float t = float(y & 0xFFFF) * kFraction;
        const float u = 1.0f - t;
        const uint8_t* s0 = src.data + row * src.rowBytes;
        const uint8_t* s1 = src.data + next * src.rowBytes;
        uint8_t* d = dst.data + r * dst.rowBytes;
        uint64_t x = walkX.start;
        for (uint64_t j = 0; j < dst.width; ++j, x += walkX.step, d += 16)
        {
            const uint32_t fx = uint32_t(x & 0xFFFF);
            const uint64_t i0 = x >> 16;
            // A zero fraction repeats pixel i0, which keeps a sample on the last column inside the
            // row.
            const uint64_t i1 = RightNeighbour(i0, fx != 0);
            const float v = float(fx) * kFraction;
            const float w = 1.0f - v;
            float p00[4], p01[4], p10[4], p11[4], out[4];
            std::memcpy(p00, s0 + i0 * 16, 16);
            std::memcpy(p01, s0 + i1 * 16, 16);
            std::memcpy(p10, s1 + i0 * 16, 16);
            std::memcpy(p11, s1 + i1 * 16, 16);
            for (int e = 0; e < 4; ++e)
            {
                // Separate products and sums (this file is built without
                // contraction into fused multiply-adds).
                const float top = p00[e] * w + p01[e] * v;
                const float bottom = p10[e] * w + p11[e] * v;
                // Horizontal mixing comes first, then vertical. Results are not clamped, so values
                // outside 0 to 1 survive.
                out[e] = u * top + t * bottom;
            }
            std::memcpy(d, out, 16);
        }
    }
    return true;
}

void RefuseHalfBilinear(const BlitSurface& dst, const BlitSurface& src)
{
    // Only logs. Passing the same surface twice makes the layouts equal and so selects the
    // RGBA-only message.
    Refuse(IsSamePixelFormat(dst.format, src.format) ? kOnlyRGBAFloatMessage : kDifferentFormatsMessage);
}

void BlitFloatSurfaces(const BlitSurface& dst, const BlitSurface& src, BlitMode mode)
{
    // Sizes that differ count as scaling only in these two modes. In another mode, a 64 x 64
    // source and a 32 x 32 destination convert just the first 32 rows and columns. Nearest
    // requests are filtered bilinearly too, since the scaled routes do not look at mode again.
    const bool resized =
        (src.width != dst.width || src.height != dst.height) && (mode == kBlitModeNearest || mode == kBlitModeBilinear);
    if (src.format.IsInteger())
    {
        if (!resized)
            ConvertIntegerToFloatSurface(dst, src);
        else if (dst.format.IsHalf())
            RefuseHalfBilinear(dst, dst);
        else
        {
            // Converting at source size first gives the filter two surfaces of the same layout,
            // which it requires. If it refuses that layout, the destination is left as it was.
            BlitSurface staged(src.width, src.height, dst.format);
            ConvertIntegerToFloatSurface(staged, src);
            BilinearBlitFloat(dst, staged);
        }
        return;
    }
    if (dst.format.IsInteger())
    {
        if (!resized)
            ConvertFloatToIntegerSurface(dst, src);
        else if (src.format.IsHalf())
            RefuseHalfBilinear(src, src);
        else
        {
            // Filtering happens in the source's float layout at the destination's size, so
            // rounding to integers comes last.
            BlitSurface staged(dst.width, dst.height, src.format);
            // After a refusal the staging surface holds no filtered image, so it must not be
            // copied to the destination.
            if (BilinearBlitFloat(staged, src))
                ConvertFloatToIntegerSurface(dst, staged);
        }
        return;
    }
    if (!resized)
    {
        ConvertFloatChannels(dst, src);
        return;
    }
    // No scaled route exists for half sources; the branches differ only in the message logged.
    if (src.format.IsHalf())
    {
        if (dst.format.IsHalf())
            RefuseHalfBilinear(dst, src);
        else
            Refuse(kDifferentFormatsMessage);
        return;
    }
    if (dst.format.IsHalf())
        Refuse(kDifferentFormatsMessage);
    else
        BilinearBlitFloat(dst, src);
}
} // namespace blit
