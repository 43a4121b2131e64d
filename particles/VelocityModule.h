#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: extra velocity over the normalized age.
// Starts disabled; its settings carry their defaults, and the system runs its
// passes only while enabled.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
};
