#include "particles/ParticleSystemRenderer.h"
#include "particles/ParticleSystem.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Grows [lo, hi] by the system's particle box (in the renderer's frame) and
// walks its children that have a system and no renderer of their own.
void Accumulate(ParticleSystem& system, const Matrix4x4f& worldToRenderer, Vector3f& lo, Vector3f& hi, bool top)
{
    Quarn::GameObject* gameObject = system.GetGameObjectPtr();
    if (!top && gameObject != nullptr && gameObject->QueryComponentByClass(ClassID::ParticleSystemRenderer) != nullptr)
        return;
    const ParticleSystemRunState& rs = system.GetRunState();
    Vector3f c = (rs.boundsMin + rs.boundsMax) * 0.5f;
    Vector3f e = (rs.boundsMax - rs.boundsMin) * 0.5f;
    if (!system.GetState().moveWithTransform)
    {
        const Matrix4x4f& m = worldToRenderer;
        c = m.MultiplyPoint3(c);
        e = Vector3f(std::fabs(m.Get(0, 0)) * e.x + std::fabs(m.Get(0, 1)) * e.y + std::fabs(m.Get(0, 2)) * e.z,
                     std::fabs(m.Get(1, 0)) * e.x + std::fabs(m.Get(1, 1)) * e.y + std::fabs(m.Get(1, 2)) * e.z,
                     std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z);
    }
    const Vector3f a = c - e, b = c + e;
    if (top)
    {
        lo = a;
        hi = b;
    }
    else
    {
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child == nullptr)
            continue;
        if (ParticleSystem* childSystem = static_cast<ParticleSystem*>(child->QueryComponentByClass(ClassID::ParticleSystem)))
            Accumulate(*childSystem, worldToRenderer, lo, hi, false);
    }
}
} // namespace

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetPendingUpdate(true);
}

void ParticleSystemRenderer::TakeParticleBounds(ParticleSystem& system)
{
    Matrix4x4f worldToRenderer;
    worldToRenderer.SetIdentity();
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformPtr())
            worldToRenderer = transform->GetWorldToLocalMatrixNoScale();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    Accumulate(system, worldToRenderer, lo, hi, true);
    SetLocalBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
}
