/*
 * Bridges the managed particle classes to the engine's components. A wrapper method calls the slot
 * of its internal call, the native in namespace icall unwraps the managed object to its engine
 * component, and the component does the work. The MRT_CLASS blocks give the runtime the managed
 * names of the wrappers, and RegisterParticleInternalCalls binds the natives. Particle system
 * natives wait for running particle jobs before they touch the component; emitter and animator
 * natives go straight to it.
 */
#include "scriptapi/particles/ParticleBindings.h"
#include "particles/ParticleAnimator.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleSystem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/core/CoreClasses.h"

namespace QuarnEngine
{
void ParticleSystem::set_enableEmission(bool value)
{
    // Booleans cross as int32_t: ScriptingBool converts here, and the native turns the number back
    // with a test against 0, so any nonzero value counts as true.
    QUARN_ICALL(ParticleSystem_set_enableEmission)(this, ScriptingBool(value));
}
float ParticleSystem::get_startSpeed() { return QUARN_ICALL(ParticleSystem_get_startSpeed)(this); }
float ParticleSystem::get_startLifetime() { return QUARN_ICALL(ParticleSystem_get_startLifetime)(this); }
void ParticleSystem::set_startLifetime(float value) { QUARN_ICALL(ParticleSystem_set_startLifetime)(this, value); }

bool ParticleEmitter::get_emit() { return QUARN_ICALL(ParticleEmitter_get_emit)(this) != 0; }
void ParticleEmitter::set_emit(bool value) { QUARN_ICALL(ParticleEmitter_set_emit)(this, ScriptingBool(value)); }
float ParticleEmitter::get_minEmission() { return QUARN_ICALL(ParticleEmitter_get_minEmission)(this); }
float ParticleEmitter::get_maxEmission() { return QUARN_ICALL(ParticleEmitter_get_maxEmission)(this); }
int32_t ParticleEmitter::get_particleCount() { return QUARN_ICALL(ParticleEmitter_get_particleCount)(this); }
void ParticleEmitter::ClearParticles() { INTERNAL_CALL_ClearParticles(this); }
void ParticleEmitter::INTERNAL_CALL_ClearParticles(ParticleEmitter* self)
{
    QUARN_ICALL(ParticleEmitter_INTERNAL_CALL_ClearParticles)(self);
}
// Both public overloads end in Emit2, the one burst method that crosses to the engine.
void ParticleEmitter::Emit(int32_t count) { Emit2(count); }
// The two limits are read through their own internal calls, so a dead emitter raises here before a
// number is drawn. With limits 2.0 and 4.5, a draw of 3.9 gives 3 particles; with limits 0.2 and
// 0.9 every draw truncates to 0 and nothing is emitted.
void ParticleEmitter::Emit() { Emit2(int32_t(Random::Range(get_minEmission(), get_maxEmission()))); }
void ParticleEmitter::Emit2(int32_t count) { QUARN_ICALL(ParticleEmitter_Emit2)(this, count); }

bool ParticleAnimator::get_autodestruct() { return QUARN_ICALL(ParticleAnimator_get_autodestruct)(this) != 0; }
void ParticleAnimator::set_autodestruct(bool value)
{
    QUARN_ICALL(ParticleAnimator_set_autodestruct)(this, ScriptingBool(value));
}

MRT_CLASS(ParticleSystem, Component, kQuarnEngineImage, "QuarnEngine", "ParticleSystem")
{
    c.Method<&ParticleSystem::set_enableEmission>("set_enableEmission", kManagedSpecial);
    c.Method<&ParticleSystem::get_startSpeed>("get_startSpeed", kManagedSpecial);
    c.Method<&ParticleSystem::get_startLifetime>("get_startLifetime", kManagedSpecial);
    c.Method<&ParticleSystem::set_startLifetime>("set_startLifetime", kManagedSpecial);
}

MRT_CLASS(ParticleEmitter, Component, kQuarnEngineImage, "QuarnEngine", "ParticleEmitter")
{
    c.Method<&ParticleEmitter::get_emit>("get_emit", kManagedSpecial);
    c.Method<&ParticleEmitter::set_emit>("set_emit", kManagedSpecial);
    c.Method<&ParticleEmitter::get_minEmission>("get_minEmission", kManagedSpecial);
    c.Method<&ParticleEmitter::get_maxEmission>("get_maxEmission", kManagedSpecial);
    c.Method<&ParticleEmitter::get_particleCount>("get_particleCount", kManagedSpecial);
    c.Method<&ParticleEmitter::ClearParticles>("ClearParticles");
    // Flags are spelled out because this method is private and static, unlike the instance methods
    // around it; it takes the emitter as an argument instead.
    c.Method<&ParticleEmitter::INTERNAL_CALL_ClearParticles>("INTERNAL_CALL_ClearParticles",
                                                            mrt::kMethodPrivate | mrt::kMethodStatic | mrt::kMethodHideBySig);
    // The casts pick one overload each, since the address of an overloaded method is ambiguous as
    // a template argument. Both keep the managed name Emit and differ by their parameters.
    c.Method<static_cast<void (ParticleEmitter::*)()>(&ParticleEmitter::Emit)>("Emit");
    c.Method<static_cast<void (ParticleEmitter::*)(int32_t)>(&ParticleEmitter::Emit)>("Emit");
    c.Method<&ParticleEmitter::Emit2>("Emit2", kManagedPrivate);
}

MRT_CLASS(ParticleAnimator, Component, kQuarnEngineImage, "QuarnEngine", "ParticleAnimator")
{
    c.Method<&ParticleAnimator::get_autodestruct>("get_autodestruct", kManagedSpecial);
    c.Method<&ParticleAnimator::set_autodestruct>("set_autodestruct", kManagedSpecial);
}

void LinkParticleClasses() {}
} // namespace QuarnEngine

namespace icall
{
namespace
{
// A dead system raises before the jobs are waited for; the system is looked
// up again afterwards.
::ParticleSystem& Synced(QuarnEngine::ParticleSystem* self)
{
    UnwrapSelfOrRaise<::ParticleSystem>(self);
    ::ParticleSystem::SyncJobs();
    // A pointer taken before the wait is not reused: if the system died while the jobs finished,
    // this lookup raises instead of returning a stale reference.
    return *UnwrapSelfOrRaise<::ParticleSystem>(self);
}
::ParticleEmitter& Self(QuarnEngine::ParticleEmitter* self) { return *UnwrapSelfOrRaise<::ParticleEmitter>(self); }
::ParticleAnimator& Self(QuarnEngine::ParticleAnimator* self) { return *UnwrapSelfOrRaise<::ParticleAnimator>(self); }
} // namespace

// Getters and setters of the system alike go through Synced, so none reads or writes settings
// while an update is using them. A new system native has to do the same.
void ParticleSystem_set_enableEmission(QuarnEngine::ParticleSystem* self, int32_t value)
{
    Synced(self).SetEmissionEnabled(value != 0);
}
float ParticleSystem_get_startSpeed(QuarnEngine::ParticleSystem* self) { return Synced(self).GetStartSpeed(); }
float ParticleSystem_get_startLifetime(QuarnEngine::ParticleSystem* self) { return Synced(self).GetStartLifetime(); }
void ParticleSystem_set_startLifetime(QuarnEngine::ParticleSystem* self, float value)
{
    Synced(self).SetStartLifetime(value);
}

int32_t ParticleEmitter_get_emit(QuarnEngine::ParticleEmitter* self) { return ScriptingBool(Self(self).GetEmit()); }
void ParticleEmitter_set_emit(QuarnEngine::ParticleEmitter* self, int32_t value) { Self(self).SetEmit(value != 0); }
float ParticleEmitter_get_minEmission(QuarnEngine::ParticleEmitter* self) { return Self(self).m_MinEmission; }
float ParticleEmitter_get_maxEmission(QuarnEngine::ParticleEmitter* self) { return Self(self).m_MaxEmission; }
int32_t ParticleEmitter_get_particleCount(QuarnEngine::ParticleEmitter* self) { return Self(self).GetParticleCount(); }
void ParticleEmitter_INTERNAL_CALL_ClearParticles(QuarnEngine::ParticleEmitter* self) { Self(self).ClearParticles(); }
// The count is handed on unchanged, negative values included; no range check is made on this side.
void ParticleEmitter_Emit2(QuarnEngine::ParticleEmitter* self, int32_t count) { Self(self).EmitFromScript(count); }
int32_t ParticleAnimator_get_autodestruct(QuarnEngine::ParticleAnimator* self)
{
    return ScriptingBool(Self(self).GetAutodestruct());
}
void ParticleAnimator_set_autodestruct(QuarnEngine::ParticleAnimator* self, int32_t value)
{
    Self(self).SetAutodestruct(value != 0);
}
} // namespace icall

void RegisterParticleInternalCalls()
{
    QuarnEngine::LinkParticleClasses();
    // Expands to one registration per entry of the list, pairing a native with its full managed
    // name. The header declares the slots from the same list, so a native added there is declared
    // and registered together, and its name must match the managed signature exactly.
    QUARN_PARTICLE_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
