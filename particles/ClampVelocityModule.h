#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: a limit on the velocity over the normalized
// age. Starts disabled; its settings carry their defaults, and the system runs
// its passes only while enabled.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};
