#pragma once
#include "platform/ios/CaptureDevice.h"
#include <cstdint>

// Turns decoded or captured frames into GPU textures through a video texture
// cache. Every reference is owned by the record. Main thread only (the
// textures live in the main thread's rendering context).
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    // The texture-cache entry of the last sample.
    void* cvTextureCacheTexture = nullptr;
    // The retained pixel buffer of the last sample.
    ios::PixelBuffer* cvImageBuffer = nullptr;
};

// Clears the record and creates a texture cache for the selected rendering API.
void VideoSamplingInit(CMVideoSampling* sampling);
// Releases the image buffer, the texture-cache entry and the cache, in that order.
void VideoSamplingRelease(CMVideoSampling* sampling);
// Makes the buffer's pixels the current texture; answers its name (0 when no
// texture could be made) and the pixel size.
uintptr_t VideoSamplingTakeBuffer(CMVideoSampling* sampling, const ios::SampleBuffer* buffer, size_t* width,
                                  size_t* height);
// The texture name of the current texture-cache entry, 0 for none.
uintptr_t VideoSamplingCurrentTexture(const CMVideoSampling* sampling);
