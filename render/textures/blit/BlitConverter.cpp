#include "render/textures/blit/BlitConverter.h"

namespace blit
{
namespace
{
int32_t TopBit(uint32_t mask) { return 31 - std::countl_zero(mask); }
int32_t Width(uint32_t mask) { return TopBit(mask) - std::countr_zero(mask) + 1; }

// Moves value by shift (left when positive, right otherwise).
uint32_t MoveBy(uint32_t value, int32_t shift) { return shift > 0 ? value << shift : value >> -shift; }

void SetShift(BlitChannelTerm& term, int32_t shift)
{
    term.leftShift = shift > 0 ? shift : 0;
    term.rightShift = shift < 0 ? -shift : 0;
}

inline uint32_t Move(uint32_t pixel, const BlitChannelTerm& term)
{
    return ((pixel << term.leftShift) >> term.rightShift) & term.movedMask;
}

// The source mask a colour channel is read from: luminance layouts keep
// red, green and blue all in the blue mask.
uint32_t SourceMask(const PixelFormatDescriptor& src, PixelChannel channel)
{
    if (channel != kChannelAlpha && src.IsLuminance())
        return src.blueMask;
    return src.Mask(channel);
}

// Rule for a colour destination: the channel's top bit lands on the
// destination's top bit; widening repeats the top bits once.
void FillColorTerm(BlitChannelTerm& term, uint32_t s, uint32_t d)
{
    term = BlitChannelTerm{};
    if (s == 0 || d == 0)
        return;
    SetShift(term, TopBit(d) - TopBit(s));
    term.movedMask = d & MoveBy(s, TopBit(d) - TopBit(s));
    // A 32-bit source channel is never widened; keep the shift defined.
    term.replicationShift = Width(s) < 32 ? Width(s) : 0;
    term.destinationMask = d;
}

// Rule for a luminance destination's colour inputs: each brought to 8 bits.
void FillEightBitTerm(BlitChannelTerm& term, uint32_t s)
{
    term = BlitChannelTerm{};
    if (s == 0)
        return;
    SetShift(term, 7 - TopBit(s));
    term.movedMask = 0xFF & MoveBy(s, 7 - TopBit(s));
}

// ---- Row functions of the conversion families ----

template<int S, int D, bool Nearest>
void ConvertRow(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm* t = c.channel;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < job.count; ++j)
    {
        const uint64_t i = Nearest ? x >> 16 : j;
        x += job.stepX;
        const uint32_t p = ReadPixel<S>(job.src + i * S);
        uint32_t out = c.alphaFill;
        for (int k = 0; k < kChannelCount; ++k)
        {
            const uint32_t v = Move(p, t[k]);
            // Nearest-scaled conversions only shift; plain ones replicate.
            out |= Nearest ? v : t[k].destinationMask & (v | v >> t[k].replicationShift);
        }
        WritePixel<D>(job.dst + j * D, out);
    }
}

template<int S, int D, bool Nearest>
void LuminanceRow(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm* t = c.channel;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < job.count; ++j)
    {
        const uint64_t i = Nearest ? x >> 16 : j;
        x += job.stepX;
        const uint32_t p = ReadPixel<S>(job.src + i * S);
        const uint32_t l = Luminance(Move(p, t[kChannelRed]), Move(p, t[kChannelGreen]), Move(p, t[kChannelBlue]));
        WritePixel<D>(job.dst + j * D, Move(l, c.luminance) | Move(p, t[kChannelAlpha]) | c.alphaFill);
    }
}

template<int N>
void NearestCopyRow(const BlitConverter&, const BlitRowJob& job)
{
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < job.count; ++j, x += job.stepX)
        WritePixel<N>(job.dst + j * N, ReadPixel<N>(job.src + (x >> 16) * N));
}

template<int S, int D, bool Nearest>
struct ConvertFamily
{
    static constexpr BlitRowFunction kFunction = &ConvertRow<S, D, Nearest>;
};
template<int S, int D, bool Nearest>
struct LuminanceFamily
{
    static constexpr BlitRowFunction kFunction = &LuminanceRow<S, D, Nearest>;
};

// The 16 members of a family, by (source bytes, destination bytes).
template<template<int, int, bool> class F, bool Nearest>
BlitRowFunction PickFamilyMember(uint32_t srcBytes, uint32_t dstBytes)
{
    return DispatchBytes(srcBytes, [&]<int S>() {
        return DispatchBytes(dstBytes, [&]<int D>() { return F<S, D, Nearest>::kFunction; });
    });
}
} // namespace

const uint8_t (&LuminanceWeightTable())[256][4]
{
    struct Table
    {
        uint8_t entries[256][4];
        Table()
        {
            for (int i = 0; i < 256; ++i)
            {
                const float value = float(i);
                entries[i][0] = uint8_t(value * 0.114f);
                entries[i][1] = uint8_t(value * 0.587f);
                entries[i][2] = uint8_t(value * 0.299f);
                entries[i][3] = 0;
            }
        }
    };
    static const Table table;
    return table.entries;
}

void BuildBlitConverter(BlitConverter& c, const PixelFormatDescriptor& dst, const PixelFormatDescriptor& src,
                        uint32_t operation, BlitPathChoice paths)
{
    c = BlitConverter{};
    if (dst.BytesPerPixel() > 4 || src.BytesPerPixel() > 4 || dst.BytesPerPixel() == 0 || src.BytesPerPixel() == 0)
        return;
    c.operation = operation;
    c.dst = dst;
    c.src = src;
    const uint32_t srcBytes = src.BytesPerPixel();
    const uint32_t dstBytes = dst.BytesPerPixel();

    if (operation == kBlitScaleNearest)
    {
        c.rowFunction = DispatchBytes(srcBytes, []<int N>() { return BlitRowFunction(&NearestCopyRow<N>); });
        return;
    }
    if (operation == kBlitScaleBilinear)
    {
        BuildBilinearConverter(c, paths);
        return;
    }
    if (operation != kBlitConvert && operation != kBlitConvertScaleNearest)
        return;

    const bool nearest = operation == kBlitConvertScaleNearest;
    c.alphaFill = src.alphaMask == 0 ? dst.alphaMask : 0;
    FillColorTerm(c.channel[kChannelAlpha], src.alphaMask, dst.alphaMask);
    if (dst.IsLuminance())
    {
        for (PixelChannel ch : {kChannelBlue, kChannelGreen, kChannelRed})
            FillEightBitTerm(c.channel[ch], SourceMask(src, ch));
        // The 8-bit luminance lands on the destination's blue mask; a
        // destination without one (Alpha8) drops it.
        if (dst.blueMask != 0)
        {
            SetShift(c.luminance, TopBit(dst.blueMask) - 7);
            c.luminance.movedMask = dst.blueMask & MoveBy(0xFF, TopBit(dst.blueMask) - 7);
        }
        c.rowFunction = nearest ? PickFamilyMember<LuminanceFamily, true>(srcBytes, dstBytes)
                                : PickFamilyMember<LuminanceFamily, false>(srcBytes, dstBytes);
        return;
    }
    for (PixelChannel ch : {kChannelBlue, kChannelGreen, kChannelRed})
        FillColorTerm(c.channel[ch], SourceMask(src, ch), dst.Mask(ch));
    c.rowFunction = nearest ? PickFamilyMember<ConvertFamily, true>(srcBytes, dstBytes)
                            : PickFamilyMember<ConvertFamily, false>(srcBytes, dstBytes);
}
} // namespace blit
