#pragma once
#include "particles/MinMaxCurve.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystemModule.h"
#include "particles/ParticleSystemState.h"
#include <cstdint>

class ParticleBuffer;
class ParticleSystem;
class Matrix4x4f;

// The most live particles one system holds, whatever its stored cap says: a
// damaged or absurd maxNumParticles (up to 2^31 - 1) with a matching
// emission would otherwise ask for gigabytes of particle buffers in one
// step. A hundred thousand is far beyond what an effect of a phone game draws.
constexpr int32_t kMaxLiveParticles = 100000;

// Start values of new particles (lifetime, direction, size, rotation,
// colour, seed), start speed, inherited emitter velocity, gravity and the
// particle cap; the first module of every simulation step. Always active.
class InitialModule : public ParticleSystemModule
{
public:
    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;

    InitialModule();

    // Start values for the particles [first, count) of the buffer, emitted at
    // cycle time t; emitterMatrix is identity in local simulation space.
    void InitializeParticles(const ParticleSystemState& state, ParticleBuffer& particles, const Matrix4x4f& emitterMatrix, size_t first, float t);
    // Appends the particles of a pending emission that are still alive.
    void InitializeFromPendingEmission(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, const PendingEmission& pending);
    // Gravity times gravityModifier, in simulation space.
    Vector3f GetGravity(const ParticleSystemState& state, const ParticleSystemRunState& runState) const;
    // Gravity for dt into the velocities of [first, end); clears the animated
    // (and angular) velocities the later modules add to.
    void Update(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, size_t end, float dt) const;

    void AfterLoad(ParticleSystem& system, const ParticleSystemState& state) { (void)system; ResetSeed(state); }
    void ResetSeed(const ParticleSystemState& state);
    void CheckConsistency();
    const XorshiftRandom& GetRandom() const { return m_Random; }

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enabled = true;
        TransferBase(transfer);
        TransferModuleCurve(transfer, startLifetime, GetTypeString(), "startLifetime");
        TransferModuleCurve(transfer, startSpeed, GetTypeString(), "startSpeed");
        transfer.Transfer(startColor, "startColor");
        TransferModuleCurve(transfer, startSize, GetTypeString(), "startSize");
        TransferModuleCurve(transfer, startRotation, GetTypeString(), "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        // The clamps run after every transfer form; after a write the object
        // in memory is clamped, the written values are not.
        CheckConsistency();
    }

private:
    XorshiftRandom m_Random;
};

// Puts the once-per-process gravity warning back (tests).
void ResetParticleGravityWarning();
