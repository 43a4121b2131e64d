/*
 * Turns one byte string into calls to the image decoders and reads back their results, so that a
 * sanitizer can report a bad access. The header picks the format, sizes and rectangle, and the
 * rest becomes the payload that all three decode paths share. Whether decoding succeeds doesn't
 * matter: a refused input also ends in 0.
 */
#include "TextureDecodeFuzzEntry.h"
#include "render/textures/Image.h"
#include "render/textures/TextureDecompression.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
const int kFormats[] = {
    kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,  kTexFormatPVRTC_RGBA4, kTexFormatETC2_RGB,
    kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8,  kTexFormatETC_RGB4,    kTexFormatDXT1,        kTexFormatDXT5,
    kTexFormatATC_RGBA8,  kTexFormatEAC_R,       kTexFormatEAC_RG,      kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12,
    kTexFormatRGBA32,     kTexFormatAlpha8,      kTexFormatRGB565,      kTexFormatRGBAHalf,    kTexFormatRGBAFloat,
    kTexFormatNoLayout22, 0,                     -7,
};

// Reads every byte of a buffer, so that the sanitizers see uninitialised or
// foreign memory.
void Touch(const void* bytes, size_t count)
{
    // Volatile keeps the compiler from dropping reads whose sum nobody uses.
    volatile uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = sum + static_cast<const uint8_t*>(bytes)[i];
}
} // namespace

void TextureDecodeFuzzInitialize() { InitializeFuzzProcess(); }

int TextureDecodeFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    // The remainder keeps any byte inside the list: with 23 entries, byte 25 picks entry 2.
    const int format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = int8_t(data[1]);
    const int height = int8_t(data[2]);
    const int destinationWidth = data[3];
    const int destinationHeight = data[4];
    const int x = int8_t(data[5]);
    const int y = int8_t(data[6]);
    const int rectWidth = int8_t(data[7]);
    const int rectHeight = int8_t(data[8]);
    const bool noData = (data[9] & 1) != 0;
    const bool mipEntry = (data[9] & 2) != 0;
    // The cut stops at the payload's length, so the unsigned size can't wrap: 16 bytes with a cut
    // of 40 leave 0.
    size_t payloadSize = size - 11;
    payloadSize -= std::min<size_t>(payloadSize, data[10]);
    // A copy of exactly the payload, so that reads past it are caught.
    std::vector<uint8_t> payload(data + 11, data + 11 + payloadSize);
    // payloadSize stays as it was, so a null pointer can arrive together with a nonzero size.
    const uint8_t* source = noData ? nullptr : payload.data();

    const size_t destinationBytes = size_t(destinationWidth) * size_t(destinationHeight) * 4;
    // Raw malloc leaves the bytes uninitialised, which a zero-filled vector would hide. An empty
    // destination still gets one byte, as malloc(0) may return null.
    uint8_t* destination = static_cast<uint8_t*>(std::malloc(destinationBytes != 0 ? destinationBytes : 1));
    const bool decoded =
        mipEntry ? DecompressNativeTextureFormat(format, width, height, 2, source, payloadSize, destinationWidth,
                                                 destinationHeight, destination)
                 : DecompressNativeTextureFormat(format, width, height, source, payloadSize, destinationWidth,
                                                 destinationHeight, destination);
    // An image smaller than the destination need not fill it, and reading the rest would raise a
    // false report.
    if (decoded && width >= destinationWidth && height >= destinationHeight)
        Touch(destination, destinationBytes);
    std::free(destination);

    DecompressedBlockRect rect;
    if (DecompressImageBlockRect(source, payloadSize, width, height, format, x, y, rectWidth, rectHeight, rect))
        Touch(rect.pixels, size_t(rect.width) * size_t(rect.height) * 4);

    // A negative side would become a huge size_t in the vector's length.
    if (rectWidth > 0 && rectHeight > 0)
    {
        std::vector<ColorRGBA32> out(size_t(rectWidth) * size_t(rectHeight));
        if (GetImagePixels32(source, payloadSize, width, height, format, x, y, rectWidth, rectHeight, out.data()))
            Touch(out.data(), out.size() * sizeof(ColorRGBA32));
    }
    return 0;
}
