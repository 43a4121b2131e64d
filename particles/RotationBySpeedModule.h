#pragma once
#include "core/math/Vector2.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"

// Optional particle system module: the angular velocity over the speed mapped
// from range. Starts disabled; its settings carry their defaults, and the
// system runs its passes only while enabled.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
