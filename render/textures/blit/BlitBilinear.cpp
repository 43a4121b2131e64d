#include "render/textures/blit/BlitConverter.h"

// Bilinear scaling of integer layouts. The generic functions filter every
// channel's 8-bit window with 16-bit weights; the fast paths for RGB565,
// BGR24, ARGB4444 and BGRA32 filter packed channels with coarser weights
// (5, 8, 4 and 8 bits), so their results differ slightly from the generic ones.
namespace blit
{
namespace
{
// Walks one destination row of a bilinear blit: blend gets the four
// neighbours and the 16-bit horizontal fraction of every destination pixel.
// The right-hand neighbours are read only when their weight (the fraction
// above WeightShift bits) is not zero, so no sample reads past the row.
template<int N, uint32_t WeightShift, class Blend>
[[gnu::always_inline]] inline void WalkBilinearRow(const BlitRowJob& job, Blend blend)
{
    const uint8_t* src = job.src;
    const uint8_t* next = job.srcNext;
    uint8_t* dst = job.dst;
    const uint64_t step = job.stepX;
    const uint64_t count = job.count;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j, x += step)
    {
        const uint32_t fx = uint32_t(x & 0xFFFF);
        const uint64_t i0 = x >> 16;
        const uint64_t i1 = RightNeighbour(i0, (fx >> WeightShift) != 0);
        WritePixel<N>(dst + j * N, blend(ReadPixel<N>(src + i0 * N), ReadPixel<N>(src + i1 * N),
                                         ReadPixel<N>(next + i0 * N), ReadPixel<N>(next + i1 * N), fx));
    }
}

inline uint32_t Window(uint32_t p, const BlitChannelTerm& t) { return ((p >> t.rightShift) << t.leftShift) & 0xFF; }

template<int N>
void BilinearRow(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm terms[kChannelCount] = {c.channel[0], c.channel[1], c.channel[2], c.channel[3]};
    const uint32_t fy = job.fracY;
    WalkBilinearRow<N, 0>(job, [&](uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx) {
        uint32_t out = 0;
        for (const BlitChannelTerm& t : terms)
        {
            const uint32_t top = (Window(p00, t) * (65536 - fx) + Window(p01, t) * fx) >> 16;
            const uint32_t bottom = (Window(p10, t) * (65536 - fx) + Window(p11, t) * fx) >> 16;
            const uint32_t v = uint32_t((uint64_t(top) * (65536 - fy) + uint64_t(bottom) * fy) >> 16);
            out |= ((v >> t.leftShift) << t.rightShift) & t.movedMask;
        }
        return out;
    });
}

// Blends packed channels spread over a 32-bit word (lanes far enough apart
// that no weighted sum spills into the next lane): each lane gives
// (c1 x w + c0 x (scale - w)) >> shift.
template<uint32_t Shift>
inline uint32_t BlendLanes(uint32_t c0, uint32_t c1, uint32_t w, uint32_t laneMask)
{
    return ((c1 * w + c0 * ((1u << Shift) - w)) >> Shift) & laneMask;
}

// 8-bit channels (BGRA32 and BGR24): two words of two 16-bit lanes.
template<int N>
void BilinearBytesRow(const BlitConverter&, const BlitRowJob& job)
{
    const uint32_t b = job.fracY >> 8;
    const uint32_t m = 0x00FF00FF;
    WalkBilinearRow<N, 8>(job, [&](uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx) {
        const uint32_t h = fx >> 8;
        const uint32_t topEven = BlendLanes<8>(p00 & m, p01 & m, h, m);
        const uint32_t topOdd = BlendLanes<8>((p00 >> 8) & m, (p01 >> 8) & m, h, m);
        const uint32_t bottomEven = BlendLanes<8>(p10 & m, p11 & m, h, m);
        const uint32_t bottomOdd = BlendLanes<8>((p10 >> 8) & m, (p11 >> 8) & m, h, m);
        return BlendLanes<8>(topEven, bottomEven, b, m) | BlendLanes<8>(topOdd, bottomOdd, b, m) << 8;
    });
}

// 16-bit layouts whose fields spread into one word: Bits-bit weights.
template<uint32_t Bits, uint32_t LaneMask, uint32_t (*Spread)(uint32_t), uint32_t (*Pack)(uint32_t)>
void BilinearPacked16Row(const BlitConverter&, const BlitRowJob& job)
{
    const uint32_t b = job.fracY >> (16 - Bits);
    WalkBilinearRow<2, 16 - Bits>(job, [&](uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx) {
        const uint32_t e = fx >> (16 - Bits);
        const uint32_t top = BlendLanes<Bits>(Spread(p00), Spread(p01), e, LaneMask);
        const uint32_t bottom = BlendLanes<Bits>(Spread(p10), Spread(p11), e, LaneMask);
        return Pack(BlendLanes<Bits>(top, bottom, b, LaneMask));
    });
}

// RGB565: green moved to the high half; the widest lane sum (63 x 32) fits
// the 11 bits between lanes.
constexpr uint32_t Spread565(uint32_t p) { return (p | p << 16) & 0x07E0F81F; }
constexpr uint32_t Pack565(uint32_t v) { return v | v >> 16; }

// ARGB4444: the four nibbles in four 8-bit lanes.
constexpr uint32_t Spread4444(uint32_t p) { return (p | p << 12) & 0x0F0F0F0F; }
constexpr uint32_t Pack4444(uint32_t v) { return (v & 0x0F0F) | ((v >> 12) & 0xF0F0); }

BlitRowFunction BilinearFastPath(const PixelFormatDescriptor& layout)
{
    if (IsSamePixelFormat(layout, layouts::BGRA32()))
        return &BilinearBytesRow<4>;
    if (IsSamePixelFormat(layout, layouts::BGR24()))
        return &BilinearBytesRow<3>;
    if (IsSamePixelFormat(layout, layouts::RGB565()))
        return &BilinearPacked16Row<5, 0x07E0F81F, Spread565, Pack565>;
    if (IsSamePixelFormat(layout, layouts::ARGB4444()))
        return &BilinearPacked16Row<4, 0x0F0F0F0F, Spread4444, Pack4444>;
    return nullptr;
}
} // namespace

void BuildBilinearConverter(BlitConverter& c, BlitPathChoice paths)
{
    // Per channel: the 8-bit window whose top bit is the channel's top bit.
    // Luminance layouts keep their value in the blue mask, so the same four
    // terms cover them (their red and green masks are empty).
    for (PixelChannel ch : {kChannelBlue, kChannelGreen, kChannelRed, kChannelAlpha})
    {
        BlitChannelTerm& t = c.channel[ch];
        t = BlitChannelTerm{};
        const uint32_t mask = c.src.Mask(ch);
        if (mask == 0)
            continue;
        const int32_t top = 31 - std::countl_zero(mask);
        t.rightShift = top > 7 ? top - 7 : 0;
        t.leftShift = top < 7 ? 7 - top : 0;
        t.movedMask = mask;
    }
    c.rowFunction = paths == kBlitAllowFastPaths ? BilinearFastPath(c.src) : nullptr;
    if (c.rowFunction == nullptr)
        c.rowFunction = DispatchBytes(c.src.BytesPerPixel(), []<int N>() { return BlitRowFunction(&BilinearRow<N>); });
}
} // namespace blit
