#pragma once
#include "core/memory/KeptMapNodes.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstddef>
#include <cstdint>
#include <map>

class BufferManagerGLES;

// Usage classes of GPU buffers.
enum DataBufferUsageGLES
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferStreamOutVertex = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferUnused = 5,
    kDataBufferUniform = 6,
    kDataBufferCompute = 7,
    kDataBufferComputeCounter = 8,
    kDataBufferUsageCount = 9,
};

// The GL usage hint of a usage class; a class outside 0..8 is reported
// ("ERROR: Invalid DataBufferGLES usage: %d") and takes GL_DYNAMIC_DRAW.
uint32_t GetDataBufferGLUsage(int usage);

// One GL buffer object with its size, usage class and three frame stamps. A
// buffer that a draw read in the last three frames is never written: its
// owner hands it back to the manager (Release) and writes into another.
class DataBufferGLES
{
public:
    // No GL call: the storage is made on first use.
    DataBufferGLES(BufferManagerGLES& manager, int size, int usage);

    // Specifies storage of the size without data when there is none or it is smaller.
    void EnsureSize(int size);
    // (Re)specifies the storage with the data (may be null).
    void RecreateWithData(int size, const void* data);
    // Writes data at the offset; makes the storage first when there is none.
    void Upload(int offset, int length, const void* data);
    // Maps a range with GL access bits; null when the mapping fails.
    void* Map(int offset, int length, uint32_t access);
    void FlushMapped(int offset, int length);
    bool Unmap();
    void CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int length);
    void RecordUpdate();
    void RecordRender();
    // A draw or dispatch read it in the last three frames.
    bool IsInUse() const;
    // Hands the buffer to the manager; the owner must forget it.
    void Release();

    uint32_t GetGLName() const { return m_GLName; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    uint32_t GetGLUsage() const { return m_GLUsage; }
    bool HasStorage() const { return m_HasStorage; }
    int GetAllocationStamp() const { return m_AllocationStamp; }
    int GetUpdateStamp() const { return m_UpdateStamp; }
    int GetRenderStamp() const { return m_RenderStamp; }

private:
    friend class BufferManagerGLES;
    // Deletes the GL buffer (unbinding it everywhere first) and frees the object.
    void Destroy();

    BufferManagerGLES* m_Manager;
    uint32_t m_GLName;
    int32_t m_Size;
    int32_t m_Usage;
    uint32_t m_GLUsage;
    bool m_HasStorage;
    bool m_ReadOnlyMap;
    int32_t m_AllocationStamp;
    int32_t m_UpdateStamp;
    int32_t m_RenderStamp;
};

// The process-wide recycler of buffers that may still be read by the GPU:
// released buffers wait in the pending list while in use, then in the free
// list of their usage class, sorted by size, until a writer takes one or
// they age out.
class BufferManagerGLES
{
public:
    BufferManagerGLES();

    // A free buffer of the usage class of at least the size and less than
    // twice it (the smallest such), else a new buffer without storage.
    DataBufferGLES* AcquireBuffer(int size, int usage);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per frame: counter + 1, pending buffers no longer in use move to
    // the free lists, and every tenth frame the free lists are pruned.
    void AdvanceFrame();
    void UpdatePendingBuffers();
    void PruneFreeBuffers();
    // Destroys every pending and free buffer (their GL context is gone or
    // going); buffers held by owners are not touched.
    void InvalidateAll();

    uint32_t GetFrameCounter() const { return m_FrameCounter; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(int usage) const;
    size_t GetFreeCount() const;

private:
    typedef std::multimap<int, DataBufferGLES*, std::less<int>, LabelledAllocator<std::pair<const int, DataBufferGLES*>>> FreeList;

    // Buffers move between the pending and free lists every frame: the nodes
    // of entries taken out of a free list (up to kMaxKeptNodes) hold the
    // entries put in later.
    enum { kMaxKeptNodes = 256 };
    void InsertFree(DataBufferGLES* buffer);

    uint32_t m_FrameCounter;
    LabelledVector<DataBufferGLES*> m_Pending;
    FreeList m_Free[kDataBufferUsageCount];
    KeptMapNodes<FreeList> m_KeptNodes;
};

// The manager, created on first use and kept for the process.
BufferManagerGLES& GetBufferManagerGLES();
