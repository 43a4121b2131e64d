/*
 * Tints the particles in [first, end) by speed: each total speed is scaled and clamped to 0..1,
 * turned into a gradient key, and the gradient's colour multiplied into the one already in the
 * array.
 */
#include "particles/ColorBySpeedModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include <algorithm>

void ColorBySpeedModule::Update(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const
{
    const std::pair<float, float> map = GetRangeScaleOffset(range.x, range.y);
    CompactGradient forms[2];
    gradient.BuildOptimized(forms);
    for (size_t i = first; i < end; ++i)
    {
        const float x = std::clamp(particles.TotalSpeed(i) * map.first + map.second, 0.0f, 1.0f);
        const uint32_t k = GradientKeyTime(x);
        const uint32_t b = ParticleRandomColorByte(particles.randomSeed[i], kParticleRandomColorBySpeed);
        colors[i] = MultiplyColorBytes(colors[i], gradient.Evaluate(forms, k, b));
    }
}

void ColorBySpeedModule::CheckConsistency()
{
    // The lower end gives way: (8, 5) becomes (4.999, 5).
    range.x = std::min(range.x, range.y - 0.001f);
}
