#include "shell/Classes/Quarn/CVTextureCache.h"
#include "core/log/LogOutput.h"
#include "shell/Classes/QuarnAppControllerRendering.h"

void* CreateVideoTextureCache()
{
    // The same text for both APIs.
    PrintConsole("Error at CVOpenGLESTextureCacheCreate: %d", int(kVideoTextureCacheUnsupported));
    return nullptr;
}

void FlushVideoTextureCache(void*)
{
    // No cache can exist, so there is nothing to flush.
}

void* CreateTextureFromVideoTextureCache(void*, void*, int, int)
{
    PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", int(kVideoTextureCacheUnsupported));
    return nullptr;
}

uint32_t GetGLTextureFromCVTextureCache(void*)
{
    if (QuarnSelectedRenderingAPI() == apiMetal)
        ReportError(LogModeAssert, __LINE__, "QuarnSelectedRenderingAPI() != apiMetal");
    // No cache texture can exist: no GL texture.
    return 0;
}

void* GetMetalTextureFromCVTextureCache(void*)
{
    if (QuarnSelectedRenderingAPI() != apiMetal)
        ReportError(LogModeAssert, __LINE__, "QuarnSelectedRenderingAPI() == apiMetal");
    return nullptr;
}

uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    if (QuarnSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

void* CreatePixelBufferForVideoTextureCache(int, int)
{
    // The creation status is not reported: null on failure.
    return nullptr;
}

void* CreateTextureWithPixelBuffer(void* cache, int width, int height, void** pixelBuffer)
{
    void* buffer = CreatePixelBufferForVideoTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateTextureFromVideoTextureCache(cache, buffer, width, height);
}

void ReleaseVideoTextureCacheObject(void*)
{
    // Nothing is ever handed out.
}
