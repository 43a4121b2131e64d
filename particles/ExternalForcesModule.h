#pragma once
#include "particles/ParticleSystemModule.h"

// Optional particle system module: the wind zones acting on the particles.
// Starts disabled; its settings carry their defaults, and the system runs its
// passes only while enabled.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}

    float multiplier = 1.0f;
};
