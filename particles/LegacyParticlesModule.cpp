/*
 * Hooks one walk over the legacy emitters into the player loop and the scene-change clean-up, and
 * holds the random generators those emitters draw from. The generators are file-level state handed
 * out by reference, so a draw in one component moves the sequence for the next user of the same
 * generator. Resets are passed around as plain function pointers, which a class adds to and later
 * removes from the didUnloadScene list.
 */
#include "particles/LegacyParticlesModule.h"
#include "core/utility/GlobalCallbacks.h"
#include "particles/ParticleEmitter.h"
#include "playerservices/ModuleInterfaces.h"
#include "core/utility/PlayerLoopCallbacks.h"

namespace
{
enum : uint32_t
{
    kAnimatorSeed = 2,
    kEllipsoidSeed = 3,
    kMeshSeed = 4,
    kEmitterSeed = 5,
};

// Constructed from the same constants the resets use, so the first run and a run after a reset
// start alike.
XorshiftRandom s_AnimatorRandom(kAnimatorSeed);
XorshiftRandom s_EllipsoidRandom(kEllipsoidSeed);
XorshiftRandom s_MeshRandom(kMeshSeed);
XorshiftRandom s_EmitterRandom(kEmitterSeed);
} // namespace

void RegisterModule_LegacyParticles()
{
    RegisterModuleCallbacks(&LegacyParticlesModule::EmptyCallback, &LegacyParticlesModule::Initialize,
                            &LegacyParticlesModule::EmptyCallback);
}

namespace LegacyParticlesModule
{
void Initialize()
{
    // Assigned, not appended: whatever the slot held before is replaced.
    GetPlayerLoopCallbacks().slots[kLegacyParticlesPlayerLoopSlot] = &PlayerLoopStep;
    GlobalCallbacks::Get().sceneChangeCleanup.Register(&AfterSceneLoadStep);
}

void EmptyCallback() {}

void PlayerLoopStep() { UpdateAllLegacyEmitters(); }

void AfterSceneLoadStep() { UpdateAllLegacyEmitters(); }
} // namespace LegacyParticlesModule

// Returned by reference, because a copy would repeat numbers without advancing the shared
// sequence.
XorshiftRandom& GetLegacyAnimatorRandom() { return s_AnimatorRandom; }
XorshiftRandom& GetLegacyEllipsoidRandom() { return s_EllipsoidRandom; }
XorshiftRandom& GetLegacyMeshRandom() { return s_MeshRandom; }
XorshiftRandom& GetLegacyEmitterRandom() { return s_EmitterRandom; }

void ResetLegacyAnimatorRandom() { s_AnimatorRandom.SetSeed(kAnimatorSeed); }
void ResetLegacyEllipsoidRandom() { s_EllipsoidRandom.SetSeed(kEllipsoidSeed); }
void ResetLegacyMeshRandom() { s_MeshRandom.SetSeed(kMeshSeed); }
void ResetLegacyEmitterRandom() { s_EmitterRandom.SetSeed(kEmitterSeed); }

// The resets run when a loaded scene has been integrated, after the frame
// step of the scene-change clean-up, so a freshly loaded scene's effects draw
// the same sequences every time.
void RegisterLegacyRandomReset(void (*reset)()) { GlobalCallbacks::Get().didUnloadScene.Register(reset); }
void UnregisterLegacyRandomReset(void (*reset)()) { GlobalCallbacks::Get().didUnloadScene.Unregister(reset); }
