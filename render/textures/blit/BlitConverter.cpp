#include "render/textures/blit/BlitConverter.h"

namespace blit
{
namespace
{
constexpr int32_t TopBit(uint32_t mask) { return 31 - std::countl_zero(mask); }
constexpr int32_t Width(uint32_t mask) { return TopBit(mask) - std::countr_zero(mask) + 1; }

// Moves value by shift (left when positive, right otherwise).
constexpr uint32_t MoveBy(uint32_t value, int32_t shift) { return shift > 0 ? value << shift : value >> -shift; }

constexpr void SetShift(BlitChannelTerm& term, int32_t shift)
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
constexpr uint32_t SourceMask(const PixelFormatDescriptor& src, PixelChannel channel)
{
    if (channel != kChannelAlpha && src.IsLuminance())
        return src.blueMask;
    return src.Mask(channel);
}

// Rule for a colour destination: the channel's top bit lands on the
// destination's top bit; widening repeats the top bits once.
constexpr BlitChannelTerm ColorTerm(uint32_t s, uint32_t d)
{
    BlitChannelTerm term{};
    if (s == 0 || d == 0)
        return term;
    SetShift(term, TopBit(d) - TopBit(s));
    term.movedMask = d & MoveBy(s, TopBit(d) - TopBit(s));
    // A 32-bit source channel is never widened; keep the shift defined.
    term.replicationShift = Width(s) < 32 ? Width(s) : 0;
    term.destinationMask = d;
    return term;
}

// Rule for a luminance destination's colour inputs: each brought to 8 bits.
constexpr BlitChannelTerm EightBitTerm(uint32_t s)
{
    BlitChannelTerm term{};
    if (s == 0)
        return term;
    SetShift(term, 7 - TopBit(s));
    term.movedMask = 0xFF & MoveBy(s, 7 - TopBit(s));
    return term;
}

// The terms of a conversion into a colour layout (no row function).
constexpr BlitConverter ColorConverter(const PixelFormatDescriptor& dst, const PixelFormatDescriptor& src,
                                       uint32_t operation)
{
    BlitConverter c{};
    c.operation = operation;
    c.dst = dst;
    c.src = src;
    c.alphaFill = src.alphaMask == 0 ? dst.alphaMask : 0;
    for (PixelChannel ch : {kChannelBlue, kChannelGreen, kChannelRed})
        c.channel[ch] = ColorTerm(SourceMask(src, ch), dst.Mask(ch));
    c.channel[kChannelAlpha] = ColorTerm(src.alphaMask, dst.alphaMask);
    return c;
}

// ---- Row functions of the conversion families ----

// One row of a conversion into a colour layout. Nearest-scaled conversions
// only shift (except alpha when ReplicateAlpha); plain ones replicate.
template<bool Replicate>
[[gnu::always_inline]] inline uint32_t ConvertChannel(uint32_t pixel, const BlitChannelTerm& t)
{
    const uint32_t v = Move(pixel, t);
    return Replicate ? t.destinationMask & (v | v >> t.replicationShift) : v;
}

// Walks one destination row: map turns each source pixel (pixel j, or pixel
// x_j >> 16 when Nearest) into destination pixel j.
template<int S, int D, bool Nearest, class Map>
[[gnu::always_inline]] inline void WalkRow(const BlitRowJob& job, Map map)
{
    // Locals, so that writing the destination cannot make the compiler
    // reload the job (or the terms that map captured by value).
    const uint8_t* src = job.src;
    uint8_t* dst = job.dst;
    const uint64_t count = job.count;
    const uint64_t step = job.stepX;
    uint64_t x = job.startX;
    for (uint64_t j = 0; j < count; ++j)
    {
        const uint64_t i = Nearest ? x >> 16 : j;
        x += step;
        WritePixel<D>(dst + j * D, map(ReadPixel<S>(src + i * S)));
    }
}

// A conversion into a colour layout. Nearest-scaled conversions only shift
// (except alpha when ReplicateAlpha); plain ones replicate. Constant terms
// (the fast paths) fold into the code.
template<int S, int D, bool Nearest, bool ReplicateAlpha = false>
[[gnu::always_inline]] inline void ConvertPixels(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm blue = c.channel[kChannelBlue];
    const BlitChannelTerm green = c.channel[kChannelGreen];
    const BlitChannelTerm red = c.channel[kChannelRed];
    const BlitChannelTerm alpha = c.channel[kChannelAlpha];
    const uint32_t fill = c.alphaFill;
    WalkRow<S, D, Nearest>(job, [=](uint32_t p) {
        return fill | ConvertChannel<!Nearest>(p, blue) | ConvertChannel<!Nearest>(p, green) |
               ConvertChannel<!Nearest>(p, red) | ConvertChannel<!Nearest || ReplicateAlpha>(p, alpha);
    });
}

template<int S, int D, bool Nearest>
void ConvertRow(const BlitConverter& c, const BlitRowJob& job)
{
    ConvertPixels<S, D, Nearest>(c, job);
}

template<int S, int D, bool Nearest>
void LuminanceRow(const BlitConverter& c, const BlitRowJob& job)
{
    const BlitChannelTerm blue = c.channel[kChannelBlue];
    const BlitChannelTerm green = c.channel[kChannelGreen];
    const BlitChannelTerm red = c.channel[kChannelRed];
    const BlitChannelTerm alpha = c.channel[kChannelAlpha];
    const BlitChannelTerm luminance = c.luminance;
    const uint32_t fill = c.alphaFill;
    const uint8_t (&table)[256][4] = LuminanceWeightTable();
    WalkRow<S, D, Nearest>(job, [=, &table](uint32_t p) {
        const uint32_t l = Luminance(table, Move(p, red), Move(p, green), Move(p, blue));
        return Move(l, luminance) | Move(p, alpha) | fill;
    });
}

template<int N>
void NearestCopyRow(const BlitConverter&, const BlitRowJob& job)
{
    WalkRow<N, N, true>(job, [](uint32_t p) { return p; });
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

// ---- Fast paths: the generic rule with the terms of a known layout pair
// fixed at compile time, so shifts and masks become constants ----

template<const BlitConverter& K, bool Nearest, bool ReplicateAlpha>
void FixedConvertRow(const BlitConverter&, const BlitRowJob& job)
{
    ConvertPixels<int(K.src.BytesPerPixel()), int(K.dst.BytesPerPixel()), Nearest, ReplicateAlpha>(K, job);
}

struct FastConversion
{
    PixelFormatDescriptor src;
    PixelFormatDescriptor dst;
    BlitRowFunction convert;          // operation 2
    BlitRowFunction convertNearest;   // operation 3, or null
};

enum NearestFastPath { kNoNearestPath, kNearestPath, kNearestPathReplicatingAlpha };

template<const BlitConverter& K, NearestFastPath N>
constexpr FastConversion Fast()
{
    BlitRowFunction nearest = nullptr;
    if constexpr (N == kNearestPath)
        nearest = &FixedConvertRow<K, true, false>;
    else if constexpr (N == kNearestPathReplicatingAlpha)
        nearest = &FixedConvertRow<K, true, true>;
    return FastConversion{K.src, K.dst, &FixedConvertRow<K, false, false>, nearest};
}

constexpr BlitConverter Terms(const PixelFormatDescriptor& src, const PixelFormatDescriptor& dst)
{
    return ColorConverter(dst, src, kBlitConvert);
}

namespace L = layouts;
constexpr BlitConverter k565ToBGR24 = Terms(L::RGB565(), L::BGR24());
constexpr BlitConverter k565To4444 = Terms(L::RGB565(), L::ARGB4444());
constexpr BlitConverter k565ToBGRA32 = Terms(L::RGB565(), L::BGRA32());
constexpr BlitConverter k565ToRGB24 = Terms(L::RGB565(), L::RGB24());
constexpr BlitConverter kBGR24To565 = Terms(L::BGR24(), L::RGB565());
constexpr BlitConverter kBGR24To4444 = Terms(L::BGR24(), L::ARGB4444());
constexpr BlitConverter kBGR24ToBGRA32 = Terms(L::BGR24(), L::BGRA32());
constexpr BlitConverter k4444To565 = Terms(L::ARGB4444(), L::RGB565());
constexpr BlitConverter k4444ToBGR24 = Terms(L::ARGB4444(), L::BGR24());
constexpr BlitConverter k4444ToBGRA32 = Terms(L::ARGB4444(), L::BGRA32());
constexpr BlitConverter k4444ToRGBA32 = Terms(L::ARGB4444(), L::RGBA32());
constexpr BlitConverter kBGRA32To565 = Terms(L::BGRA32(), L::RGB565());
constexpr BlitConverter kBGRA32ToBGR24 = Terms(L::BGRA32(), L::BGR24());
constexpr BlitConverter kBGRA32To4444 = Terms(L::BGRA32(), L::ARGB4444());
constexpr BlitConverter kRGBA4444ToBGRA32 = Terms(L::RGBA4444(), L::BGRA32());
constexpr BlitConverter kRGBA4444ToRGBA32 = Terms(L::RGBA4444(), L::RGBA32());

// Every fast path writes what the generic function writes, except that the
// nearest-scaled ARGB4444 to BGRA32 path widens alpha by replication.
constexpr FastConversion kFastConversions[] = {
    Fast<k565ToBGR24, kNearestPath>(),      Fast<k565To4444, kNearestPath>(),
    Fast<k565ToBGRA32, kNearestPath>(),     Fast<k565ToRGB24, kNoNearestPath>(),
    Fast<kBGR24To565, kNearestPath>(),      Fast<kBGR24To4444, kNearestPath>(),
    Fast<kBGR24ToBGRA32, kNearestPath>(),   Fast<k4444To565, kNearestPath>(),
    Fast<k4444ToBGR24, kNearestPath>(),     Fast<k4444ToBGRA32, kNearestPathReplicatingAlpha>(),
    Fast<k4444ToRGBA32, kNoNearestPath>(),  Fast<kBGRA32To565, kNearestPath>(),
    Fast<kBGRA32ToBGR24, kNearestPath>(),   Fast<kBGRA32To4444, kNearestPath>(),
    Fast<kRGBA4444ToBGRA32, kNoNearestPath>(), Fast<kRGBA4444ToRGBA32, kNoNearestPath>(),
};

BlitRowFunction ConversionFastPath(const PixelFormatDescriptor& dst, const PixelFormatDescriptor& src, bool nearest)
{
    for (const FastConversion& f : kFastConversions)
        if (IsSamePixelFormat(f.src, src) && IsSamePixelFormat(f.dst, dst))
            return nearest ? f.convertNearest : f.convert;
    return nullptr;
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
    if (paths == kBlitAllowFastPaths)
    {
        c.rowFunction = ConversionFastPath(dst, src, nearest);
        if (c.rowFunction != nullptr)
            return;
    }
    if (dst.IsLuminance())
    {
        c.alphaFill = src.alphaMask == 0 ? dst.alphaMask : 0;
        c.channel[kChannelAlpha] = ColorTerm(src.alphaMask, dst.alphaMask);
        for (PixelChannel ch : {kChannelBlue, kChannelGreen, kChannelRed})
            c.channel[ch] = EightBitTerm(SourceMask(src, ch));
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
    c = ColorConverter(dst, src, operation);
    c.rowFunction = nearest ? PickFamilyMember<ConvertFamily, true>(srcBytes, dstBytes)
                            : PickFamilyMember<ConvertFamily, false>(srcBytes, dstBytes);
}
} // namespace blit
