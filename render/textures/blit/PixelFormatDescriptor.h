#pragma once
#include <bit>
#include <cstdint>

namespace blit
{
// Flag bits of a pixel layout. Bits 0-15 hold the bits per pixel.
enum PixelFormatFlags : uint32_t
{
    kPixelFormatBitsMask = 0xFFFF,
    kPixelFormatLuminance = 0x08000000,   // red, green and blue all come from the blue mask
    kPixelFormatColor = 0x10000000,
    kPixelFormatFloat = 0x20000000,       // channels are 32-bit floats
    kPixelFormatHalf = 0x40000000,        // channels are 16-bit half floats
    kPixelFormatInteger = 0x80000000,     // channels are bit fields given by masks
};

// Channel order of the width and top-bit bytes.
enum PixelChannel { kChannelBlue = 0, kChannelGreen = 1, kChannelRed = 2, kChannelAlpha = 3, kChannelCount = 4 };

// A pixel layout: integer layouts by bit masks, float and half layouts by
// presence bits whose bit index is the element index of the channel.
struct PixelFormatDescriptor
{
    uint32_t flags;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint8_t channelWidth[kChannelCount];    // blue, green, red, alpha; 0 for an empty mask
    uint8_t channelTopBit[kChannelCount];   // highest set bit; 0xFF for an empty mask

    constexpr uint32_t BytesPerPixel() const { return (flags >> 3) & 0x1FFF; }
    constexpr bool IsInteger() const { return (flags & kPixelFormatInteger) != 0; }
    constexpr bool IsFloat() const { return (flags & kPixelFormatFloat) != 0; }
    constexpr bool IsHalf() const { return (flags & kPixelFormatHalf) != 0; }
    constexpr bool IsLuminance() const { return (flags & kPixelFormatLuminance) != 0; }
    // A layout of no kind (an unsupported format) takes part in no conversion.
    constexpr bool IsSupported() const { return (flags & (kPixelFormatInteger | kPixelFormatFloat | kPixelFormatHalf)) != 0; }
    constexpr uint32_t Mask(PixelChannel channel) const
    {
        return channel == kChannelBlue ? blueMask
             : channel == kChannelGreen ? greenMask
             : channel == kChannelRed ? redMask
                                       : alphaMask;
    }
};

namespace detail
{
constexpr PixelFormatDescriptor MakePixelFormat(uint32_t flags, uint32_t red, uint32_t green, uint32_t blue,
                                                uint32_t alpha)
{
    PixelFormatDescriptor d{flags, red, green, blue, alpha, {}, {}};
    const uint32_t masks[kChannelCount] = {blue, green, red, alpha};
    for (int c = 0; c < kChannelCount; ++c)
    {
        const int top = masks[c] != 0 ? 31 - std::countl_zero(masks[c]) : -1;
        const int low = masks[c] != 0 ? std::countr_zero(masks[c]) : 0;
        d.channelWidth[c] = masks[c] != 0 ? uint8_t(top - low + 1) : uint8_t(0);
        d.channelTopBit[c] = masks[c] != 0 ? uint8_t(top) : uint8_t(0xFF);
    }
    return d;
}
} // namespace detail

// An integer layout of 8 to 32 bits per pixel, described by its channel masks.
constexpr PixelFormatDescriptor MakeMaskPixelFormat(uint32_t bitsPerPixel, uint32_t red, uint32_t green,
                                                    uint32_t blue, uint32_t alpha)
{
    return detail::MakePixelFormat(bitsPerPixel | kPixelFormatInteger | kPixelFormatColor, red, green, blue, alpha);
}
// An 8-bit single-channel layout: luminance in the blue mask, or Alpha8 (blue
// mask 0, alpha mask 0xFF, so its colour reads as black).
constexpr PixelFormatDescriptor MakeLuminancePixelFormat(uint32_t blue, uint32_t alpha)
{
    return detail::MakePixelFormat(8 | kPixelFormatInteger | kPixelFormatLuminance, 0, 0, blue, alpha);
}
// A layout of float (or, with half set, half-float) elements; each mask is one
// presence bit whose index is the channel's element index.
constexpr PixelFormatDescriptor MakeElementPixelFormat(uint32_t bitsPerPixel, bool half, uint32_t red,
                                                       uint32_t green, uint32_t blue, uint32_t alpha)
{
    return detail::MakePixelFormat(bitsPerPixel | (half ? kPixelFormatHalf : kPixelFormatFloat) | kPixelFormatColor,
                                   red, green, blue, alpha);
}

// Same layout: flags and the four masks are equal.
constexpr bool IsSamePixelFormat(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b)
{
    return a.flags == b.flags && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

// The named layouts the blitter itself works with.
namespace layouts
{
constexpr PixelFormatDescriptor BGRA32() { return MakeMaskPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
constexpr PixelFormatDescriptor RGBA32() { return MakeMaskPixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000); }
constexpr PixelFormatDescriptor ARGB32() { return MakeMaskPixelFormat(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF); }
constexpr PixelFormatDescriptor BGR24() { return MakeMaskPixelFormat(24, 0xFF0000, 0xFF00, 0xFF, 0); }
constexpr PixelFormatDescriptor RGB24() { return MakeMaskPixelFormat(24, 0xFF, 0xFF00, 0xFF0000, 0); }
constexpr PixelFormatDescriptor RGB565() { return MakeMaskPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
constexpr PixelFormatDescriptor ARGB4444() { return MakeMaskPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
constexpr PixelFormatDescriptor RGBA4444() { return MakeMaskPixelFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F); }
constexpr PixelFormatDescriptor Luminance8() { return MakeLuminancePixelFormat(0xFF, 0); }
constexpr PixelFormatDescriptor Alpha8() { return MakeLuminancePixelFormat(0, 0xFF); }
} // namespace layouts
} // namespace blit
