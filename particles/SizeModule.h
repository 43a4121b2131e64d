#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: the size factor over the normalized age.
// Starts disabled; its settings carry their defaults, and the system runs its
// passes only while enabled.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;
};
