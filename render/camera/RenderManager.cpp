#include "render/camera/RenderManager.h"
#include "core/memory/MemoryMacros.h"

namespace
{
RenderManager* gRenderManager = nullptr;
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
}

RenderManager& GetRenderManager() { return *gRenderManager; }
RenderManager* GetRenderManagerPtr() { return gRenderManager; }

void CreateRenderManager()
{
    if (gRenderManager == nullptr)
        gRenderManager = QuarnNew<RenderManager>(kMemRenderer);
}

void DestroyRenderManager()
{
    QuarnDelete(gRenderManager, kMemRenderer);
    gRenderManager = nullptr;
}
