#pragma once
#include "particles/ParticleSystemModule.h"
#include "scene/PPtr.h"

class ParticleSystem;

// Optional particle system module: the systems that emit on the birth,
// collision or death of a particle. Starts disabled; its settings carry their
// defaults, and the system runs its passes only while enabled.
class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}

    PPtr<ParticleSystem> subEmitterBirth, subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision, subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath, subEmitterDeath1;

    // The systems of one kind's two references that resolve to particle
    // systems, first slot first (a lone second reference is entry 0).
    int GetEmitters(int kind, ParticleSystem* out[2]) const;

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }
};
