#pragma once
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstddef>

class ParticleBuffer;

// Optional particle system module: the wind sources of the scene acting on
// the particles, directional and spherical, scaled by one multiplier. The
// sources are taken on the main thread before the update (a snapshot in the
// run state) and dropped after it. Starts disabled.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}

    float multiplier = 1.0f;

    // Fills the run state's snapshot from the process-wide wind list.
    static void CollectWindZones(ParticleSystemRunState& runState);
    static void ReleaseWindZones(ParticleSystemRunState& runState);
    void Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt) const;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};
