#include "render/camera/RenderLoop.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"

RenderLoop::RenderLoop(Camera& camera) : m_Camera(&camera)
{
    for (RenderTexture*& target : m_BuiltinTargets)
        target = nullptr;
}

void RenderLoop::SetBuiltinTarget(int type, RenderTexture* texture)
{
    if (type >= 0 && type < kBuiltinTargetCount)
        m_BuiltinTargets[type] = texture;
}

RenderTexture* RenderLoop::GetBuiltinTarget(int type) const
{
    if (type == kBuiltinTargetActive)
        return RenderTexture::GetActive();
    return type >= 0 && type < kBuiltinTargetCount ? m_BuiltinTargets[type] : nullptr;
}

void RenderLoop::ReleaseBuiltinTargets()
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    for (RenderTexture*& target : m_BuiltinTargets)
    {
        if (target != nullptr && buffers != nullptr)
            buffers->ReleaseTempBuffer(target);
        target = nullptr;
    }
}
