/*
 * Runs one fuzz input through two paths: loading into a Texture2D, then decoding straight into a
 * plain buffer. The first byte steers both, and the paths share only that byte and the file bytes
 * after it. Failed loads and decodes are not reported, as the aim is to run the code and read what
 * it produced.
 */
#include "ImageFileFuzzEntry.h"
#include "render/textures/ImageDecoder.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "TextureFuzzSupport.h"
#include "tests/support/FuzzProcess.h"
#include <vector>

namespace
{
// Direct decodes are bounded to keep runs short.
const int64_t kMaxDirectPixels = 1 << 20;

// Bit 7 picks the decoder whatever the file holds, so a PNG can also reach the JPEG decoder.
void DecodeDirectly(const uint8_t* file, size_t size, uint8_t selector)
{
    // Eight entries match the three selector bits, so the index stays in range; the last two
    // repeat earlier formats.
    static const TextureFormat kFormats[8] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24,
                                              kTexFormatBGR24,  kTexFormatAlpha8, kTexFormatRGBA32, kTexFormatARGB32};
    const TextureFormat format = kFormats[(selector >> 4) & 7];
    const bool png = (selector & 0x80) != 0;
    PngDecoder pngDecoder;
    JpegDecoder jpegDecoder;
    ImageDecoder& decoder = png ? static_cast<ImageDecoder&>(pngDecoder) : static_cast<ImageDecoder&>(jpegDecoder);
    decoder.SetMemorySource(file, uint32_t(size));
    // The width is widened before multiplying, so a huge header cannot overflow an int. An image
    // of 1024 x 1024 is exactly at the limit and still decoded.
    if (decoder.HasError() || int64_t(decoder.GetWidth()) * decoder.GetHeight() > kMaxDirectPixels)
        return;
    const int rowBytes = decoder.GetWidth() * GetBytesFromTextureFormat(format);
    std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(decoder.GetHeight()));
    // Bit 3 is also the last flag of the texture load, so the two cannot be varied apart.
    decoder.Decode(pixels.data(), rowBytes, (selector & 8) != 0, format);
    texturefuzz::ReadAll(pixels.data(), pixels.size());
}
} // namespace

void ImageFileFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    Texture::InitializeClass();
    SetGfxDevice(QuarnNew<texturefuzz::UploadReadingDevice>(kMemGfxDevice));
}

int ImageFileFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return 0;
    switch (selector & 3)
    {
    case 1: texture->InitTexture(512, 512, kTexFormatRGB24, 0); break;
    case 2: texture->InitTexture(16, 16, kTexFormatARGB32, Texture2D::kMipmapMask); break;
    case 3: texture->InitTexture(8, 8, kTexFormatDXT5, 0); break;
    default: break;
    }
    // With a lone selector byte, file points just past the input, so null is passed instead.
    texture->LoadImageFromMemory(fileSize != 0 ? file : nullptr, fileSize, (selector & 4) != 0, (selector & 8) != 0);
    if (const SharedTextureData* pixels = texture->GetTexData())
        texturefuzz::ReadAll(pixels->GetData(), size_t(pixels->GetDataSize()));
    DestroySingleObject(texture);
    DecodeDirectly(file, fileSize, selector);
    return 0;
}
