#include "render/camera/RenderBufferManager.h"
#include "core/memory/MemoryMacros.h"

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
