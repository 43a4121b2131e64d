#pragma once
#include "render/textures/blit/PixelFormatDescriptor.h"
#include <cstdint>

// The software blitter: copies, converts, scales, clears and flips images in
// memory. It knows pixel layouts only through PixelFormatDescriptor.
namespace blit
{
// How BlitSurfaces treats a size difference.
enum BlitMode
{
    kBlitModeNone = 0,       // the shared top-left region is copied or converted
    kBlitModeNearest = 1,    // nearest-neighbour scaling
    kBlitModeBilinear = 2,   // bilinear scaling
};

// Channels ClearSurface writes.
enum ClearChannels
{
    kClearColor = 1,
    kClearAlpha = 2,
    kClearAll = 3,
};

// One image as the blitter sees it: a view of pixels owned elsewhere, or an
// owning surface (row bytes = width x bytes per pixel, one spare pixel past
// the last row, contents uninitialised).
class BlitSurface
{
public:
    BlitSurface() { Reset(); }
    BlitSurface(uint64_t width, uint64_t height, const PixelFormatDescriptor& format);
    ~BlitSurface();
    BlitSurface(const BlitSurface&) = delete;
    BlitSurface& operator=(const BlitSurface&) = delete;

    void InitView(uint64_t width, uint64_t height, uint64_t rowBytes, const PixelFormatDescriptor& format,
                  void* data);
    // Empties the surface (an owned buffer is released first).
    void Reset();

    uint64_t width;
    uint64_t height;
    uint64_t rowBytes;
    PixelFormatDescriptor format;
    uint8_t* data;   // first byte of the top row

private:
    bool m_Owned = false;
};

struct BlitRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Copies src into dst, converting layouts and scaling by mode. Empty surfaces
// (zero size or no data) leave dst untouched.
void BlitSurfaces(const BlitSurface& dst, const BlitSurface& src, BlitMode mode);
// Places all of src with its top-left corner at (x, y) of dst, clipped,
// converted, never scaled.
void BlitSurfaceAt(const BlitSurface& dst, int32_t x, int32_t y, const BlitSurface& src);
// Writes the intersection of a and b to out when they overlap.
bool IntersectBlitRects(BlitRect& out, const BlitRect& a, const BlitRect& b);

// Fills every pixel with one colour given as the word blue | green << 8 |
// red << 16 | alpha << 24, touching only the ClearChannels bits. Integer
// layouts only; float and half surfaces are refused with an error report.
void ClearSurface(const BlitSurface& surface, uint32_t colorBGRA, int channels);
// Reverses the order of the rows in place (any layout).
void FlipSurfaceVertical(const BlitSurface& surface);
} // namespace blit
