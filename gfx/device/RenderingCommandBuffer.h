#pragma once
#include "core/memory/DynamicArray.h"
#include <atomic>
#include <cstdint>

class RenderTexture;
struct GlobalShaderProperties;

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

    // The command list: commands of kinds 0 to 13, each a little-endian
    // 32-bit kind on a 4-byte boundary followed by its payload.
    dynamic_array<uint8_t>& GetCommands() { return m_Commands; }
    // The name used in messages.
    void SetName(const char* name);
    const char* GetName() const { return m_Name.empty() ? "" : m_Name.data(); }

    // Runs the commands on the current device with the shader state the
    // caller renders with; puts back the matrices, and the render targets
    // when a command changed them. A command of an unknown kind, or one whose
    // payload or property data would run past the end of the list, stops the
    // buffer (reported once per buffer and message).
    void Execute(GlobalShaderProperties& state);
    // Resolves a render target reference: kind 1 to 14 a built-in texture of
    // the current camera (kinds 1 and 2 succeed without one: the back
    // buffer), else a temporary texture of this buffer by property name (-1:
    // the candidate as it is). False, with the failure reported, when the
    // texture cannot be found.
    bool ResolveRenderTarget(int kind, int temporaryName, const char* operation, RenderTexture*& texture);

    dynamic_array<TemporaryTexture>& GetTemporaryTextures() { return m_TemporaryTextures; }
    // Gives every temporary texture back to the pool in list order and frees
    // the list's storage.
    void ReleaseTemporaryRenderTextures();

private:
    RenderingCommandBuffer();
    ~RenderingCommandBuffer() = default;

    void ExecuteCommand(int kind, const uint8_t* payload, const uint8_t* records, uint32_t recordCount,
                        const uint8_t* values, uint32_t valueCount, GlobalShaderProperties& state, bool& targetsChanged);

    dynamic_array<uint8_t> m_Commands;
    dynamic_array<TemporaryTexture> m_TemporaryTextures;
    dynamic_array<char> m_Name;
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

// Executes every buffer of the event's list, in list order.
void ExecuteCommandBuffersForEvent(CameraCommandBufferLists& lists, int event, GlobalShaderProperties& state);
