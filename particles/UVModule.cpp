/*
 * Turns particle age into a position on a sheet of animation tiles, across the whole sheet or
 * within one row. ComputeSheetPositions divides by the tile counts, so CheckConsistency has to
 * have raised them to at least 1.
 */
#include "particles/UVModule.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include <algorithm>
#include <cmath>

void UVModule::ComputeSheetPositions(const ParticleBuffer& particles, float* positions, size_t first, size_t end)
{
    if (animationType != kWholeSheet && animationType != kSingleRow)
        return;
    // The height of one row in sheet-position units.
    const float h = (1.0f / (float(tilesX) * float(tilesY))) * float(tilesX);
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t seed = particles.randomSeed[i];
        const float r = ParticleRandom(seed, kParticleRandomUV);
        const float c = frameOverTime.Evaluate(particles.NormalizedAge(i), r);
        const float cycle = cycles * c;
        // Keeps the fraction, so the animation repeats: 3 cycles at a curve value of 0.5 give 1.5,
        // then 0.5.
        const float u = cycle - std::floor(cycle);
        if (animationType == kWholeSheet)
        {
            positions[i] = u;
            continue;
        }
        float row;
        if (randomRow)
        {
            // The largest draw is exactly 1, which would name the row past
            // the last one.
            row = std::min(std::floor(float(tilesY) * ParticleRandom(seed, kParticleRandomUVRow)), float(tilesY - 1));
        }
        else
        {
            row = std::floor(float(tilesY) * h * float(rowIndex));
        }
        const float s = h * row;
        // Blends from the row's start to its end: row 2 of 4 with u = 0.5 gives 0.625.
        positions[i] = (1.0f - u) * s + u * (s + h);
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    const float whole = std::trunc(cycles);
    cycles = whole > 1.0f ? whole : 1.0f;
    // Depends on tilesY being raised first; otherwise the upper bound could be negative.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = std::clamp(frameOverTime.scalar, 0.0f, 1.0f);
    frameOverTime.RebuildCache();
}
