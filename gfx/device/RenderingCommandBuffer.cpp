#include "gfx/device/RenderingCommandBuffer.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/RenderBufferManager.h"

RenderingCommandBuffer::RenderingCommandBuffer() : m_TemporaryTextures(kMemDynamicArray), m_RefCount(1) {}

RenderingCommandBuffer* RenderingCommandBuffer::Create()
{
    void* storage = QUARN_MALLOC_ALIGNED(kMemRenderer, sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer));
    return storage != nullptr ? new (storage) RenderingCommandBuffer() : nullptr;
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        this->~RenderingCommandBuffer();
        FreeWithLabel(this, kMemRenderer);
    }
}

void RenderingCommandBuffer::ReleaseTemporaryRenderTextures()
{
    if (m_TemporaryTextures.empty())
        return;
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        for (const TemporaryTexture& entry : m_TemporaryTextures)
            buffers->ReleaseTempBuffer(entry.texture);
    m_TemporaryTextures.clear_dealloc();
}

CameraCommandBufferLists::CameraCommandBufferLists()
{
    for (dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
        list.set_memory_label(kMemDynamicArray);
}

void CameraCommandBufferLists::RemoveEvent(int event)
{
    dynamic_array<RenderingCommandBuffer*>& list = m_Lists[event];
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release();
    list.clear_dealloc();
}

void CameraCommandBufferLists::RemoveAll()
{
    for (int event = 0; event < kCameraEventCount; ++event)
        RemoveEvent(event);
}

void CameraCommandBufferLists::ReleaseTemporaryRenderTextures()
{
    for (dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaryRenderTextures();
}
