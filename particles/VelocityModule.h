#pragma once
#include "core/math/Matrix4x4.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: extra velocity over the normalized age,
// per axis, added to the animated velocity (rebuilt every step, never added
// into the particle's own velocity). Starts disabled.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;

    void Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end);
    // The displacement since birth and the current value, for the particles
    // of a rebuilt buffer.
    void UpdateProcedural(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles);
    // The box of displacements over a life of maxLifetime.
    void CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& localToWorld, float maxLifetime);

    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, x, GetTypeString(), "x");
        TransferModuleCurve(transfer, y, GetTypeString(), "y");
        TransferModuleCurve(transfer, z, GetTypeString(), "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};

constexpr uint32_t kParticleRandomVelocity = uint32_t(-520366028);
