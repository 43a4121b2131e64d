/*
 * Multiplies particle sizes by a curve read at their speed, or by one constant factor when the
 * curve is a scalar.
 */
#include "particles/SizeBySpeedModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include <algorithm>

void SizeBySpeedModule::Update(const ParticleBuffer& particles, float* sizes, size_t first, size_t end)
{
    if (curve.minMaxState == kMinMaxScalar)
    {
        const float factor = std::max(curve.scalar, 0.0f);
        for (size_t i = first; i < end; ++i)
            sizes[i] *= factor;
        return;
    }
    const std::pair<float, float> map = GetRangeScaleOffset(range.x, range.y);
    for (size_t i = first; i < end; ++i)
    {
        // Speeds outside the range use the curve's ends; with a range of 2 to 6, speed 3 gives
        // 0.25.
        const float t = std::clamp(particles.TotalSpeed(i) * map.first + map.second, 0.0f, 1.0f);
        const float r = ParticleRandom(particles.randomSeed[i], kParticleRandomSizeBySpeed);
        sizes[i] *= std::max(curve.Evaluate(t, r), 0.0f);
    }
}

void SizeBySpeedModule::CheckConsistency()
{
    // Keeps the range from being empty or reversed.
    range.x = std::min(range.x, range.y - 0.001f);
}
