/*
 * Walks once through the manager's renderables in key order, so a render loop can call RunUpTo
 * with rising queue values between its own draws. With callbacks skipped or no manager, every call
 * does nothing.
 */
#pragma once
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"

class CullResults;

// Invokes the render manager's render-queue callbacks with keys from the
// walk's position up to and including `upTo`.
struct QueueCallbackWalk
{
    QueueCallbackWalk(const RenderLoop& loop, const CullResults& results)
        : manager(loop.GetSkipQueueCallbacks() ? nullptr : GetRenderManagerPtr()), cullResults(results)
    {
        if (manager != nullptr)
            next = manager->GetRenderables().lower_bound(loop.GetQueueRangeFirst());
    }
    void RunUpTo(int upTo)
    {
        if (manager == nullptr)
            return;
        while (next != manager->GetRenderables().end() && next->first <= upTo)
        {
            Renderable* renderable = next->second;
            // Moved on before the call, so a callback that removes its own entry does not leave
            // the walk on an erased one.
            ++next;
            renderable->RenderRenderable(cullResults);
        }
    }

    const RenderManager* manager;
    const CullResults& cullResults;
    RenderManager::Renderables::const_iterator next;
};
