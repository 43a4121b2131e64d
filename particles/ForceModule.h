#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleRandom.h"

// Optional particle system module: a force along each axis over the normalized
// age. Starts disabled; its settings carry their defaults, and the system runs
// its passes only while enabled.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    XorshiftRandom random; // only with randomizePerFrame; not stored
};
