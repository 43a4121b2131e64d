// Pixel access of Texture2D: level views, pixel and block reads and writes,
// read-back of the render target and the scripts' apply.
#include "core/log/LogOutput.h"
#include "core/math/Rect.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/RenderManager.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include <cstdio>

namespace
{
// The message is logged with the texture's instance ID, which ties the entry to that object. The
// logged line number is the one inside this helper, so entries from different callers differ only
// in their text.
void ReportTextureError(const Texture2D& texture, const char* message)
{
    LogOutput(message, 0, "", __LINE__, LogModeError, texture.GetInstanceID(), 0);
}

// Both ends are included, so the test relies on the enumeration keeping every ASTC value between
// these two.
bool IsASTCFormat(int format)
{
    return format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
}

// Formats whose mip levels apply never rebuilds.
bool KeepsMipsOnApply(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 47);
}

// Used as a printf format with the texture name as its only argument, so it must keep exactly one
// %s.
const char kNotReadableMessage[] =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";
} // namespace

bool Texture2D::GetImageReference(ImageReference& view, int image, int level)
{
    if (m_TexData == nullptr)
        return false;
    // The block must be private before the view is made: the view points into the pixels, and
    // unsharing afterwards could leave it on the block that a queued upload still reads. A request
    // that then fails for its image or level has already made the copy.
    UnshareTextureData();
    return GetSharedTextureImageReference(*m_TexData, view, image, level);
}

bool Texture2D::ExtractImage(const ImageReference& view, int image) const
{
    if (m_TexData == nullptr)
    {
        ReportTextureError(*this, "Texture is not accessible.");
        return false;
    }
    // Passing true stretches the picture to the view's size instead of padding it. This only
    // reads, so a shared block is left shared.
    return ExtractSharedTextureImage(*m_TexData, view, true, image);
}

// The answer depends on the data alone: a texture marked not readable still passes while its CPU
// copy exists. m_IsReadable only selects which message explains a missing copy.
bool Texture2D::CheckReadAllowedAndWarn() const
{
    char message[512];
    if (m_TexData != nullptr)
    {
        if (m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
            return true;
        std::snprintf(message, sizeof(message), "Texture '%s' is degenerate (dimensions %dx%d)", GetName(),
                      m_TexData->GetWidth(), m_TexData->GetHeight());
    }
    else if (m_IsReadable)
    {
        std::snprintf(message, sizeof(message), "Texture '%s' has no data", GetName());
    }
    else
    {
        std::snprintf(message, sizeof(message), kNotReadableMessage, GetName());
    }
    ReportTextureError(*this, message);
    return false;
}

// Changes the CPU copy only; the device texture keeps its old pixel until an upload such as
// UpdateImageDataAndUpload follows.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadAllowedAndWarn())
        return;
    if (image < 0 || image >= GetImageCount())
    {
        char message[128];
        std::snprintf(message, sizeof(message), "SetPixel called on an undefined image (valid values are 0 - %d",
                      GetImageCount() - 1);
        ReportTextureError(*this, message);
        return;
    }
    ImageReference view;
    if (!GetImageReference(view, image, 0))
    {
        ReportTextureError(*this, IsCompressedTextureFormat(GetTextureFormat())
                                      ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one "
                                        "of float formats"
                                      : "Unable to retrieve image reference");
        return;
    }
    ImageReference::SetPixelFromColor(view, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

bool Texture2D::GetPixels32(int image, int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA32* out) const
{
    // An empty block succeeds before any other check, so it reports nothing and leaves out
    // untouched, even on a texture without data.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckReadAllowedAndWarn())
        return false;
    // CountMipmaps counts the levels of the GL size; the data may hold fewer.
    if (level < 0 || level >= CountMipmaps() || level >= CountDataMipmaps())
    {
        ReportTextureError(*this, "Invalid mip level");
        return false;
    }
    if (image < 0 || image >= GetImageCount())
    {
        char message[128];
        std::snprintf(message, sizeof(message), "GetPixels called on an undefined image (valid values are 0 - %d",
                      GetImageCount() - 1);
        ReportTextureError(*this, message);
        return false;
    }
    const SharedTextureData& data = *m_TexData;
    const int format = data.GetFormat();
    // Images lie one after another, each with its full mip chain, so the offset is the whole
    // images before this one plus the larger levels before this level. For a 16 x 16 RGBA32
    // texture, level 1 of image 0 starts at byte 1024. The sum is 64-bit because a large image
    // index times the image size can pass 32 bits.
    const int64_t offset = int64_t(image) * data.GetImageSize() +
                           CalculateImageMipMapSize(data.GetWidth(), data.GetHeight(), format, level);
    // Halving stops at one pixel: level 2 of an 8 x 2 texture is 2 x 1, not 2 x 0.
    const int width = std::max(data.GetWidth() >> level, 1);
    const int height = std::max(data.GetHeight() >> level, 1);
    // The reader is given no more bytes than remain in the block after the offset; a negative
    // remainder becomes 0 in the call below.
    const int64_t size = std::min(CalculateImageSize(width, height, format), int64_t(data.GetAllocatedSize()) - offset);
    return GetImagePixels32(data.GetData() + offset, size_t(std::max<int64_t>(size, 0)), width, height, format, x, y,
                            blockWidth, blockHeight, out);
}

void Texture2D::SetAllPixels32(int level, const ColorRGBA32* colors, int count)
{
    ImageReference view;
    // Refusals here are silent. The count must match the level exactly: level 1 of a 16 x 8
    // texture takes 8 x 4 = 32 colours.
    if (colors == nullptr || !GetImageReference(view, 0, level) ||
        int64_t(count) != int64_t(view.GetWidth()) * view.GetHeight())
        return;
    // Wraps the caller's array as a tightly packed image, 4 bytes per pixel, so that the blit can
    // convert it to the texture's format. The const_cast is there because the view takes a
    // writable pointer; the array serves only as the blit's source.
    const ImageReference source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(colors));
    ImageReference::BlitImageRect(view, 0, 0, source);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipMaps)
{
    if (destX < 0 || destY < 0 || destX >= m_DataWidth || destY >= m_DataHeight)
    {
        ReportTextureError(*this, "Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        ReportTextureError(*this, "Negative read pixels rectangle width|height");
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool readingBackBuffer = device.GetActiveRenderTexture() == nullptr;
    // Only a warning: the read still goes ahead.
    if (readingBackBuffer && !device.IsInsideFrame())
        LogOutput("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", 0, "",
                  __LINE__, LogModeWarning, GetInstanceID(), 0);
    // Without data the image count is 0, so every index is refused here.
    if (image < 0 || image >= GetImageCount())
    {
        char message[160];
        std::snprintf(message, sizeof(message), "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                      GetImageCount() - 1);
        ReportTextureError(*this, message);
        return;
    }
    // The format is checked before GetImageReference, so a refused format does not cause a shared
    // block to be copied.
    if (m_TexData != nullptr)
    {
        const int format = m_TexData->GetFormat();
        const int renderer = device.GetRenderer();
        const bool alphaReadable = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                                   renderer == kGfxRendererMetal;
        const bool accepted = format == kTexFormatRGB24 || format == kTexFormatARGB32 || format == kTexFormatARGBFloat ||
                              format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat ||
                              (format == kTexFormatAlpha8 && alphaReadable);
        if (!accepted)
        {
            ReportTextureError(*this, "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat "
                                      "or RGBAHalf");
            return;
        }
    }
    ImageReference view;
    if (!GetImageReference(view, image, 0))
    {
        ReportTextureError(*this, "Unable to retrieve image reference");
        return;
    }
    if (readingBackBuffer)
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            // Back buffer reads are relative to the window rectangle, so its origin is added
            // before clipping; a render texture needs no shift.
            x = int(float(x) + manager->GetWindowRect().x);
            y = int(float(y) + manager->GetWindowRect().y);
        }
    ClipNegativeOrigin(x, y, width, height);
    // With destX 60 in a texture 64 wide, a width of 10 becomes 4. The bounds check at the top
    // keeps this limit at 1 or more.
    width = std::min(width, m_DataWidth - destX);
    height = std::min(height, m_DataHeight - destY);
    // A rectangle clipping left empty has nothing to read or flip.
    if (width <= 0 || height <= 0)
        return;
    device.ReadbackImage(view, x, y, width, height, destX, destY);
    // Flips just the rectangle that was read; the pixels around it stay in place.
    if (flip)
        view.ClipImage(destX, destY, width, height).FlipVertical();
    if (rebuildMipMaps && HasMipMap())
        RebuildMipMap();
}

void Texture2D::UpdateImageDataAndUpload(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Set before the upload below, because UploadTexture looks at readability to decide
        // whether to drop the CPU copy.
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    const int format = m_TexData != nullptr ? int(m_TexData->GetFormat()) : int(kTexFormatARGB32);
    // A compressed format that neither test catches still goes to the rebuild, which reports it
    // and leaves the levels alone; the upload follows all the same.
    if (!KeepsMipsOnApply(format) && updateMipmaps && !IsASTCFormat(format))
        RebuildMipsAndUpload();
    else
        UploadKeepingMips();
}

void Texture2D::RebuildMipsAndUpload()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UploadKeepingMips()
{
    UploadTexture(false);
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_HasMipMaps)
        return;
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ReportTextureError(*this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    UnshareTextureData();
    // Taken after unsharing, since that may replace the block m_TexData points to.
    SharedTextureData& data = *m_TexData;
    for (int image = 0; image < data.GetImageCount(); ++image)
        CreateMipMapChain(data.GetData() + int64_t(image) * data.GetImageSize(), data.GetWidth(), data.GetHeight(), 1,
                          data.GetFormat());
}
