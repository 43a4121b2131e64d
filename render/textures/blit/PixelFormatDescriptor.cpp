/*
 * Builds pixel layout descriptors from channel masks and compares them. The public makers only
 * choose the flag bits; Make stores the masks and has FillChannelBytes derive each channel's width
 * and top bit from them.
 */
#include "render/textures/blit/PixelFormatDescriptor.h"
#include <bit>

namespace blit
{
namespace
{
void FillChannelBytes(PixelFormatDescriptor& d)
{
    // The order must match PixelChannel, whose values index both byte arrays.
    const uint32_t masks[kChannelCount] = {d.blueMask, d.greenMask, d.redMask, d.alphaMask};
    for (int c = 0; c < kChannelCount; ++c)
    {
        // An empty mask has no top or low bit to measure, so it gets the marker values 0 and 0xFF.
        if (masks[c] == 0)
        {
            d.channelWidth[c] = 0;
            d.channelTopBit[c] = 0xFF;
            continue;
        }
        // The green mask 0x07E0 has top bit 10 and low bit 5, hence width 6. For a float or half
        // presence bit the width is 1 and the top bit is the element index.
        const int top = 31 - std::countl_zero(masks[c]);
        const int low = std::countr_zero(masks[c]);
        d.channelWidth[c] = uint8_t(top - low + 1);
        d.channelTopBit[c] = uint8_t(top);
    }
}

PixelFormatDescriptor Make(uint32_t flags, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    PixelFormatDescriptor d{};
    d.flags = flags;
    d.redMask = red;
    d.greenMask = green;
    d.blueMask = blue;
    d.alphaMask = alpha;
    // Has to follow the mask assignments, since it reads them back from d.
    FillChannelBytes(d);
    return d;
}
} // namespace

uint32_t PixelFormatDescriptor::Mask(PixelChannel channel) const
{
    switch (channel)
    {
    case kChannelBlue: return blueMask;
    case kChannelGreen: return greenMask;
    case kChannelRed: return redMask;
    default: return alphaMask;
    }
}

PixelFormatDescriptor MakeMaskPixelFormat(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                          uint32_t alpha)
{
    // The bit count shares the word with the flags, so it must fit the low 16 bits.
    return Make(bitsPerPixel | kPixelFormatInteger | kPixelFormatColor, red, green, blue, alpha);
}

PixelFormatDescriptor MakeLuminancePixelFormat(uint32_t blue, uint32_t alpha)
{
    return Make(8 | kPixelFormatInteger | kPixelFormatLuminance, 0, 0, blue, alpha);
}

PixelFormatDescriptor MakeElementPixelFormat(uint32_t bitsPerPixel, bool half, uint32_t red, uint32_t green,
                                             uint32_t blue, uint32_t alpha)
{
    return Make(bitsPerPixel | (half ? kPixelFormatHalf : kPixelFormatFloat) | kPixelFormatColor, red, green, blue,
                alpha);
}

bool IsSamePixelFormat(const PixelFormatDescriptor& a, const PixelFormatDescriptor& b)
{
    // The width and top-bit bytes follow from the masks, so comparing them would add nothing.
    return a.flags == b.flags && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

namespace layouts
{
// The 32-bit and 24-bit names list channels from the lowest byte of the pixel value upward: blue
// is 0xFF here.
PixelFormatDescriptor BGRA32() { return MakeMaskPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
PixelFormatDescriptor RGBA32() { return MakeMaskPixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000); }
PixelFormatDescriptor ARGB32() { return MakeMaskPixelFormat(32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF); }
PixelFormatDescriptor BGR24() { return MakeMaskPixelFormat(24, 0xFF0000, 0xFF00, 0xFF, 0); }
PixelFormatDescriptor RGB24() { return MakeMaskPixelFormat(24, 0xFF, 0xFF00, 0xFF0000, 0); }
// The 16-bit names run the other way, from the highest bits down: red is 0xF800 here.
PixelFormatDescriptor RGB565() { return MakeMaskPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
PixelFormatDescriptor ARGB4444() { return MakeMaskPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
PixelFormatDescriptor RGBA4444() { return MakeMaskPixelFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F); }
PixelFormatDescriptor Luminance8() { return MakeLuminancePixelFormat(0xFF, 0); }
PixelFormatDescriptor Alpha8() { return MakeLuminancePixelFormat(0, 0xFF); }
} // namespace layouts
} // namespace blit
