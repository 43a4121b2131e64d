#pragma once
#include "core/memory/DynamicArray.h"
#include <atomic>
#include <cstdint>

class RenderTexture;

// A shared list of rendering commands that a camera runs at one of its
// events. Reference counted: the camera's lists hold a reference each.
class RenderingCommandBuffer
{
public:
    // A temporary render texture the buffer took, under its property name.
    struct TemporaryTexture
    {
        int name;
        RenderTexture* texture;
    };

    // A new buffer holding one reference.
    static RenderingCommandBuffer* Create();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the buffer.
    void Release();

    dynamic_array<TemporaryTexture>& GetTemporaryTextures() { return m_TemporaryTextures; }
    // Gives every temporary texture back to the pool in list order and frees
    // the list's storage.
    void ReleaseTemporaryRenderTextures();

private:
    RenderingCommandBuffer();
    ~RenderingCommandBuffer() = default;

    dynamic_array<TemporaryTexture> m_TemporaryTextures;
    std::atomic<int32_t> m_RefCount;
};

// A camera's command buffers: one list per camera event, each holding a
// reference to its buffers.
class CameraCommandBufferLists
{
public:
    enum { kCameraEventCount = 23 };

    CameraCommandBufferLists();
    ~CameraCommandBufferLists() { RemoveAll(); }
    CameraCommandBufferLists(const CameraCommandBufferLists&) = delete;
    CameraCommandBufferLists& operator=(const CameraCommandBufferLists&) = delete;

    dynamic_array<RenderingCommandBuffer*>& GetList(int event) { return m_Lists[event]; }
    const dynamic_array<RenderingCommandBuffer*>& GetList(int event) const { return m_Lists[event]; }
    // Drops the list's references and frees its storage.
    void RemoveEvent(int event);
    void RemoveAll();
    // The temporary textures of every buffer go back to the pool, events in order.
    void ReleaseTemporaryRenderTextures();

private:
    dynamic_array<RenderingCommandBuffer*> m_Lists[kCameraEventCount];
};
