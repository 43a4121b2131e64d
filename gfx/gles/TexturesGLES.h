#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstddef>
#include <cstdint>

class GfxDeviceGLES;

// What the OpenGL ES device keeps for a texture ID in the texture-ID map: the
// GL texture (0 until created) and the value of the device's write counter
// when the GPU last wrote it.
struct TextureRecordGLES
{
    uint32_t name = 0;
    uint64_t writeStamp = 0;
};

// The record of an ID, or null.
TextureRecordGLES* FindTextureRecordGLES(TextureID texture);
// The record of an ID, created on first use; null for an invalid ID.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture);
// Removes the ID from the map and frees its record (its GL texture stays).
void RemoveTextureRecordGLES(TextureID texture);

// --- Texture formats on upload ---
// True for a compressed format the device cannot sample; prints why.
bool NeedsSoftwareDecompression(int textureFormat);
// The format the data is sent to GL in.
int GetUploadTextureFormat(int textureFormat);

// Allocates immutable storage for the texture bound on the active unit when
// the format and the context allow it; the number of levels to upload.
int AllocateTextureStorageGLES(int dimension, uint32_t internalFormat, int width, int height, int depth, int mipCount);
// Writes one level (one face of a cube: target) of the bound texture.
void UploadTextureLevel(int dimension, uint32_t target, int textureFormat, bool sRGB, int level, int width, int height,
                        int depth, const uint8_t* data);
void UploadTextureSubLevel(int dimension, uint32_t target, uint32_t internalFormat, int level, int x, int y, int width,
                           int height, int depth, const uint8_t* data);
// Converts the slices of an image from one texture format into another.
void ConvertTextureImage(int sourceFormat, int destinationFormat, int width, int height, int depth, const uint8_t* source,
                         uint8_t* destination);

// Uploads a whole texture (every face and level) into the GL texture; the
// number of bytes of data it consumed, 0 for an unknown dimension. Levels
// the data does not hold completely are not uploaded (reported).
size_t UploadTextureGLES(GfxDeviceGLES& device, uint32_t texture, int dimension, int textureFormat, const uint8_t* data,
                         size_t dataSize, size_t faceSize, int width, int height, int depth, int mipCount, int colorSpace);
// Uploads a rectangle of one level of a two-dimensional texture.
void UploadTextureSubData2DGLES(GfxDeviceGLES& device, uint32_t texture, int level, int x, int y, int width, int height,
                                int textureFormat, const uint8_t* data, size_t dataSize, int colorSpace);
// Storage of a texture that backs a render surface (bound on the active unit).
void AllocateRenderSurfaceTexture(int dimension, uint32_t internalFormat, int width, int height, int depth, bool mipmapped,
                                  int samples);
