#include "render/camera/RenderBufferManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/RenderTexture.h"

namespace
{
RenderBufferManager* g_RenderBufferManager = nullptr;
}

RenderBufferManager* GetRenderBufferManagerPtr() { return g_RenderBufferManager; }
RenderBufferManager& GetRenderBufferManager() { return *g_RenderBufferManager; }

void CreateRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = QuarnNew<RenderBufferManager>(kMemRenderer);
}

void DestroyRenderBufferManager()
{
    QuarnDelete(g_RenderBufferManager, kMemRenderer);
    g_RenderBufferManager = nullptr;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // No texture has been handed out, so none was taken from the pool.
    LogOutput("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, "", 0, LogModeError,
              texture->GetInstanceID(), 0);
}
