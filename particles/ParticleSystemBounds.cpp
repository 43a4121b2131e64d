// The bounds of a particle system's particles, given to its renderer.
#include "particles/ParticleSystem.h"
#include "particles/ForceModule.h"
#include "particles/ParticleSystemRenderer.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/VelocityModule.h"
#include <algorithm>
#include <cmath>
#include <limits>

// Fits a box around a system's particles and leaves it in the run state, in the space the
// particles are simulated in. When CanUseProcedural holds, the box comes from the settings alone:
// the reach of start speed over the longest lifetime, the shape, gravity, velocity and force.
// Otherwise it is grown around the positions in the buffer, plus the tails that a stretched
// renderer draws. Both ways end by padding the box with the largest particle size.
void ParticleSystem::UpdateBounds(const ParticleBuffer& buffer)
{
    ParticleSystemRunState& rs = *m_RunState;
    const size_t count = buffer.array_size();
    if (count == 0)
    {
        // An empty buffer gets a box without size at the origin; the loop over positions would
        // leave the box at its infinite start values.
        rs.boundsMin = rs.boundsMax = Vector3f(0, 0, 0);
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto grow = [&](const Vector3f& p) {
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    if (CanUseProcedural())
    {
        const float lmax = m_InitialModule.startLifetime.FindMinMax().second;
        const std::pair<float, float> speed = m_InitialModule.startSpeed.FindMinMax();
        lo = hi = Vector3f(0, 0, 0);
        grow(Vector3f(0, 0, lmax * speed.first));
        grow(Vector3f(0, 0, lmax * speed.second));
        if (m_ShapeModule.enabled)
            m_ShapeModule.CalculateBounds(lo, hi, rs.emitterScale, lmax * speed.first, lmax * speed.second);
        // The fall over the longest life is half the acceleration times its square. With gravity
        // (0, -10, 0) and a lifetime of 2, h is (0, -20, 0): lo.y drops by 20 and hi stays,
        // because the start of the path must remain inside.
        const Vector3f h = m_InitialModule.GetGravity(*m_State, rs) * (0.5f * lmax * lmax);
        hi += Vector3f(std::max(h.x, 0.0f), std::max(h.y, 0.0f), std::max(h.z, 0.0f));
        lo += Vector3f(std::min(h.x, 0.0f), std::min(h.y, 0.0f), std::min(h.z, 0.0f));
        Vector3f offsetMin, offsetMax;
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->CalculateBounds(offsetMin, offsetMax, rs.localToWorld, lmax);
            lo += offsetMin;
            hi += offsetMax;
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->CalculateBounds(offsetMin, offsetMax, rs.localToWorld, lmax);
            lo += offsetMin;
            hi += offsetMax;
        }
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
            grow(buffer.position[i]);
        const ParticleSystemRenderer* renderer = GetRenderer();
        if (renderer != nullptr && renderer->m_RenderMode == ParticleSystemRenderer::kRenderStretched)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = buffer.velocity[i] + buffer.animatedVelocity[i];
                const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
                // Speeds near zero are left out because the length term divides by the speed. For
                // velocity 2, no animated velocity, velocity scale 0, length scale 2 and size 0.5,
                // scale is 0.5 and the tail ends 1 unit behind the particle.
                if (squared > 0.00001f)
                {
                    const float scale = renderer->m_VelocityScale + renderer->m_LengthScale * buffer.size[i] / std::sqrt(squared);
                    grow(buffer.position[i] - buffer.velocity[i] * scale);
                }
            }
        }
    }
    float p = m_InitialModule.startSize.FindMinMax().second * 0.71f;
    if (m_SizeModule->enabled)
        p *= m_SizeModule->curve.FindMinMax().second;
    if (m_SizeBySpeedModule->enabled)
        p *= m_SizeBySpeedModule->curve.FindMinMax().second;
    // A negative size or curve maximum would pull the box inwards, so the padding stops at 0.
    p = std::max(p, 0.0f);
    rs.boundsMin = lo - Vector3f(p, p, p);
    rs.boundsMax = hi + Vector3f(p, p, p);
}
