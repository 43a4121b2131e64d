#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: the colour over the normalized age,
// multiplied into the drawn colours. Starts disabled; its settings carry their
// defaults, and the system runs its passes only while enabled.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    MinMaxGradient gradient;
};
