#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Software decoding of compressed texture images into RGBA32 pixels (bytes
// R, G, B, A), for devices that cannot sample a format and for code that
// needs the pixels on the CPU. PVRTC version 1 (formats 30 to 33) and the
// ETC2 family with opaque, punch-through or EAC alpha (45 to 47) are decoded;
// every other format is refused.
//
// width and height are the size of the encoded image; source holds
// sourceSize bytes of it, and any block byte past them reads as zero (a 6x6
// ETC2 image is stored in 18 bytes but decoded from four 8-byte blocks).
// The destination rows are destinationWidth x 4 bytes apart; pixels are
// written only inside destinationWidth x destinationHeight.
//
// Returns true after writing the pixels; false, with the destination
// untouched, for a format it cannot decode or a missing destination.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination);
// The same; the mip level is not needed to decode and is ignored.
bool DecompressNativeTextureFormat(int format, int width, int height, int mipLevel, const uint8_t* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight,
                                   uint8_t* destination);

// True for the formats DecompressNativeTextureFormat decodes.
bool CanDecompressNativeTextureFormat(int format);

namespace texturedecode
{
// The two decoders behind DecompressNativeTextureFormat. PVRTC: twoBitsPerPixel
// selects the 8x4-pixel blocks of the 2 bpp formats. ETC2: format 45, 46 or 47.
void DecompressPVRTC(bool twoBitsPerPixel, int width, int height, const uint8_t* source, size_t sourceSize,
                     int destinationWidth, int destinationHeight, uint8_t* destination);
void DecompressETC2(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                    int destinationWidth, int destinationHeight, uint8_t* destination);

// The 8 bytes at offset of a source of size bytes; bytes past the end are 0.
inline void LoadBlockBytes(const uint8_t* source, size_t size, uint64_t offset, uint8_t out[8])
{
    if (offset < size && size - offset >= 8)
    {
        std::memcpy(out, source + offset, 8);
        return;
    }
    for (uint64_t i = 0; i < 8; ++i)
        out[i] = offset + i < size ? source[offset + i] : 0;
}
} // namespace texturedecode
