#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: the angular velocity (radians per second)
// over the normalized age. Starts disabled; its settings carry their defaults,
// and the system runs its passes only while enabled.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;
};
