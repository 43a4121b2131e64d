/*
 * Adds a curve value, looked up by speed, to the angular velocity of a range of particles.
 */
#include "particles/RotationBySpeedModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include <algorithm>

void RotationBySpeedModule::Update(ParticleBuffer& particles, size_t first, size_t end)
{
    if (!particles.hasAngularVelocity)
        return;
    const std::pair<float, float> map = GetRangeScaleOffset(range.x, range.y);
    for (size_t i = first; i < end; ++i)
    {
        // With a range of 2 to 12, speed 7 maps to 0.5; speeds outside it use the curve's ends.
        const float x = std::clamp(particles.TotalSpeed(i) * map.first + map.second, 0.0f, 1.0f);
        const float r = ParticleRandom(particles.randomSeed[i], kParticleRandomRotationBySpeed);
        particles.angularVelocity[i] += curve.Evaluate(x, r);
    }
}

void RotationBySpeedModule::CheckConsistency()
{
    // A range of zero width would have no finite scale.
    range.y = std::max(range.y, range.x + 0.001f);
}
