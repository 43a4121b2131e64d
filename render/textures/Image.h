#pragma once
#include "core/math/Color.h"
#include "core/math/HalfConversion.h"
#include "render/textures/TextureFormat.h"
#include "render/textures/blit/PixelFormatDescriptor.h"
#include <cstddef>
#include <cstdint>

// A view of pixels that somebody else owns: format, size, row stride and the
// first byte of row 0 (for textures the bottom row of the picture). A view
// exists only for the formats with a pixel layout (1-8, 13-21 and 1000);
// any other format, a size below 1 or a null pointer makes an empty view (no
// data), and every operation on an empty view does nothing.
class ImageReference
{
public:
    // How a blit treats a size difference (any other value counts as none).
    enum BlitMode
    {
        kBlitCopy = 0,       // only the shared top-left region is copied
        kBlitNearest = 1,    // the source is scaled to cover the destination
        kBlitBilinear = 2,
    };

    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data)
    {
        SetImage(width, height, rowBytes, format, data);
    }

    void SetImage(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int row) const { return m_Image + size_t(row) * size_t(m_RowBytes); }
    bool HasData() const { return m_Image != nullptr; }

    // The part of the view inside (x, y, width, height): same format and row
    // stride, starting at row y, pixel x (negative origins start at 0).
    ImageReference ClipImage(int x, int y, int width, int height) const;

    // The pixel layout of a format; all zero for a format without one.
    static blit::PixelFormatDescriptor GetPixelFormatDescriptor(int format);

    // Copies source into destination, converting the layout; with nearest or
    // bilinear mode the source is scaled to the destination's size.
    static void BlitSameSize(const ImageReference& source, const ImageReference& destination, int mode);
    static void BlitSameSizeIfData(const ImageReference& destination, const ImageReference& source, int mode);
    // Places all of source at (x, y) of destination: clipped, converted, not scaled.
    static void BlitImageRect(const ImageReference& destination, int x, int y, const ImageReference& source);

    // Sets the blit::ClearChannels channels of every pixel to the colour.
    void ClearImage(ColorRGBA32 color, int channels) const;
    void FlipVertical() const;

    // Writes one pixel from four floats in 0..1. Coordinates outside the view
    // are clamped to the edge (clamp) or wrapped around.
    static void SetPixelFromColor(const ImageReference& view, int x, int y, bool clamp, const ColorRGBAf& color);

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// An ImageReference that owns its pixels: row bytes = width x bytes per
// pixel, row bytes x height + GetImagePadding() bytes, 16-byte aligned, under
// the image memory label, contents uninitialised. A size that cannot be
// allocated leaves the image without data.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Gives the image a new size and format. The buffer is kept when it is
    // large enough (exact: when it has exactly the new size); otherwise it is
    // replaced. Pixel contents are not preserved.
    void ReformatImage(int width, int height, int format, bool exact);
    // Replaces the pixels with source converted (and with a scaling mode,
    // scaled) to width x height of format.
    void ReformatImageWithConversion(const ImageReference& source, int width, int height, int format, int mode);
    // The above with the image itself as the source, unless it already has
    // that size and format.
    void ReformatIfNeeded(int width, int height, int format, int mode);
    // Reformats destination to source's size and format and copies source in
    // (nothing when both are the same record).
    static void BlitImage(Image& destination, const ImageReference& source, bool exact);

private:
    void Allocate(int width, int height, int format);
    void Free();
};

// Builds the mip chain of a 2D or volume image in place: each level after
// level 0 is written right after the one before it. Volume levels average
// pairs of bilinearly reduced slices per channel.
void CreateMipMapChain(uint8_t* data, int width, int height, int depth, int format);

// Converts count floats to half floats with the math library's truncating
// tables (built on first use).
void ConvertFloatToHalfArray(math::HalfConversionTables& tables, int count, const float* floats, uint16_t* halves);

// The pixels of a compressed image's rectangle decoded into RGBA32, under
// the temporary label; freed with the record.
struct DecompressedBlockRect
{
    DecompressedBlockRect() = default;
    ~DecompressedBlockRect();
    DecompressedBlockRect(const DecompressedBlockRect&) = delete;
    DecompressedBlockRect& operator=(const DecompressedBlockRect&) = delete;

    ColorRGBA32* pixels = nullptr;
    int width = 0;        // pixels per row
    int height = 0;
    int x = 0;            // image position of the first pixel
    int y = 0;
    int blockSize = 1;    // the edge the rectangle was widened to
};

// Decodes the rectangle (x, y, width, height) of a compressed image of
// dataSize bytes: PVRTC as a whole image, the 4x4 block formats as the block
// rows and columns that cover it. False for a format the software decoder
// cannot decode, or when the buffer cannot be had.
bool DecompressImageBlockRect(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format,
                              int x, int y, int width, int height, DecompressedBlockRect& out);

// Reads the rectangle (x, y, width, height) of an image of any readable
// format (dataSize bytes, rows of imageWidth pixels) as RGBA32 colours, row
// by row. Reports and returns false for an empty or out-of-bounds rectangle
// and for formats it cannot read.
bool GetImagePixels32(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format, int x, int y,
                      int width, int height, ColorRGBA32* out);
