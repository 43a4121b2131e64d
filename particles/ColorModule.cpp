/*
 * Multiplies a gradient colour, looked up by each particle's normalized age, into the colours
 * passed in.
 */
#include "particles/ColorModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"

void ColorModule::Update(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const
{
    CompactGradient forms[2];
    gradient.BuildOptimized(forms);
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t k = GradientKeyTime(particles.NormalizedAge(i));
        // Derived from the particle's stored seed, so the same particle gets the same byte in each
        // call.
        const uint32_t b = ParticleRandomColorByte(particles.randomSeed[i], kParticleRandomColor);
        colors[i] = MultiplyColorBytes(colors[i], gradient.Evaluate(forms, k, b));
    }
}
