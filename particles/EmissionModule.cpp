#include "particles/EmissionModule.h"
#include <algorithm>
#include <cmath>

void EmissionModule::ComputeEmission(EmissionTiming& timing, int& total, int& spread, const Vector3f& velocity, float t0, float t1, float dt, float duration)
{
    // The rate is taken with random value 1: the max curve or constant.
    auto R = [this](float x) { return std::max(rate.Evaluate(x, 1.0f), 0.0f); };
    const float a = std::max(t0, 0.0f);
    const float b = std::max(t1, 0.0f);
    float amount;
    if (m_Type == kEmissionDistance)
        amount = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z) * R(t1 / duration) * dt;
    else if (b < a)
        amount = b * R(b / duration) + (duration - a) * R(1.0f);
    else
        amount = (b - a) * R(b / duration);

    timing.interval = amount >= 1e-4f ? 1.0f / amount : 1.0f;
    // A stored rate that is not a number, or one so large that no count can
    // hold it, emits nothing or at most a billion particles.
    float carried = amount + timing.phase;
    if (!(carried >= 0.0f))
        carried = 0.0f;
    carried = std::min(carried, 1e9f);
    const int n = int(carried);
    timing.phase = carried - float(n);
    spread = n;
    total = n;
    if (m_Type == kEmissionDistance)
        return;

    const int bursts = GetBurstCount();
    float upper = b;
    if (b < a)
    {
        for (int i = 0; i < bursts; ++i)
            if (burstTime[i] >= 0.0f && burstTime[i] < b)
                total += burstParticleCount[i];
        upper = duration + 1e-4f;
    }
    for (int i = 0; i < bursts; ++i)
        if (burstTime[i] >= a && burstTime[i] < upper)
            total += burstParticleCount[i];
}

void EmissionModule::CheckConsistency()
{
    rate.scalar = std::max(rate.scalar, 0.0f);
    rate.RebuildCache();
    for (int i = 0; i < GetBurstCount(); ++i)
        burstTime[i] = std::max(burstTime[i], 0.0f);
}
