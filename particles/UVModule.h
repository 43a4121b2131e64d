#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstdint>

// Optional particle system module: the texture-sheet animation of the drawn
// particles. Starts disabled; its settings carry their defaults, and the
// system runs its passes only while enabled.
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0; // 0 whole sheet, 1 single row
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};
