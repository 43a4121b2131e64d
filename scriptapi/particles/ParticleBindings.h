#pragma once
// QuarnEngine.ParticleSystem: the emission switch, the start speed and the
// start lifetime. QuarnEngine.ParticleEmitter and QuarnEngine.ParticleAnimator:
// the legacy emitter's emission switch, emission range, particle count,
// clearing and bursts, and the animator's autodestruct flag.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

// The internal calls of the legacy particle API: native, full managed name.
#define QUARN_PARTICLE_INTERNAL_CALLS(X)                                                                               \
    X(ParticleSystem_set_enableEmission, "QuarnEngine.ParticleSystem::set_enableEmission(System.Boolean)")             \
    X(ParticleSystem_get_startSpeed, "QuarnEngine.ParticleSystem::get_startSpeed()")                                   \
    X(ParticleSystem_get_startLifetime, "QuarnEngine.ParticleSystem::get_startLifetime()")                             \
    X(ParticleSystem_set_startLifetime, "QuarnEngine.ParticleSystem::set_startLifetime(System.Single)")                \
    X(ParticleEmitter_get_emit, "QuarnEngine.ParticleEmitter::get_emit()")                                             \
    X(ParticleEmitter_set_emit, "QuarnEngine.ParticleEmitter::set_emit(System.Boolean)")                               \
    X(ParticleEmitter_get_minEmission, "QuarnEngine.ParticleEmitter::get_minEmission()")                               \
    X(ParticleEmitter_get_maxEmission, "QuarnEngine.ParticleEmitter::get_maxEmission()")                               \
    X(ParticleEmitter_get_particleCount, "QuarnEngine.ParticleEmitter::get_particleCount()")                           \
    X(ParticleEmitter_INTERNAL_CALL_ClearParticles,                                                                    \
      "QuarnEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles(QuarnEngine.ParticleEmitter)")                        \
    X(ParticleEmitter_Emit2, "QuarnEngine.ParticleEmitter::Emit2(System.Int32)")                                       \
    X(ParticleAnimator_get_autodestruct, "QuarnEngine.ParticleAnimator::get_autodestruct()")                           \
    X(ParticleAnimator_set_autodestruct, "QuarnEngine.ParticleAnimator::set_autodestruct(System.Boolean)")

namespace QuarnEngine
{
// Adds no instance fields to Component. Every member first finishes the
// particle update still running; a dead system raises NullReferenceException.
struct ParticleSystem : Component
{
    void set_enableEmission(bool value);
    float get_startSpeed();
    float get_startLifetime();
    void set_startLifetime(float value);
};

// Adds no instance fields to Component. A dead emitter raises
// NullReferenceException from every instance member.
struct ParticleEmitter : Component
{
    bool get_emit();
    void set_emit(bool value);
    float get_minEmission();
    float get_maxEmission();
    int32_t get_particleCount();
    void ClearParticles();
    static void INTERNAL_CALL_ClearParticles(ParticleEmitter* self);
    // The burst of count particles at the emitter's position (0 or less: none).
    void Emit(int32_t count);
    // A burst of Random.Range(minimum, maximum) truncated toward zero.
    void Emit();
    void Emit2(int32_t count);
};

struct ParticleAnimator : Component
{
    bool get_autodestruct();
    void set_autodestruct(bool value);
};

// Links this file into programs that register the internal calls.
void LinkParticleClasses();
} // namespace QuarnEngine

namespace icall
{
void ParticleSystem_set_enableEmission(QuarnEngine::ParticleSystem* self, int32_t value);
float ParticleSystem_get_startSpeed(QuarnEngine::ParticleSystem* self);
float ParticleSystem_get_startLifetime(QuarnEngine::ParticleSystem* self);
void ParticleSystem_set_startLifetime(QuarnEngine::ParticleSystem* self, float value);
int32_t ParticleEmitter_get_emit(QuarnEngine::ParticleEmitter* self);
void ParticleEmitter_set_emit(QuarnEngine::ParticleEmitter* self, int32_t value);
float ParticleEmitter_get_minEmission(QuarnEngine::ParticleEmitter* self);
float ParticleEmitter_get_maxEmission(QuarnEngine::ParticleEmitter* self);
int32_t ParticleEmitter_get_particleCount(QuarnEngine::ParticleEmitter* self);
void ParticleEmitter_INTERNAL_CALL_ClearParticles(QuarnEngine::ParticleEmitter* self);
void ParticleEmitter_Emit2(QuarnEngine::ParticleEmitter* self, int32_t count);
int32_t ParticleAnimator_get_autodestruct(QuarnEngine::ParticleAnimator* self);
void ParticleAnimator_set_autodestruct(QuarnEngine::ParticleAnimator* self, int32_t value);
} // namespace icall
QUARN_PARTICLE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterParticleInternalCalls();
