#pragma once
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

    uint32_t BytesPerPixel() const { return (flags >> 3) & 0x1FFF; }
    bool IsInteger() const { return (flags & kPixelFormatInteger) != 0; }
    bool IsFloat() const { return (flags & kPixelFormatFloat) != 0; }
    bool IsHalf() const { return (flags & kPixelFormatHalf) != 0; }
    bool IsLuminance() const { return (flags & kPixelFormatLuminance) != 0; }
    // A layout of no kind (an unsupported format) takes part in no conversion.
    bool IsSupported() const { return (flags & (kPixelFormatInteger | kPixelFormatFloat | kPixelFormatHalf)) != 0; }
    uint32_t Mask(PixelChannel channel) const;
};

// An integer layout of 8 to 32 bits per pixel, described by its channel masks.
PixelFormatDescriptor MakeMaskPixelFormat(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                          uint32_t alpha);
// An 8-bit single-channel layout: luminance in the blue mask, or Alpha8 (blue
// mask 0, alpha mask 0xFF, so its colour reads as black).
PixelFormatDescriptor MakeLuminancePixelFormat(uint32_t blue, uint32_t alpha);
// A layout of float (or, with half set, half-float) elements; each mask is one
// presence bit whose index is the channel's element index.
PixelFormatDescriptor MakeElementPixelFormat(uint32_t bitsPerPixel, bool half, uint32_t red, uint32_t green,
                                             uint32_t blue, uint32_t alpha);

// Same layout: flags and the four masks are equal.
bool IsSamePixelFormat(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b);

// The named layouts the blitter itself works with.
namespace layouts
{
PixelFormatDescriptor BGRA32();
PixelFormatDescriptor RGBA32();
PixelFormatDescriptor ARGB32();
PixelFormatDescriptor BGR24();
PixelFormatDescriptor RGB24();
PixelFormatDescriptor RGB565();
PixelFormatDescriptor ARGB4444();
PixelFormatDescriptor RGBA4444();
PixelFormatDescriptor Luminance8();
PixelFormatDescriptor Alpha8();
} // namespace layouts
} // namespace blit
