/*
 * Keeps one video frame at a time available as a GPU texture. VideoSamplingTakeBuffer drops the
 * previous frame's references, retains the new pixel buffer and makes a texture entry for it, and
 * the record owns these until the next frame or VideoSamplingRelease. VideoSamplingInit must come
 * first, since the other functions read the record's pointers.
 */
#include "shell/Classes/Quarn/CMVideoSampling.h"
#include "shell/Classes/Quarn/CVTextureCache.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <GLES3/gl3.h>

// Overwrites the record without releasing anything, so a record in use must go through
// VideoSamplingRelease first.
void VideoSamplingInit(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    sampling->cvTextureCache = CreateVideoTextureCache();
}

void VideoSamplingRelease(CMVideoSampling* sampling)
{
    // Each pointer is cleared once released, so a second call finds nothing to do.
    if (sampling->cvImageBuffer != nullptr)
    {
        sampling->cvImageBuffer->Release();
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoTextureCacheObject(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        ReleaseVideoTextureCacheObject(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

uintptr_t VideoSamplingTakeBuffer(CMVideoSampling* sampling, const ios::SampleBuffer* buffer, size_t* width,
                                  size_t* height)
{
    if (sampling->cvImageBuffer != nullptr)
    {
        sampling->cvImageBuffer->Release();
        sampling->cvImageBuffer = nullptr;
    }
    // A null sample, or one without an image, still drops the previous frame and reports a size of
    // 0 by 0.
    ios::PixelBuffer* image = buffer != nullptr ? buffer->imageBuffer : nullptr;
    size_t w = 0, h = 0;
    if (image != nullptr)
    {
        // The extra reference keeps the pixels alive after the caller lets go of its sample.
        sampling->cvImageBuffer = image->Retain();
        w = static_cast<size_t>(image->Width());
        h = static_cast<size_t>(image->Height());
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;

    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoTextureCacheObject(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        // The flush follows the release because a texture cache can only recycle textures that
        // nobody holds any more.
        FlushVideoTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromVideoTextureCache(sampling->cvTextureCache, image, static_cast<int>(w), static_cast<int>(h));

    uintptr_t texture = VideoSamplingCurrentTexture(sampling);
    // Under Metal the value is a pointer, not a GL name, so it must not reach glBindTexture.
    int api = QuarnSelectedRenderingAPI();
    // Only a texture that exists can be set up.
    if (texture != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3))
    {
        const char* source = "Classes/Quarn/CMVideoSampling";
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        CheckGLESError(source, 57);
        // The default minifying filter expects mipmaps, and a texture with a single level would be
        // incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        CheckGLESError(source, 58);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        CheckGLESError(source, 59);
        // OpenGL ES 2 needs clamping for textures whose sides are not powers of two, as video
        // frames often are.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        CheckGLESError(source, 60);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        CheckGLESError(source, 61);
        // Leaves no 2D texture bound; the binding from before the call is not restored.
        glBindTexture(GL_TEXTURE_2D, 0);
        CheckGLESError(source, 62);
    }
    return texture;
}

uintptr_t VideoSamplingCurrentTexture(const CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
