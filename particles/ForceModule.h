#pragma once
#include "core/math/Matrix4x4.h"
#include "particles/MinMaxCurve.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: a force (an acceleration) along each axis
// over the normalized age, in the emitter's axes or the world's, with random
// values fixed per particle or drawn anew every step. Starts disabled.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    XorshiftRandom random; // only with randomizePerFrame; not stored, never reseeded

    void Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt);
    // The velocity and displacement gained since birth, for the particles of
    // a rebuilt buffer (random values from the seeds only).
    void IntegrateProcedural(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles);
    // The box of displacements over a life of maxLifetime; matrix is the
    // emitter's local-to-world without scale.
    void CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& matrix, float maxLifetime);

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, x, GetTypeString(), "x");
        TransferModuleCurve(transfer, y, GetTypeString(), "y");
        TransferModuleCurve(transfer, z, GetTypeString(), "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

constexpr uint32_t kParticleRandomForce = 306581307u;
