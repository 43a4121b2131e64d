/*
 * Multiplies particle sizes by a curve read at their age, or by one constant factor when the curve
 * is a scalar.
 */
#include "particles/SizeModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include <algorithm>

void SizeModule::Update(const ParticleBuffer& particles, float* sizes, size_t first, size_t end)
{
    if (curve.minMaxState == kMinMaxScalar)
    {
        const float factor = std::max(curve.scalar, 0.0f);
        for (size_t i = first; i < end; ++i)
            sizes[i] *= factor;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        // Comes from the particle's own seed, so it stays the same between updates.
        const float r = ParticleRandom(particles.randomSeed[i], kParticleRandomSize);
        sizes[i] *= std::max(curve.Evaluate(particles.NormalizedAge(i), r), 0.0f);
    }
}
