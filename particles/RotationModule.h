#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleSystemModule.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the angular velocity (radians per second)
// over the normalized age, added to the angular velocity the initial module
// clears every step. Starts disabled.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    MinMaxCurve curve;

    void Update(ParticleBuffer& particles, size_t first, size_t end);
    // The rotation a particle of the rebuilt buffer gained since its birth.
    void IntegrateProcedural(ParticleBuffer& particles);

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        TransferModuleCurve(transfer, curve, GetTypeString(), "curve");
    }
};

constexpr uint32_t kParticleRandomRotation = 1793934638u;
