#pragma once
#include "core/memory/LabelledAllocator.h"
#include <cstdint>
#include <functional>
#include <set>

class MemoryPool;
class RenderTexture;

// The pool of temporary render textures: intermediate targets that callers
// take for a size and format, render into and give back within the frame.
// Given-back textures wait on a free list (oldest first) and are handed out
// again to the next request with the same description; free textures nobody
// asks for again are destroyed by GarbageCollect. The pool owns every texture
// it made and refers to them by instance ID, so a texture destroyed behind
// its back is skipped. Main thread only.
class RenderBufferManager
{
public:
    // Request flags.
    enum
    {
        kFlagCubeMap = 1 << 0,
        kFlagContentsNotNeeded = 1 << 1,
        kFlagDepthSurface = 1 << 2,
    };
    // Read/write modes: the project's colour space, linear, sRGB.
    enum { kRWDefault = 0, kRWLinear = 1, kRWSRGB = 2 };

    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A texture of the description, reused from the free list or made anew
    // (its surfaces are made on first use). A width or height below 1 makes
    // the size relative to the current camera's pixel rectangle, in each
    // direction: n >= 0 takes the camera's size, -n its size divided by n.
    // Null (silently) for a relative
    // size without a camera or for a cube map, a cube map that is not square
    // and a power of two, or a sample count other than 1, 2, 4 and 8.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                 int readWriteMode, int antiAliasing);
    // Gives a texture back; null is ignored. A texture the pool did not hand
    // out (or one already given back) is reported and left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Ages the free list by one frame and destroys the textures given back
    // more than `maxAge` frames ago (0: every free texture).
    void GarbageCollect(int maxAge);
    // Destroys every texture of the pool, taken or free (engine shutdown).
    void Cleanup();

    int GetTakenCount() const { return int(m_Taken.size()); }
    int GetFreeCount() const { return m_FreeCount; }

private:
    // A free texture: the frame it was given back in and its instance ID.
    struct FreeEntry
    {
        FreeEntry* previous;
        FreeEntry* next;
        int frame;
        int instanceID;
    };
    void AppendFree(int instanceID);
    void RemoveFree(FreeEntry* entry);

    FreeEntry* m_FreeHead;
    FreeEntry* m_FreeTail;
    int m_FreeCount;
    // The blocks of the free-list entries, made on first use.
    MemoryPool* m_EntryPool;
    std::set<int, std::less<int>, LabelledAllocator<int>> m_Taken;
    int m_NameCounter;
    int m_FrameCounter;
};

// The pool, or null before CreateRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
RenderBufferManager& GetRenderBufferManager();
void CreateRenderBufferManager();
void DestroyRenderBufferManager();
