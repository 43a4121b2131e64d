#pragma once
#include <cstdint>

// Texture pixel formats: the values serialized textures store, that scripts
// pass and that image buffers carry. Valid values are 1-22, 30-36 and 41-59;
// kTexFormatABGR32 (1000) is an extra layout of image buffers only. Format 22
// is valid but has no size, layout or device mapping: everything that needs
// a layout treats it as unsupported.
enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatLuminanceAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRG16 = 21,
    kTexFormatNoLayout22 = 22,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatABGR32 = 1000,
};

// Bytes per pixel of the uncompressed formats; 0 for compressed formats and
// the values without a layout (4 for kTexFormatABGR32).
int GetBytesFromTextureFormat(int format);
int GetUncompressedBytesPerPixel(int format);

bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
bool HasAlphaTextureFormat(int format);
bool IsFloatTextureFormat(int format);

// 4 for the 4x4 block formats (DXT, ETC, ATC, EAC), 1 for everything else.
int GetTextureBlockSize(int format);
// The smallest edge the back ends give one mip level of the format.
int GetMinimumTextureSizeForFormat(int format);

// Byte sizes are exact 64-bit values: a caller that keeps sizes in 32 bits
// must reject a result that does not fit (a 16384 x 16384 RGBAFloat image is
// 4 GiB) instead of truncating it.
int64_t GetRowBytesFromWidthAndFormat(int width, int format);
// Bytes of one image (one mip level, one face or slice).
int64_t CalculateImageSize(int width, int height, int format);
// Bytes of the first levelCount levels of a 2D mip chain.
int64_t CalculateImageMipMapSize(int width, int height, int format, int levelCount);
// Bytes of a full 2D mip chain.
int64_t CalculateImageSizeWithMipMaps(int width, int height, int format);
// True when an image size fits a signed 32-bit size field.
inline bool ImageSizeFitsInt32(int64_t size) { return size >= 0 && size <= INT32_MAX; }

// Number of mip levels down to 1 x 1 x 1 (0 for an empty size).
int CalculateMipMapCount3D(int width, int height, int depth);
// The level of a (width, height) chain whose size is (levelWidth, levelHeight),
// every size taken rounded up to a power of two.
int CalculateMipLevelForSize(int width, int height, int levelWidth, int levelHeight);

// Spare bytes every image buffer allocates past its last row.
inline int GetImagePadding() { return 16; }

// Predicates over render-texture format values: depth formats take no
// anisotropic filtering; unfilterable formats are point filtered unless the
// device can filter them.
bool IsDepthRenderTextureFormat(int renderTextureFormat);
bool IsUnfilterableRenderTextureFormat(int renderTextureFormat);
