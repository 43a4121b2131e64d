#pragma once
#include <cstdint>

// GL formats of render textures. Render-texture formats 1, 3, 7 and 10
// (depth, shadow map, default, default HDR) have no colour format here.
uint32_t GetRenderTextureInternalFormat(int renderTextureFormat);
// The inverse for the formats 2, 4, 5, 6, 8 and 11 to 20; 0 otherwise.
int GetRenderTextureFormatFromGLES(uint32_t internalFormat);

// Pixel format and type of a GL internal format (0 for formats not listed).
uint32_t GetGLESExternalFormat(uint32_t internalFormat);
uint32_t GetGLESPixelType(uint32_t internalFormat);
// The internal format passed to glTexImage: itself with sized internal
// formats, else the unsized pixel format; BGRA8 always goes unsized (GL_RGBA
// without texture storage).
uint32_t GetGLESTexImageInternalFormat(uint32_t internalFormat);

// GL internal format of an engine texture format (0 for formats the device
// does not know); sRGB picks the sRGB variant where the capabilities have one.
uint32_t GetGLESInternalFormat(int textureFormat, bool sRGB);
// The texture format of a GL internal format (4 for formats not listed).
int GetTextureFormatFromGLES(uint32_t internalFormat);
// Block-compressed internal formats.
bool IsCompressedGLESFormat(uint32_t internalFormat);
// The smallest level edge in pixels a texture of the format is given.
int GetMinimumBlockSize(int dimension, uint32_t internalFormat);
// Whether immutable storage may be used for the format (never for BGRA8,
// which core texture storage refuses).
bool CanUseTextureStorage(uint32_t internalFormat);
