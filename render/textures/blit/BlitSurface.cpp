/*
 * Sorts each blit by layout, size and mode and carries it out row by row. BlitSurfaces is the
 * entry: unscaled blits between equal layouts are copied as bytes, integer pairs go through the
 * row function of a BlitConverter, and the rest is passed to BlitFloatSurfaces. BlitSurfaceAt
 * clips first and then enters the same path through two non-owning views. Scaled positions are
 * 16.16 fixed point, with one start and one step per axis.
 */
#include "render/textures/blit/BlitSurface.h"
#include "render/textures/blit/BlitConverter.h"
#include "render/textures/blit/BlitFloat.h"
#include <algorithm>
#include <cstring>

namespace blit
{
BlitSurface::BlitSurface(uint64_t w, uint64_t h, const PixelFormatDescriptor& f)
{
    // data is still unset here; Reset leaves it alone because m_Owned starts out false.
    Reset();
    const uint64_t bytes = f.BytesPerPixel();
    width = w;
    height = h;
    format = f;
    rowBytes = w * bytes;
    // One spare pixel past the last row.
    data = new uint8_t[rowBytes * h + bytes];
    m_Owned = true;
}

BlitSurface::~BlitSurface()
{
    if (m_Owned)
        delete[] data;
}

void BlitSurface::InitView(uint64_t w, uint64_t h, uint64_t r, const PixelFormatDescriptor& f, void* d)
{
    // Releases a buffer owned so far and leaves m_Owned false, so the caller's memory is not
    // deleted by this surface and must outlive the view.
    Reset();
    width = w;
    height = h;
    rowBytes = r;
    format = f;
    data = static_cast<uint8_t*>(d);
}

void BlitSurface::Reset()
{
    if (m_Owned)
        delete[] data;
    width = 0;
    height = 0;
    rowBytes = 0;
    format = PixelFormatDescriptor{};
    data = nullptr;
    m_Owned = false;
}

// Works with inclusive edges: {0,0,4,4} and {2,1,4,4} have right edges 3 and 5, which gives x 2, y
// 1, width 3 - 2 + 1 = 2 and height 3. out is written only on success.
bool IntersectBlitRects(BlitRect& out, const BlitRect& a, const BlitRect& b)
{
    // 64-bit edges: a rectangle near the int32 limits cannot wrap around.
    const int64_t aRight = int64_t(a.x) + a.width - 1;
    const int64_t aBottom = int64_t(a.y) + a.height - 1;
    const int64_t bRight = int64_t(b.x) + b.width - 1;
    const int64_t bBottom = int64_t(b.y) + b.height - 1;
    if (!(aRight + 1 > b.x && aBottom + 1 > b.y && a.x <= bRight && a.y <= bBottom))
        return false;
    const int64_t x = std::max(a.x, b.x);
    const int64_t y = std::max(a.y, b.y);
    const int64_t right = std::min(aRight, bRight);
    const int64_t bottom = std::min(aBottom, bBottom);
    // Catches empty rectangles: one of width 0 at x 2, inside a span of 0 to 3, passes the test
    // above but has right edge 1.
    if (right < x || bottom < y)
        return false;
    out.x = int32_t(x);
    out.y = int32_t(y);
    out.width = int32_t(right - x + 1);
    out.height = int32_t(bottom - y + 1);
    return true;
}

// Samples at the middle of each step. 4 to 2 gives step 2.0 and start 1.0, so pixels 1 and 3; 2 to
// 4 gives 0.25, 0.75, 1.25, 1.75, so pixels 0, 0, 1, 1. d must not be zero.
BlitAxisWalk NearestAxisWalk(uint64_t s, uint64_t d)
{
    const uint64_t step = (s << 16) / d;
    return BlitAxisWalk{step / 2, step};
}

BlitAxisWalk BilinearAxisWalk(uint64_t s, uint64_t d)
{
    // Shrinking maps destination pixel centres onto source pixel centres;
    // growing puts the first and last pixels exactly on the source's.
    if (d < s)
    {
        // With d < s the step is at least 65536, so the unsigned start cannot go below zero. 4 to
        // 2 starts at 0.5 and steps by 2.0.
        const uint64_t step = (s << 16) / d;
        return BlitAxisWalk{step / 2 - 32768, step};
    }
    // 2 to 3 gives 65536 / 2 = 32768, so positions 0, 0.5 and 1. A single destination pixel
    // divides by 1 instead of 0.
    return BlitAxisWalk{0, ((s << 16) - 65536) / (d > 1 ? d - 1 : 1)};
}

void WalkScaledRows(const BlitConverter& converter, const BlitSurface& dst, const BlitSurface& src,
                    const BlitAxisWalk& walkX, const BlitAxisWalk& walkY)
{
    BlitRowJob job;
    job.count = dst.width;
    job.startX = walkX.start;
    job.stepX = walkX.step;
    for (uint64_t r = 0; r < dst.height; ++r)
    {
        const uint64_t y = walkY.start + r * walkY.step;
        const uint64_t row = y >> 16;
        // The last row is paired with itself, so blending never reads below the image.
        const uint64_t next = row + 1 < src.height ? row + 1 : row;
        job.dst = dst.data + r * dst.rowBytes;
        job.src = src.data + row * src.rowBytes;
        job.srcNext = src.data + next * src.rowBytes;
        job.fracY = uint32_t(y & 0xFFFF);
        converter.rowFunction(converter, job);
    }
}

void BlitIntegerSurfaces(const BlitSurface& dst, const BlitSurface& src, uint32_t operation, BlitPathChoice paths)
{
    BlitConverter converter;
    BuildBlitConverter(converter, dst.format, src.format, operation, paths);
    if (converter.rowFunction == nullptr)
        return;
    if (operation == kBlitConvert)
    {
        // Zeroed, since an unscaled job sets no start, step or fraction; srcNext is simply the row
        // itself.
        BlitRowJob job{};
        job.count = std::min(src.width, dst.width);
        const uint64_t rows = std::min(src.height, dst.height);
        for (uint64_t r = 0; r < rows; ++r)
        {
            job.dst = dst.data + r * dst.rowBytes;
            job.src = src.data + r * src.rowBytes;
            job.srcNext = job.src;
            converter.rowFunction(converter, job);
        }
        return;
    }
    if (operation == kBlitScaleBilinear)
        WalkScaledRows(converter, dst, src, BilinearAxisWalk(src.width, dst.width),
                       BilinearAxisWalk(src.height, dst.height));
    else
        WalkScaledRows(converter, dst, src, NearestAxisWalk(src.width, dst.width),
                       NearestAxisWalk(src.height, dst.height));
}

void BlitSurfaces(const BlitSurface& dst, const BlitSurface& src, BlitMode mode)
{
    if (dst.width == 0 || dst.height == 0 || dst.data == nullptr || src.width == 0 || src.height == 0 ||
        src.data == nullptr)
        return;
    if (!dst.format.IsSupported() || !src.format.IsSupported())
        return;
    const bool same = IsSamePixelFormat(src.format, dst.format);
    const bool resized = src.width != dst.width || src.height != dst.height;
    const bool scales = resized && (mode == kBlitModeNearest || mode == kBlitModeBilinear);
    // Bit 1 means scaling, bit 2 a layout change. The bilinear bit 4 needs equal layouts, so a
    // resized bilinear request gives 5 for equal layouts and 3 for differing ones.
    uint32_t operation = (scales ? 1u : 0u) | (same ? 0u : 2u);
    if (scales && mode == kBlitModeBilinear && same)
        operation |= 4;

    if (operation == kBlitCopy)
    {
        // Only the shared pixels of each row are copied, so the two row strides may differ and
        // padding stays untouched.
        const uint64_t bytes = std::min(src.width, dst.width) * src.format.BytesPerPixel();
        const uint64_t rows = std::min(src.height, dst.height);
        for (uint64_t r = 0; r < rows; ++r)
            std::memmove(dst.data + r * dst.rowBytes, src.data + r * src.rowBytes, bytes);
        return;
    }
    if (dst.format.IsInteger() && src.format.IsInteger())
    {
        BlitIntegerSurfaces(dst, src, operation, kBlitAllowFastPaths);
        return;
    }
    BlitFloatSurfaces(dst, src, mode);
}

void BlitSurfaceAt(const BlitSurface& dst, int32_t x, int32_t y, const BlitSurface& src)
{
    // Sizes beyond the int32 range are clipped to it; such surfaces are only
    // ever placed at positions inside that range.
    const auto clamp = [](uint64_t v) { return int32_t(std::min<uint64_t>(v, INT32_MAX)); };
    BlitRect r;
    if (!IntersectBlitRects(r, BlitRect{0, 0, clamp(dst.width), clamp(dst.height)},
                            BlitRect{x, y, clamp(src.width), clamp(src.height)}))
        return;
    // Must come before the views are built: an offset added to a null pointer would get past the
    // null check in BlitSurfaces.
    if (dst.data == nullptr || src.data == nullptr)
        return;
    // Both views have the clipped size, so nothing is scaled, and keep the stride of their
    // surface. With x = -2 the region starts at dst column 0 and at src column 0 - (-2) = 2.
    BlitSurface dstView;
    dstView.InitView(uint64_t(r.width), uint64_t(r.height), dst.rowBytes, dst.format,
                     dst.data + uint64_t(r.y) * dst.rowBytes + uint64_t(r.x) * dst.format.BytesPerPixel());
    BlitSurface srcView;
    srcView.InitView(uint64_t(r.width), uint64_t(r.height), src.rowBytes, src.format,
                     src.data + uint64_t(int64_t(r.y) - y) * src.rowBytes +
                         uint64_t(int64_t(r.x) - x) * src.format.BytesPerPixel());
    BlitSurfaces(dstView, srcView, kBlitModeNone);
}
} // namespace blit
