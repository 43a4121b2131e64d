#include "render/textures/blit/BlitConverter.h"

// Bilinear scaling of integer layouts. The generic functions filter every
// channel's 8-bit window with 16-bit weights; the fast paths for RGB565,
// BGR24, ARGB4444 and BGRA32 filter packed channels with coarser weights
// (5, 8, 4 and 8 bits), so their results differ slightly from the generic ones.
namespace blit
{
namespace
{
inline uint32_t Window(uint32_t p, const BlitChannelTerm& t) { return ((p >> t.rightShift) << t.leftShift) & 0xFF; }

template<int N>
void BilinearRow(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm terms[kChannelCount] = {c.channel[0], c.channel[1], c.channel[2], c.channel[3]};
    const uint8_t* src = job.src;
    const uint8_t* next = job.srcNext;
    uint8_t* dst = job.dst;
    const uint32_t fy = job.fracY;
    const uint64_t step = job.stepX;
    const uint64_t count = job.count;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j, x += step)
    {
        const uint32_t fx = uint32_t(x & 0xFFFF);
        const uint64_t i0 = x >> 16;
        const uint64_t i1 = RightNeighbour(i0, fx != 0);
        const uint32_t p00 = ReadPixel<N>(src + i0 * N);
        const uint32_t p01 = ReadPixel<N>(src + i1 * N);
        const uint32_t p10 = ReadPixel<N>(next + i0 * N);
        const uint32_t p11 = ReadPixel<N>(next + i1 * N);
        uint32_t out = 0;
        for (int k = 0; k < kChannelCount; ++k)
        {
            const BlitChannelTerm& t = terms[k];
            const uint32_t top = (Window(p00, t) * (65536 - fx) + Window(p01, t) * fx) >> 16;
            const uint32_t bottom = (Window(p10, t) * (65536 - fx) + Window(p11, t) * fx) >> 16;
            const uint32_t v = uint32_t((uint64_t(top) * (65536 - fy) + uint64_t(bottom) * fy) >> 16);
            out |= ((v >> t.leftShift) << t.rightShift) & t.movedMask;
        }
        WritePixel<N>(dst + j * N, out);
    }
}

// Blends packed channels spread over a 32-bit word (lanes far enough apart
// that no weighted sum spills into the next lane): each lane gives
// (c1 x w + c0 x (scale - w)) >> shift.
template<uint32_t Shift>
inline uint32_t BlendLanes(uint32_t c0, uint32_t c1, uint32_t w, uint32_t laneMask)
{
    return ((c1 * w + c0 * ((1u << Shift) - w)) >> Shift) & laneMask;
}

// 8-bit channels (BGRA32 and BGR24): two lanes of 16 bits per word.
template<int N>
void BilinearBytesRow(const BlitConverter&, const BlitRowJob& job)
{
    const uint8_t* src = job.src;
    const uint8_t* next = job.srcNext;
    uint8_t* dst = job.dst;
    const uint64_t step = job.stepX;
    const uint32_t b = job.fracY >> 8;
    const uint64_t count = job.count;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j, x += step)
    {
        const uint32_t h = uint32_t(x >> 8) & 0xFF;
        const uint64_t i0 = x >> 16;
        const uint64_t i1 = RightNeighbour(i0, h != 0);
        const uint32_t p00 = ReadPixel<N>(src + i0 * N);
        const uint32_t p01 = ReadPixel<N>(src + i1 * N);
        const uint32_t p10 = ReadPixel<N>(next + i0 * N);
        const uint32_t p11 = ReadPixel<N>(next + i1 * N);
        const uint32_t m = 0x00FF00FF;
        const uint32_t topEven = BlendLanes<8>(p00 & m, p01 & m, h, m);
        const uint32_t topOdd = BlendLanes<8>((p00 >> 8) & m, (p01 >> 8) & m, h, m);
        const uint32_t bottomEven = BlendLanes<8>(p10 & m, p11 & m, h, m);
        const uint32_t bottomOdd = BlendLanes<8>((p10 >> 8) & m, (p11 >> 8) & m, h, m);
        const uint32_t even = BlendLanes<8>(topEven, bottomEven, b, m);
        const uint32_t odd = BlendLanes<8>(topOdd, bottomOdd, b, m);
        WritePixel<N>(dst + j * N, even | odd << 8);
    }
}

// RGB565: green moved to the high half, 5-bit weights; the widest lane sum
// (63 x 32) fits the 11 bits between lanes.
inline uint32_t Spread565(uint32_t p) { return (p | p << 16) & 0x07E0F81F; }

void BilinearRGB565Row(const BlitConverter&, const BlitRowJob& job)
{
    const uint8_t* src = job.src;
    const uint8_t* next = job.srcNext;
    uint8_t* dst = job.dst;
    const uint64_t step = job.stepX;
    const uint32_t b = job.fracY >> 11;
    const uint32_t m = 0x07E0F81F;
    const uint64_t count = job.count;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j, x += step)
    {
        const uint32_t e = uint32_t(x >> 11) & 31;
        const uint64_t i0 = x >> 16;
        const uint64_t i1 = RightNeighbour(i0, e != 0);
        const uint32_t top = BlendLanes<5>(Spread565(ReadPixel<2>(src + i0 * 2)),
                                           Spread565(ReadPixel<2>(src + i1 * 2)), e, m);
        const uint32_t bottom = BlendLanes<5>(Spread565(ReadPixel<2>(next + i0 * 2)),
                                              Spread565(ReadPixel<2>(next + i1 * 2)), e, m);
        const uint32_t v = BlendLanes<5>(top, bottom, b, m);
        WritePixel<2>(dst + j * 2, v | v >> 16);
    }
}

// ARGB4444: the four nibbles in four 8-bit lanes, 4-bit weights.
inline uint32_t Spread4444(uint32_t p) { return (p | p << 12) & 0x0F0F0F0F; }

void BilinearARGB4444Row(const BlitConverter&, const BlitRowJob& job)
{
    const uint8_t* src = job.src;
    const uint8_t* next = job.srcNext;
    uint8_t* dst = job.dst;
    const uint64_t step = job.stepX;
    const uint32_t b = job.fracY >> 12;
    const uint32_t m = 0x0F0F0F0F;
    const uint64_t count = job.count;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j, x += step)
    {
        const uint32_t e = uint32_t(x >> 12) & 15;
        const uint64_t i0 = x >> 16;
        const uint64_t i1 = RightNeighbour(i0, e != 0);
        const uint32_t top = BlendLanes<4>(Spread4444(ReadPixel<2>(src + i0 * 2)),
                                           Spread4444(ReadPixel<2>(src + i1 * 2)), e, m);
        const uint32_t bottom = BlendLanes<4>(Spread4444(ReadPixel<2>(next + i0 * 2)),
                                              Spread4444(ReadPixel<2>(next + i1 * 2)), e, m);
        const uint32_t v = BlendLanes<4>(top, bottom, b, m);
        WritePixel<2>(dst + j * 2, (v & 0x0F0F) | ((v >> 12) & 0xF0F0));
    }
}

BlitRowFunction BilinearFastPath(const PixelFormatDescriptor& layout)
{
    if (IsSamePixelFormat(layout, layouts::BGRA32()))
        return &BilinearBytesRow<4>;
    if (IsSamePixelFormat(layout, layouts::BGR24()))
        return &BilinearBytesRow<3>;
    if (IsSamePixelFormat(layout, layouts::RGB565()))
        return &BilinearRGB565Row;
    if (IsSamePixelFormat(layout, layouts::ARGB4444()))
        return &BilinearARGB4444Row;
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
