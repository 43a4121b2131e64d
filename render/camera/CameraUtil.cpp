#include "render/camera/CameraUtil.h"
#include <cmath>

namespace
{
int RoundDown(float value)
{
    // Nearest integer: floor(v + 0.5) for v >= 0; negative values truncate
    // after taking off just under one.
    const float shifted = value + 0.5f;
    return shifted >= 0.0f ? int(shifted) : int(shifted - 0.99999994f);
}

int TruncateEdge(float value)
{
    const float shifted = value + 0.5f;
    return shifted > 0.0f ? int(uint32_t(shifted)) : 0;
}
} // namespace

RenderViewport RectfToViewport(const Rectf& rect)
{
    RenderViewport viewport;
    viewport.x = RoundDown(rect.x);
    viewport.y = RoundDown(rect.y);
    viewport.width = TruncateEdge(rect.x + rect.width) - viewport.x;
    viewport.height = TruncateEdge(rect.y + rect.height) - viewport.y;
    return viewport;
}

bool ProjectPoint(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const Rectf& viewport, Vector3f& out)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(world.x, world.y, world.z, 1.0f));
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    out.x = viewport.x + (clip.x / clip.w + 1.0f) * viewport.width * 0.5f;
    out.y = viewport.y + (clip.y / clip.w + 1.0f) * viewport.height * 0.5f;
    out.z = -Dot(world - cameraPosition, cameraZ);
    return true;
}

bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const Rectf& viewport, Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const float nx = (screen.x - viewport.x) * 2.0f / viewport.width - 1.0f;
    const float ny = (screen.y - viewport.y) * 2.0f / viewport.height - 1.0f;
    const Vector4f q4 = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    if (!(std::fabs(q4.w) > 1e-7f))
        return false;
    const Vector3f q(q4.x / q4.w, q4.y / q4.w, q4.z / q4.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    const float e = -Dot(q - cameraPosition, cameraZ);
    if (!(std::fabs(e) >= 1e-6f))
        return false;
    const float distance = screen.z;
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                              clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    if (orthographic)
        out = q - (-cameraZ) * (e - distance);
    else
        out = cameraPosition + (q - cameraPosition) * (distance / e);
    return true;
}
