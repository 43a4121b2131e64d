#pragma once
#include "gfx/device/GPUSkinPoseBuffer.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/VertexDeclarationCache.h"
#include <cstdint>

// Client-side records that stand for device objects of the threaded device.
// The client hands them out at once; the real object is made later by the
// worker (or at once when the client forwards) and stored in the record. The
// command stream carries the records' addresses, so a record never moves
// while it lives.

// State records begin with their description, as device states do.
struct ThreadedBlendState
{
    DeviceBlendState description;
    const DeviceBlendState* real;
};
struct ThreadedDepthState
{
    DeviceDepthState description;
    const DeviceDepthState* real;
};
struct ThreadedStencilState
{
    DeviceStencilState description;
    const DeviceStencilState* real;
};
struct ThreadedRasterState
{
    DeviceRasterState description;
    const DeviceRasterState* real;
};
static_assert(offsetof(ThreadedDepthState, real) == 8, "the depth record keeps its state in its second word");
static_assert(offsetof(ThreadedBlendState, real) == 16, "the other records keep their state in their third word");

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    VertexDeclaration* real = nullptr;
    bool created = false;
};

// The client's declaration cache: records made under the threaded label.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Buffer proxies: what the caller asked for, the staging block of an open
// mapped write and the real buffer.
template<class Base>
class ThreadedBuffer : public Base
{
public:
    void SetDescription(int usage, int mode, size_t size)
    {
        this->m_Usage = usage;
        this->m_Mode = mode;
        this->m_BufferSize = size;
    }
    uint8_t* stagingData = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
    Base* real = nullptr;
};
typedef ThreadedBuffer<IndexBuffer> ThreadedIndexBuffer;
typedef ThreadedBuffer<VertexBuffer> ThreadedVertexBuffer;

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    uint32_t GetBoneCapacity() const override { return boneCount; }
    uint32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

// The client's render surface record (its RenderSurfaceHandle points here).
// Restore states: 0 nothing to restore, 1 cleared, 2 drawn into, 3 left the
// binding with contents that must be restored when bound again.
struct ThreadedRenderSurface : RenderSurfaceBase
{
    enum RestoreState { kRestoreNothing = 0, kRestoreCleared = 1, kRestoreDrawn = 2, kRestoreLeftWithContents = 3 };

    uint32_t createFlags = 0;
    bool backBuffer = false;
    RenderSurfaceHandle real;
    int32_t dimension = 0;
    int32_t depthFormat = 0;
    int32_t restoreState = kRestoreNothing;
};

// The client's texture combiner record: the real set and a copy of the
// caller's stage descriptions (the real set refers to them).
struct ThreadedTextureCombiners
{
    TextureCombinersHandle real;
    struct ParsedTextureStage* stages;
    int32_t stageCount;
};
// A record with a copy of the stages, under the threaded label.
ThreadedTextureCombiners* NewThreadedTextureCombiners(const ParsedTextureStage* stages, int stageCount);
// Frees the stage copy and the record (the real set must be deleted first).
void DeleteThreadedTextureCombiners(ThreadedTextureCombiners* record);
// How many combiners of the record the command stream carries per binding.
int GetStreamedCombinerCount(const ThreadedTextureCombiners& record);

// Compute handles.
struct ThreadedComputeProgram
{
    ComputeProgramHandle real;
};
struct ThreadedConstantBuffer
{
    ConstantBufferHandle real;
    uint32_t size;
};

// The real object a client record holds (null records give null).
template<class Record>
inline auto GetRealObject(Record* record) -> decltype(record->real)
{
    return record != nullptr ? record->real : decltype(record->real)();
}
