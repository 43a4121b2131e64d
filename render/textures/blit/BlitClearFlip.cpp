/*
 * Clears a surface to a colour and flips it upside down, both in place. A clear builds one pixel
 * value and one write mask from the layout's channel masks, then merges them into the stored
 * pixels row by row. A flip swaps whole row spans from the outside inwards.
 */
#include "core/log/LogOutput.h"
#include "render/textures/blit/BlitConverter.h"
#include <algorithm>

namespace blit
{
namespace
{
int32_t TopBit(uint32_t mask) { return 31 - std::countl_zero(mask); }

// Moves value so that bit `from` lands on bit `to`.
uint32_t MoveBit(uint32_t value, int32_t from, int32_t to) { return to > from ? value << (to - from) : value >> (from - to); }

// The colour word's part of one channel (top bit colourTop) placed on mask.
uint32_t PlaceChannel(uint32_t color, int32_t colorTop, uint32_t mask)
{
    // For RGB565 green, colour 0x0000FF00 has top bit 15 and the mask 0x07E0 has top bit 10:
    // shifting right by 5 gives 0x07F8, masked to 0x07E0.
    return mask == 0 ? 0 : MoveBit(color, colorTop, TopBit(mask)) & mask;
}

template<int N>
void FillMasked(const BlitSurface& surface, uint32_t value, uint32_t writeMask)
{
    for (uint64_t y = 0; y < surface.height; ++y)
    {
        uint8_t* p = surface.data + y * surface.rowBytes;
        for (uint64_t x = 0; x < surface.width; ++x, p += N)
            WritePixel<N>(p, (value & writeMask) | (ReadPixel<N>(p) & ~writeMask));
    }
}
} // namespace

void ClearSurface(const BlitSurface& surface, uint32_t color, int channels)
{
    const PixelFormatDescriptor& f = surface.format;
    if (!f.IsInteger())
    {
        ReportError(LogModeError, __LINE__, "%s", "Clearing float images not supported in player");
        return;
    }
    // DispatchBytes treats 0 as four bytes, so an empty layout has to stop here.
    if (surface.width == 0 || surface.height == 0 || surface.data == nullptr || f.BytesPerPixel() == 0 ||
        f.BytesPerPixel() > 4)
        return;
    uint32_t writeMask = 0;
    uint32_t value = 0;
    if (f.IsLuminance())
    {
        if (channels & kClearColor)
            writeMask |= f.blueMask;
        // The three truncated weights of white sum to 76 + 149 + 29 = 254, so the result fits 8
        // bits.
        const uint32_t l = Luminance((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
        value |= PlaceChannel(l, 7, f.blueMask);
    }
    else
    {
        if (channels & kClearColor)
            writeMask |= f.redMask | f.greenMask | f.blueMask;
        value |= PlaceChannel(color, 23, f.redMask) | PlaceChannel(color, 15, f.greenMask) |
                 PlaceChannel(color, 7, f.blueMask);
    }
    if (channels & kClearAlpha)
        writeMask |= f.alphaMask;
    // Set even when alpha is not being cleared; FillMasked drops value bits outside writeMask.
    value |= PlaceChannel(color, 31, f.alphaMask);
    DispatchBytes(f.BytesPerPixel(), [&]<int N>() { FillMasked<N>(surface, value, writeMask); });
}

void FlipSurfaceVertical(const BlitSurface& surface)
{
    if (surface.width == 0 || surface.height < 2 || surface.data == nullptr)
        return;
    // Exchanging the bytes of each pixel span gives the same rows whatever
    // the element size of the layout; row padding is not moved.
    const uint64_t span = surface.width * surface.format.BytesPerPixel();
    uint8_t* top = surface.data;
    uint8_t* bottom = surface.data + surface.rowBytes * (surface.height - 1);
    // With an odd height the pointers meet on the middle row, which stays put.
    for (; top < bottom; top += surface.rowBytes, bottom -= surface.rowBytes)
        std::swap_ranges(top, top + span, bottom);
}
} // namespace blit
