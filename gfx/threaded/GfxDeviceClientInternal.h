#pragma once
// What the device client's source files (GfxDeviceClient*.cpp) share and
// nothing else includes.
#include "gfx/threaded/ThreadedResources.h"
#include <cstdint>

namespace GfxDeviceClientInternal
{
// The real object behind a client surface handle.
inline RenderSurfaceHandle RealSurface(RenderSurfaceHandle handle)
{
    return handle.object != nullptr ? static_cast<ThreadedRenderSurface*>(handle.object)->real : RenderSurfaceHandle();
}

inline ThreadedRenderSurface* SurfaceRecord(RenderSurfaceHandle handle)
{
    return static_cast<ThreadedRenderSurface*>(handle.object);
}

template<class Buffer>
inline Buffer* RealBuffer(Buffer* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedBuffer<Buffer>*>(proxy)->real : nullptr;
}

inline uint32_t Bool32(bool value) { return value ? 1u : 0u; }
} // namespace GfxDeviceClientInternal

// Forwards a call to the real device when there is one (a void expression).
#define QUARN_FORWARD(call) (m_RealDevice != nullptr ? m_RealDevice->call : void())
// A command without payload when serialising, else the forwarded call.
#define QUARN_COMMAND_OR_FORWARD(command, call) (m_Serialize ? GetWriter().WriteCommand(command) : QUARN_FORWARD(call))
