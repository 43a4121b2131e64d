/*
 * Checks the format and hands the image to the PVRTC or the ETC2 decoder, keeping no state between
 * calls.
 */
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"

bool CanDecompressNativeTextureFormat(int format)
{
    // Two ranges are needed because the values between them, 34 to 44, are other compressed
    // formats that are refused.
    return (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4) ||
           (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    if (!CanDecompressNativeTextureFormat(format) || destination == nullptr)
        return false;
    // With a size of 0 every block byte counts as past the end and reads as zero, so a null source
    // is never dereferenced.
    if (source == nullptr)
        sourceSize = 0;
    // The check above leaves only 30 to 33 and 45 to 47, so one comparison picks the decoder.
    if (format <= kTexFormatPVRTC_RGBA4)
        texturedecode::DecompressPVRTC(format <= kTexFormatPVRTC_RGBA2, width, height, source, sourceSize,
                                       destinationWidth, destinationHeight, destination);
    else
        texturedecode::DecompressETC2(format, width, height, source, sourceSize, destinationWidth, destinationHeight,
                                      destination);
    return true;
}

bool DecompressNativeTextureFormat(int format, int width, int height, int, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destinationWidth,
                                         destinationHeight, destination);
}
