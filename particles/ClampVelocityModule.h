#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: a limit on the speed (or on each axis, in
// the emitter's axes or the world's) over the normalized age. Speed above the
// limit is pulled toward it by the fraction dampen every step. Starts
// disabled.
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

    void Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end);
    // dampen into [0, 1]; negative limit scalars become 0.
    void CheckConsistency();

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, x, GetTypeString(), "x");
        TransferModuleCurve(transfer, y, GetTypeString(), "y");
        TransferModuleCurve(transfer, z, GetTypeString(), "z");
        TransferModuleCurve(transfer, magnitude, GetTypeString(), "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
        CheckConsistency();
    }
};

constexpr uint32_t kParticleRandomClampVelocity = 322376503u;
