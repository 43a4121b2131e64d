/*
 * Pixel views and the image type that owns its pixels, plus helpers for mip chains and for reading
 * pixels back as RGBA32. The format descriptor drives most of it: it decides whether a view may
 * have data, gives the bytes per pixel and describes the layout to the blitter. Blits, clears and
 * flips wrap views in BlitSurface records and leave the pixel loops to the blit code. Images
 * allocate through one function and free through another, and a null pixel pointer is the shared
 * sign of "no pixels". The readback path works on raw bytes and their length, decoding compressed
 * formats into a temporary buffer first.
 */
#include "render/textures/Image.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/blit/BlitSurface.h"
#include "render/textures/blit/HalfFloat.h"
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
using blit::PixelFormatDescriptor;

// The view as the blitter sees it; empty when the view has no data.
void ToSurface(const ImageReference& image, blit::BlitSurface& surface)
{
    // An empty view leaves the surface exactly as its default constructor made it, so callers that
    // skip their own HasData test pass that state on to the blitter.
    if (!image.HasData())
        return;
    surface.InitView(uint64_t(image.GetWidth()), uint64_t(image.GetHeight()), uint64_t(image.GetRowBytes()),
                     ImageReference::GetPixelFormatDescriptor(image.GetFormat()), image.GetImageData());
}

// The public mode is a plain int, so it is checked before the cast: a value other than nearest or
// bilinear, kBlitCopy included, becomes the unscaled mode.
blit::BlitMode ToBlitMode(int mode)
{
    return mode == blit::kBlitModeNearest || mode == blit::kBlitModeBilinear ? blit::BlitMode(mode)
                                                                               : blit::kBlitModeNone;
}

// The half tables of SetPixelFromColor, built once before first use.
math::HalfConversionTables& ImageHalfTables()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // reference is not const because ConvertFloatToHalfArray takes the tables that way.
    static math::HalfConversionTables tables = [] {
        math::HalfConversionTables built{};
        math::BuildHalfConversionTables(built);
        return built;
    }();
    return tables;
}

// A channel in 0..1 as n bits; NaN counts as 0.
uint32_t Quantize(float v, int bits)
{
    const uint32_t top = (1u << bits) - 1u;
    // Written as a negated test so that NaN, for which every comparison is false, leaves here
    // along with zero and the negatives. Converting NaN to an integer below would be undefined.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        return top;
    // Adding 0.5 before truncating rounds to the nearest step: 0.5 in 8 bits is 127.5 + 0.5 = 128,
    // and in 5 bits 15.5 + 0.5 = 16.
    return uint32_t(v * float(top) + 0.5f);
}

// Stores in the host's byte order. The copy goes through memcpy because a caller-supplied row
// stride need not keep p aligned to two bytes.
void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t word = uint16_t(value);
    std::memcpy(p, &word, sizeof(word));
}

// Out-of-range coordinates clamped to the edge or wrapped around.
int ClampCoordinate(int v, int size)
{
    if (size < 1)
        return 0;
    return v < 0 ? 0 : std::min(v, size - 1);
}

// The result lies in 0..size-1 for every v, negative ones included, and is 0 when size is below 1.
// The work is done in 64 bits because the value added can exceed the int range.
int WrapCoordinate(int v, int size)
{
    if (size < 1)
        return 0;
    int64_t w = v;
    // C++ division truncates toward zero, so enough whole sizes are added to make w non-negative
    // before the remainder is taken. With size 4, -5 gives -5 + 2 * 4 = 3, and -4 gives -4 + 8 =
    // 4, which the remainder turns into 0.
    if (w < 0)
        w += (1 - w / size) * int64_t(size);
    return int(w % size);
}

// The per-channel average of two pixels of a packed 16-bit layout.
uint16_t AveragePacked16(uint16_t a, uint16_t b, const PixelFormatDescriptor& layout)
{
    uint32_t result = 0;
    for (uint32_t mask : {layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask})
    {
        // A channel the layout lacks has mask 0, whose trailing-zero count is 32; shifting a
        // 32-bit value by that much would be undefined.
        if (mask == 0)
            continue;
        const int low = std::countr_zero(mask);
        // Each channel is moved down to bit 0 before adding, so its carry cannot spill into the
        // neighbouring channel. The halving rounds down: 31 and 30 average to 61 >> 1 = 30.
        result |= ((((a & mask) >> low) + ((b & mask) >> low)) >> 1) << low;
    }
    return uint16_t(result);
}

// dst = the average of dst and src over count pixels: per float or half
// element for float and half layouts, per channel for the packed 16-bit
// layouts, per byte for the layouts of whole-byte channels.
void AveragePixels(uint8_t* dst, const uint8_t* src, size_t count, int format)
{
    // The caller must pass a format that has a layout and two tightly packed buffers of count
    // pixels, since no row stride is taken into account.
    const PixelFormatDescriptor layout = ImageReference::GetPixelFormatDescriptor(format);
    const size_t bytes = count * layout.BytesPerPixel();
    if (layout.IsFloat())
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a;
            float b;
            std::memcpy(&a, dst + i, 4);
            std::memcpy(&b, src + i, 4);
            const float mean = (a + b) * 0.5f;
            std::memcpy(dst + i, &mean, 4);
        }
    }
    else if (layout.IsHalf())
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a;
            uint16_t b;
            std::memcpy(&a, dst + i, 2);
            std::memcpy(&b, src + i, 2);
            const uint16_t mean = blit::ConvertFloatToHalf((blit::ConvertHalfToFloat(a) + blit::ConvertHalfToFloat(b)) * 0.5f);
            std::memcpy(dst + i, &mean, 2);
        }
    }
    else if (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444 || format == kTexFormatRGB565)
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a;
            uint16_t b;
            std::memcpy(&a, dst + i, 2);
            std::memcpy(&b, src + i, 2);
            const uint16_t mean = AveragePacked16(a, b, layout);
            std::memcpy(dst + i, &mean, 2);
        }
    }
    else
    {
        // The operands are promoted to int, so the sum cannot wrap: 255 and 254 give 509 >> 1 =
        // 254.
        for (size_t i = 0; i < bytes; ++i)
            dst[i] = uint8_t((dst[i] + src[i]) >> 1);
    }
}

bool IsPVRTCFormat(int format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }

// Copies the bytes of pixel index of an uncompressed image, zeros past dataSize.
void ReadPixelBytes(const uint8_t* data, size_t dataSize, uint64_t offset, int bytes, uint8_t* out)
{
    // The bound is tested per byte, so a pixel cut off by the end of the data keeps its leading
    // bytes: with dataSize 10 and offset 8, a four-byte pixel gets two real bytes and two zeros.
    // With dataSize 0, data is never dereferenced and may be null.
    for (int i = 0; i < bytes; ++i)
        out[i] = offset + uint64_t(i) < dataSize ? data[offset + uint64_t(i)] : 0;
}

// p must hold a whole pixel of the format. Formats without a case of their own are read as four
// floats, so callers have to ask CanReadColor32 first.
ColorRGBA32 ReadColor32(const uint8_t* p, int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBA32(255, 255, 255, p[0]);
    case kTexFormatRGB24:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    case kTexFormatRGBA32:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatARGB32:
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatBGRA32:
        return ColorRGBA32(p[2], p[1], p[0], p[3]);
    case kTexFormatRGB565:
    {
        // The low byte comes first, which is the order Store16 writes on a little-endian host.
        const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        const uint32_t r = word >> 11 & 31;
        const uint32_t g = word >> 5 & 63;
        const uint32_t b = word & 31;
        // The top bits are repeated in the freed low bits so that the full range is reached: a red
        // of 31 becomes 248 | 7 = 255, where a plain shift would stop at 248; 16 becomes 128 | 4 =
        // 132.
        return ColorRGBA32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
    }
    case kTexFormatRGBAHalf:
    {
        uint16_t h[4];
        std::memcpy(h, p, sizeof(h));
        return ColorRGBA32::FromColorRGBAf(
            ColorRGBAf(math::HalfToFloat(h[0]), math::HalfToFloat(h[1]), math::HalfToFloat(h[2]), math::HalfToFloat(h[3])));
    }
    default:   // kTexFormatRGBAFloat
    {
        float f[4];
        std::memcpy(f, p, sizeof(f));
        return ColorRGBA32::FromColorRGBAf(ColorRGBAf(f[0], f[1], f[2], f[3]));
    }
    }
}

// This list must stay in step with the switch in ReadColor32. A format added only here would fall
// into the float case there and be read as 16 bytes.
bool CanReadColor32(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    case kTexFormatRGB565:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    default:
        return false;
    }
}

void ReportUnsupportedReadFormat()
{
    ReportError(LogModeError, __LINE__, "%s",
                "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf "
                "or one of supported compressed formats.");
}
} // namespace

// --- ImageReference ---

void ImageReference::SetImage(int width, int height, int rowBytes, int format, void* data)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    // The fields above are stored even when this test fails, so an empty view still reports the
    // size it was given; ask HasData, not the size, before touching pixels. The row stride is
    // taken on trust from the caller.
    const bool valid = GetPixelFormatDescriptor(format).IsSupported() && width >= 1 && height >= 1 && data != nullptr;
    m_Image = valid ? static_cast<uint8_t*>(data) : nullptr;
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!HasData())
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    // The origin is clamped first and the extent is then measured from the clamped origin, in 64
    // bits so that origin plus size cannot overflow. In a view 10 wide, x = 8 with width 5 leaves
    // 2 pixels, and x = -2 with width 5 gives pixels 0 to 4, not a narrower strip.
    const int64_t x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int64_t y0 = y < 0 ? 0 : std::min(y, m_Height);
    const int64_t w = std::max<int64_t>(std::min<int64_t>(x0 + width, m_Width) - x0, 0);
    const int64_t h = std::max<int64_t>(std::min<int64_t>(y0 + height, m_Height) - y0, 0);
    const int64_t bytesPerPixel = GetPixelFormatDescriptor(m_Format).BytesPerPixel();
    // The result shares this view's pixels and must not outlive them. A rectangle wholly outside
    // has a width or height of 0 here, which SetImage turns into an empty view.
    return ImageReference(int(w), int(h), m_RowBytes, m_Format,
                          m_Image + y0 * int64_t(m_RowBytes) + x0 * bytesPerPixel);
}

PixelFormatDescriptor ImageReference::GetPixelFormatDescriptor(int format)
{
    using namespace blit;
    switch (format)
    {
    case kTexFormatAlpha8: return layouts::Alpha8();
    case kTexFormatARGB4444: return layouts::ARGB4444();
    case kTexFormatRGB24: return layouts::RGB24();
    case kTexFormatRGBA32: return layouts::RGBA32();
    case kTexFormatARGB32: return layouts::ARGB32();
    // The last four arguments stand for red, green, blue and alpha, each a single bit picking the
    // element that holds the channel. Here alpha has bit 1, the first element, and red has bit 2,
    // the second.
    case kTexFormatARGBFloat: return MakeElementPixelFormat(128, false, 2, 4, 8, 1);
    case kTexFormatRGB565: return layouts::RGB565();
    case kTexFormatBGR24: return layouts::BGR24();
    case kTexFormatRGBA4444: return layouts::RGBA4444();
    case kTexFormatBGRA32: return layouts::BGRA32();
    case kTexFormatRHalf: return MakeElementPixelFormat(16, true, 1, 0, 0, 0);
    case kTexFormatRGHalf: return MakeElementPixelFormat(32, true, 1, 2, 0, 0);
    case kTexFormatRGBAHalf: return MakeElementPixelFormat(64, true, 1, 2, 4, 8);
    case kTexFormatRFloat: return MakeElementPixelFormat(32, false, 1, 0, 0, 0);
    case kTexFormatRGFloat: return MakeElementPixelFormat(64, false, 1, 2, 0, 0);
    case kTexFormatRGBAFloat: return MakeElementPixelFormat(128, false, 1, 2, 4, 8);
    case kTexFormatRG16: return MakeMaskPixelFormat(16, 0xFF00, 0x00FF, 0, 0);
    case kTexFormatABGR32: return MakeMaskPixelFormat(32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
    default: return PixelFormatDescriptor{};
    }
}

void ImageReference::BlitSameSize(const ImageReference& source, const ImageReference& destination, int mode)
{
    blit::BlitSurface src;
    blit::BlitSurface dst;
    ToSurface(source, src);
    ToSurface(destination, dst);
    blit::BlitSurfaces(dst, src, ToBlitMode(mode));
}

// The destination comes first here, the reverse of BlitSameSize. Both parameters have the same
// type, so swapped arguments still compile and copy the wrong way.
void ImageReference::BlitSameSizeIfData(const ImageReference& destination, const ImageReference& source, int mode)
{
    if (destination.HasData() && source.HasData())
        BlitSameSize(source, destination, mode);
}

void ImageReference::BlitImageRect(const ImageReference& destination, int x, int y, const ImageReference& source)
{
    if (!destination.HasData() || !source.HasData())
        return;
    blit::BlitSurface src;
    blit::BlitSurface dst;
    ToSurface(source, src);
    ToSurface(destination, dst);
    blit::BlitSurfaceAt(dst, x, y, src);
}

void ImageReference::ClearImage(ColorRGBA32 color, int channels) const
{
    if (!HasData())
        return;
    blit::BlitSurface surface;
    ToSurface(*this, surface);
    // The colour is packed with blue in the lowest byte and alpha in the highest, whatever the
    // layout of the view: r 0x11, g 0x22, b 0x33, a 0x44 become 0x44112233.
    blit::ClearSurface(surface, uint32_t(color.b) | uint32_t(color.g) << 8 | uint32_t(color.r) << 16 |
                                    uint32_t(color.a) << 24,
                       channels);
}

void ImageReference::FlipVertical() const
{
    if (!HasData())
        return;
    blit::BlitSurface surface;
    ToSurface(*this, surface);
    blit::FlipSurfaceVertical(surface);
}

void ImageReference::SetPixelFromColor(const ImageReference& view, int x, int y, bool clamp, const ColorRGBAf& c)
{
    if (!view.HasData())
        return;
    const int w = view.GetWidth();
    const int h = view.GetHeight();
    // After this step both coordinates are inside the view, which the unchecked address
    // computation below depends on.
    x = clamp ? ClampCoordinate(x, w) : WrapCoordinate(x, w);
    y = clamp ? ClampCoordinate(y, h) : WrapCoordinate(y, h);
    const int format = view.GetFormat();
    uint8_t* p = view.GetRowPtr(y) + size_t(x) * GetPixelFormatDescriptor(format).BytesPerPixel();
    // Kept in red, green, blue, alpha order so that the formats with one, two or four elements can
    // each take a prefix of the array.
    const float channels[4] = {c.r, c.g, c.b, c.a};
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = uint8_t(Quantize(c.a, 8));
        break;
    case kTexFormatRGB24:
        for (int i = 0; i < 3; ++i)
            p[i] = uint8_t(Quantize(channels[i], 8));
        break;
    case kTexFormatRGBA32:
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(Quantize(channels[i], 8));
        break;
    case kTexFormatARGB32:
        p[0] = uint8_t(Quantize(c.a, 8));
        for (int i = 0; i < 3; ++i)
            p[i + 1] = uint8_t(Quantize(channels[i], 8));
        break;
    case kTexFormatRGB565:
        // For r = 1, g = 0.5, b = 0 the parts are 31 << 11 = 0xF800, 32 << 5 = 0x0400 and 0, so
        // the stored word is 0xFC00.
        Store16(p, Quantize(c.r, 5) << 11 | Quantize(c.g, 6) << 5 | Quantize(c.b, 5));
        break;
    case kTexFormatARGB4444:
        Store16(p, Quantize(c.a, 4) << 12 | Quantize(c.r, 4) << 8 | Quantize(c.g, 4) << 4 | Quantize(c.b, 4));
        break;
    case kTexFormatRGBA4444:
        Store16(p, Quantize(c.r, 4) << 12 | Quantize(c.g, 4) << 8 | Quantize(c.b, 4) << 4 | Quantize(c.a, 4));
        break;
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    {
        const int count = format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4;
        uint16_t halves[4];
        ConvertFloatToHalfArray(ImageHalfTables(), count, channels, halves);
        std::memcpy(p, halves, size_t(count) * sizeof(uint16_t));
        break;
    }
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
    {
        const int count = format == kTexFormatRFloat ? 1 : format == kTexFormatRGFloat ? 2 : 4;
        // Floats are stored as given; unlike the integer formats, values outside 0..1 and NaN are
        // kept.
        std::memcpy(p, channels, size_t(count) * sizeof(float));
        break;
    }
    // Having a layout is not enough to be writable here: BGRA32, BGR24, ABGR32, RG16 and ARGBFloat
    // views reach this branch, which reports and leaves the pixel unchanged.
    default:
        ReportError(LogModeError, __LINE__, "%s",
                    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
        break;
    }
}

// --- Image ---

Image::Image(int width, int height, int format) { Allocate(width, height, format); }

Image::~Image() { Free(); }

void Image::Free()
{
    if (m_Image != nullptr)
        FreeWithLabel(m_Image, kMemGLibImage);
    // Clearing the pointer makes a second call harmless and turns the image into an empty view.
    // The size and format fields keep their old values.
    m_Image = nullptr;
}

// Overwrites the pixel pointer without freeing it, so the image must hold no buffer on entry: the
// constructor starts with none, and ReformatImage calls Free first.
void Image::Allocate(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Image = nullptr;
    const int64_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // A row size that does not fit the 32-bit field is recorded as 0, which makes the comparison
    // in the next test fail and leaves the image without data.
    m_RowBytes = rowBytes >= 0 && rowBytes <= INT32_MAX ? int32_t(rowBytes) : 0;
    if (!GetPixelFormatDescriptor(format).IsSupported() || width < 1 || height < 1 || m_RowBytes != rowBytes)
        return;
    const uint64_t size = uint64_t(rowBytes) * uint64_t(height) + uint64_t(GetImagePadding());
    // On failure this yields null, so the image ends up without pixels although its size and
    // format are already set. Callers find out through HasData.
    m_Image = static_cast<uint8_t*>(AllocateWithLabel(size_t(size), 16, kMemGLibImage,
                                                      kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
}

void Image::ReformatImage(int width, int height, int format, bool exact)
{
    // The capacity is not stored but derived from the current size and format. After a large
    // buffer has been kept for a smaller image, later calls therefore count only the smaller size
    // as available.
    const int64_t oldSize = int64_t(m_RowBytes) * m_Height + GetBytesFromTextureFormat(m_Format);
    const int64_t bytesPerPixel = GetBytesFromTextureFormat(format);
    const int64_t newSize = GetRowBytesFromWidthAndFormat(width, format) * height + bytesPerPixel;
    const bool usable = GetPixelFormatDescriptor(format).IsSupported() && width >= 1 && height >= 1;
    // Without the null test, an image whose allocation failed would pass the size comparison on
    // its recorded dimensions and be kept with no buffer.
    const bool keep = usable && m_Image != nullptr && (exact ? oldSize == newSize : oldSize >= newSize);
    if (keep)
    {
        m_Format = format;
        m_Width = width;
        m_Height = height;
        m_RowBytes = int32_t(width * bytesPerPixel);
        return;
    }
    Free();
    Allocate(width, height, format);
}

void Image::ReformatImageWithConversion(const ImageReference& source, int width, int height, int format, int mode)
{
    // The new pixels are built in a separate image because source may be this very image, as in
    // ReformatIfNeeded. The old buffer has to stay alive until the blit has read it.
    Image converted(width, height, format);
    if (converted.HasData() && source.HasData())
        BlitSameSize(source, converted, mode);
    // The old pixels are given up even when the new buffer could not be allocated; the image then
    // takes over the requested size with no data.
    Free();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Image = converted.m_Image;
    // Ownership has moved to this image. Without this, the destructor of the local image would
    // free the buffer just taken over.
    converted.m_Image = nullptr;
}

void Image::ReformatIfNeeded(int width, int height, int format, int mode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatImageWithConversion(*this, width, height, format, mode);
}

void Image::BlitImage(Image& destination, const ImageReference& source, bool exact)
{
    // Compares the records, not the pixels. A separate view over destination's own buffer passes
    // this test and must not be given, because the reformat may free what it points to.
    if (static_cast<const ImageReference*>(&destination) == &source)
        return;
    destination.ReformatImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    BlitSameSize(source, destination, kBlitCopy);
}

// --- Helpers ---

void CreateMipMapChain(uint8_t* data, int width, int height, int depth, int format)
{
    const uint64_t bytesPerPixel = ImageReference::GetPixelFormatDescriptor(format).BytesPerPixel();
    // An image with an empty extent holds no pixels: its smaller levels
    // (sized at least 1) would lie past its data.
    if (data == nullptr || bytesPerPixel == 0 || width <= 0 || height <= 0 || depth <= 0)
        return;
    // The caller's buffer must have room for all these levels, since nothing below checks its
    // size. The loop writes one level fewer than the count, as level 0 is the input.
    const int levels = CalculateMipMapCount3D(width, height, depth);
    int w = width;
    int h = height;
    int d = depth;
    uint8_t* current = data;
    uint8_t* scratch = nullptr;
    for (int level = 0; level + 1 < levels; ++level)
    {
        const int nw = std::max(w / 2, 1);
        const int nh = std::max(h / 2, 1);
        const int nd = std::max(d / 2, 1);
        const uint64_t sliceBytes = uint64_t(w) * uint64_t(h) * bytesPerPixel;
        const uint64_t nextSliceBytes = uint64_t(nw) * uint64_t(nh) * bytesPerPixel;
        // Levels are packed without gaps. For an 8x4 image with 4 bytes per pixel, level 1 starts
        // at byte 128, level 2 at 128 + 32 = 160 and level 3 at 160 + 8 = 168.
        uint8_t* next = current + sliceBytes * uint64_t(std::max(d, 1));
        const int rowBytes = int(uint64_t(w) * bytesPerPixel);
        const int nextRowBytes = int(uint64_t(nw) * bytesPerPixel);
        // A single slice needs no averaging across depth, so it is reduced straight into its
        // place. A volume also ends up here once its depth has been halved to 1.
        if (d < 2)
            ImageReference::BlitSameSize(ImageReference(w, h, rowBytes, format, current),
                                         ImageReference(nw, nh, nextRowBytes, format, next), ImageReference::kBlitBilinear);
        else
        {
            if (scratch == nullptr)
            {
                // The first reduced slice is the largest one.
                scratch = static_cast<uint8_t*>(AllocateWithLabel(size_t(nextSliceBytes), 16, kMemTempAlloc,
                                                                  kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
                // Levels already finished stay valid; this one and the smaller ones are left
                // unwritten, and the caller is not told.
                if (scratch == nullptr)
                    return;
            }
            const ImageReference reduced(nw, nh, nextRowBytes, format, scratch);
            // Since d is at least 2 here, slices 2j and 2j + 1 both exist for every j. With an odd
            // depth the last slice is unused: d = 5 gives nd = 2, built from slices 0 to 3.
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * uint64_t(j);
                const ImageReference target(nw, nh, nextRowBytes, format, slice);
                ImageReference::BlitSameSize(ImageReference(w, h, rowBytes, format, current + sliceBytes * uint64_t(2 * j)),
                                             target, ImageReference::kBlitBilinear);
                ImageReference::BlitSameSize(
                    ImageReference(w, h, rowBytes, format, current + sliceBytes * uint64_t(2 * j + 1)), reduced,
                    ImageReference::kBlitBilinear);
                // The slice already holds the reduced first source slice and scratch the second,
                // so averaging in place completes the pair.
                AveragePixels(slice, scratch, size_t(nw) * size_t(nh), format);
            }
        }
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        FreeWithLabel(scratch, kMemTempAlloc);
}

void ConvertFloatToHalfArray(math::HalfConversionTables& tables, int count, const float* floats, uint16_t* halves)
{
    for (int i = 0; i < count; ++i)
        halves[i] = math::FloatToHalf(tables, floats[i]);
}

DecompressedBlockRect::~DecompressedBlockRect()
{
    if (pixels != nullptr)
        FreeWithLabel(pixels, kMemTempAlloc);
}

bool DecompressImageBlockRect(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format,
                              int x, int y, int width, int height, DecompressedBlockRect& out)
{
    // The sums are formed in 64 bits so that a large origin plus size cannot wrap around and pass
    // the bounds test.
    if (!CanDecompressNativeTextureFormat(format) || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        int64_t(x) + width > imageWidth || int64_t(y) + height > imageHeight)
        return false;
    if (data == nullptr)
        dataSize = 0;
    const bool wholeImage = IsPVRTCFormat(format);
    // PVRTC is decoded as a whole, so no widening applies and the reported block size is 1.
    const int block = wholeImage ? 1 : GetTextureBlockSize(format);
    // The rectangle widened to whole blocks (PVRTC: the whole image).
    const int left = wholeImage ? 0 : x / block * block;
    const int top = wholeImage ? 0 : y / block * block;
    // The near edge is rounded down and the far edge up. With 4x4 blocks, x = 5 and width = 6 give
    // left = 4 and right = 14 / 4 * 4 = 12, so the buffer is 8 pixels wide. The far edge may pass
    // the image edge when the image size is not a multiple of the block.
    const int64_t right = wholeImage ? imageWidth : (int64_t(x) + width + block - 1) / block * block;
    const int64_t bottom = wholeImage ? imageHeight : (int64_t(y) + height + block - 1) / block * block;
    const int64_t bufferWidth = right - left;
    const int64_t bufferHeight = bottom - top;
    const uint64_t bufferBytes = uint64_t(bufferWidth) * uint64_t(bufferHeight) * 4;
    if (bufferWidth > INT32_MAX || bufferHeight > INT32_MAX || bufferBytes > SIZE_MAX / 2)
        return false;
    uint8_t* buffer = static_cast<uint8_t*>(
        AllocateWithLabel(size_t(bufferBytes), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (buffer == nullptr)
        return false;
    // A record can be reused: its earlier pixels are released only once the new buffer exists, so
    // the failures above leave it untouched.
    if (out.pixels != nullptr)
        FreeWithLabel(out.pixels, kMemTempAlloc);
    out.pixels = reinterpret_cast<ColorRGBA32*>(buffer);
    out.width = int(bufferWidth);
    out.height = int(bufferHeight);
    out.x = left;
    out.y = top;
    out.blockSize = block;
    if (wholeImage)
        return DecompressNativeTextureFormat(format, imageWidth, imageHeight, data, dataSize, imageWidth, imageHeight,
                                             buffer);
    // One block row at a time, from its first block inside the rectangle:
    // whole blocks of the image's block grid precede it.
    const uint64_t blockBytes = uint64_t(CalculateImageSize(block, block, format));
    // Rounded up, because a partly covered block at the right edge is stored in full: an image 10
    // pixels wide has 13 / 4 = 3 blocks per row.
    const uint64_t blocksPerRow = (uint64_t(imageWidth) + uint64_t(block) - 1) / uint64_t(block);
    for (int64_t row = 0; row < bufferHeight; row += block)
    {
        const uint64_t blockRow = uint64_t(top + row) / uint64_t(block);
        // Continuing with 3 blocks per row, a rectangle whose widened corner is (4, 4) starts at
        // block 1 * 3 + 1 = 4 of the data.
        const uint64_t offset = (blockRow * blocksPerRow + uint64_t(left / block)) * blockBytes;
        // A block row that starts past the end of the data is passed as null with length 0, so no
        // pointer beyond the buffer is formed and the subtraction below cannot wrap.
        const uint8_t* source = offset < dataSize ? data + offset : nullptr;
        const size_t available = offset < dataSize ? size_t(dataSize - offset) : 0;
        // The decoder is handed a picture one block high and as wide as the buffer, so it consumes
        // just the consecutive blocks needed from this row and skips those to the right of the
        // rectangle.
        DecompressNativeTextureFormat(format, int(bufferWidth), block, source, available, int(bufferWidth), block,
                                      buffer + uint64_t(row) * uint64_t(bufferWidth) * 4);
    }
    return true;
}

bool GetImagePixels32(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format, int x, int y,
                      int width, int height, ColorRGBA32* out)
{
    if (width <= 0 || height <= 0)
    {
        ReportError(LogModeError, __LINE__, "%s", "Width and height must be positive");
        return false;
    }
    // Every test runs; the last failing one is reported.
    char message[160] = "";
    if (x < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + width > imageWidth)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, width, imageWidth);
    if (int64_t(y) + height > imageHeight)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, height, imageHeight);
    // The first character serves as the failure flag: it stays zero unless one of the tests above
    // has written a message.
    if (message[0] != '\0')
    {
        ReportError(LogModeError, __LINE__, "%s", message);
        return false;
    }
    if (data == nullptr)
        dataSize = 0;

    if (IsCompressedTextureFormat(format))
    {
        DecompressedBlockRect rect;
        if (!DecompressImageBlockRect(data, dataSize, imageWidth, imageHeight, format, x, y, width, height, rect))
        {
            ReportUnsupportedReadFormat();
            return false;
        }
        // The decoded area may start before the requested rectangle, so rows and columns are
        // shifted by the difference: x = 5 in an area starting at 4 skips one pixel. The output is
        // packed, width pixels per row, and must have room for width * height colours.
        for (int row = 0; row < height; ++row)
            std::memcpy(out + size_t(row) * size_t(width),
                        rect.pixels + size_t(y - rect.y + row) * size_t(rect.width) + size_t(x - rect.x),
                        size_t(width) * sizeof(ColorRGBA32));
        return true;
    }

    if (!CanReadColor32(format))
    {
        ReportUnsupportedReadFormat();
        return false;
    }
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    // Rows are taken to follow each other without padding, so data with a wider stride cannot be
    // read through this function.
    const uint64_t rowBytes = uint64_t(imageWidth) * uint64_t(bytesPerPixel);
    // Sixteen bytes hold the largest pixel CanReadColor32 admits, four 32-bit floats. A wider
    // format would need a larger buffer.
    uint8_t pixel[16];
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const uint64_t offset = uint64_t(y + row) * rowBytes + uint64_t(x + column) * uint64_t(bytesPerPixel);
            ReadPixelBytes(data, dataSize, offset, bytesPerPixel, pixel);
            *out++ = ReadColor32(pixel, format);
        }
    return true;
}
