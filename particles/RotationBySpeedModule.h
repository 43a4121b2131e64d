#pragma once
#include "core/math/Vector2.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the angular velocity over the speed mapped
// from range onto [0, 1]. Runs after velocity clamping, so it sees the clamped
// speed. Starts disabled.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;
    Vector2f range = Vector2f(0.0f, 1.0f);

    void Update(ParticleBuffer& particles, size_t first, size_t end);
    // range.y stays at least 0.001 above range.x.
    void CheckConsistency();

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, curve, GetTypeString(), "curve");
        transfer.Transfer(range, "range", 0x200000);
        CheckConsistency();
    }
};

constexpr uint32_t kParticleRandomRotationBySpeed = uint32_t(-557535583);
