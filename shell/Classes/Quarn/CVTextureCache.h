#pragma once
#include <cstdint>

// Textures that share memory with video pixel buffers, for the selected
// rendering API. The objects are opaque; the caller owns each and releases
// it with ReleaseVideoTextureCacheObject.
//
// This host has no video frame buffer service: a cache cannot be made, so
// creation prints the platform's error text and answers null, and callers
// take their fallback (the display target uses a plain texture).

// Status answered by the host for every video texture request.
enum { kVideoTextureCacheUnsupported = -6680 };

// Prints "Error at CVOpenGLESTextureCacheCreate: %d" (for either API) and
// answers null when the cache cannot be made.
void* CreateVideoTextureCache();
void FlushVideoTextureCache(void* cache);
// Prints "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d" and
// answers null when the texture cannot be made.
void* CreateTextureFromVideoTextureCache(void* cache, void* imageBuffer, int width, int height);
// OpenGL ES only (assertion otherwise): the GL texture name, 0 for none.
uint32_t GetGLTextureFromCVTextureCache(void* texture);
// Metal only (assertion otherwise): the Metal texture, null for none.
void* GetMetalTextureFromCVTextureCache(void* texture);
// The getter of the selected API, widened to a pointer-sized value.
uintptr_t GetTextureFromCVTextureCache(void* texture);
// A BGRA pixel buffer of the size; null when none can be made.
void* CreatePixelBufferForVideoTextureCache(int width, int height);
// Makes the pixel buffer, stores it through pixelBuffer (also when the
// texture then fails), and answers the texture made from it.
void* CreateTextureWithPixelBuffer(void* cache, int width, int height, void** pixelBuffer);
// Releases an object handed out above; null does nothing.
void ReleaseVideoTextureCacheObject(void* object);
