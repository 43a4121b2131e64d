#pragma once

class RenderTexture;

// The pool of temporary render textures. No temporary render texture is
// handed out yet, so the pool is empty and there is nothing to destroy.
class RenderBufferManager
{
public:
    // Destroys the free temporary render textures unused for more than
    // `frames` frames (0: every unused one).
    void GarbageCollect(int frames) { (void)frames; }
    // Gives a texture taken from the pool back; null is ignored. A texture
    // the pool did not hand out is reported and left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
};

// The pool, or null before CreateRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
RenderBufferManager& GetRenderBufferManager();
void CreateRenderBufferManager();
void DestroyRenderBufferManager();
