#pragma once
#include "gfx/device/GfxBuffer.h"
#include "platform/metal/Metal.h"

// Shared-storage Metal buffers of the device (resource options 0).
// A new buffer with the bytes (or uninitialised without them); null, and
// reported, when the layer cannot make it.
mtl::Ref<mtl::Buffer> CreateMetalBuffer(mtl::Device* device, const void* bytes, size_t length);
void* GetMetalBufferPointer(mtl::Buffer* buffer, size_t offset);
// Reuses the buffer when one is given, forceNew is false and its length is
// the wanted length (copying the bytes in); else a new buffer replaces it.
// The result's length (0 without one) goes to outLength.
mtl::Ref<mtl::Buffer> ReuseOrCreateMetalBuffer(mtl::Device* device, mtl::Ref<mtl::Buffer> buffer, bool forceNew,
                                               const void* bytes, size_t length, size_t* outLength);

// A vertex or index buffer of the Metal device: one Metal buffer when static,
// three when dynamic (usage not 0), written in turn frame by frame so the CPU
// never writes memory the GPU of the two previous frames may still read.
template <class Base>
class BufferMetalImpl : public Base
{
public:
    enum { kCopies = 3 };
    // Replaces or fills the storage; every copy receives the same data.
    void Update(mtl::Device* device, int usage, int mode, const void* data, size_t size);
    // The current copy's memory at offset; a dynamic buffer moves to its next
    // copy on the first write of a frame. Null when the range does not fit.
    void* BeginWrite(int frame, size_t offset, size_t size);
    mtl::Buffer* GetCurrentBuffer() const { return m_Storage[m_Index].get(); }
    mtl::Buffer* GetStorage(int copy) const { return m_Storage[copy].get(); }
    bool IsDynamic() const { return m_Dynamic; }
    int GetCurrentIndex() const { return m_Index; }

private:
    mtl::Ref<mtl::Buffer> m_Storage[kCopies];
    bool m_Dynamic = false;
    int m_Index = 0;
    int m_FrameStamp = 0;
};

typedef BufferMetalImpl<VertexBuffer> VertexBufferMetal;
typedef BufferMetalImpl<IndexBuffer> IndexBufferMetal;
