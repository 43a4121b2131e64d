#pragma once
#include "particles/ParticleRandom.h"

// The legacy particle module: its start-up hooks the emitters' frame walk into
// the player loop and the scene-load clean-up, and it owns the four random
// generators of the legacy components. Each generator starts from its seed and
// restarts from it after every scene load (the class hooks of the component
// that draws from it register the reset).

// Run once by the module registration: start-up gets Initialize; the second
// start-up and clean-up groups get EmptyCallback.
void RegisterModule_LegacyParticles();

namespace LegacyParticlesModule
{
// Stores PlayerLoopStep in the player loop's legacy-particle slot and adds
// AfterSceneLoadStep to the scene-change clean-up list.
void Initialize();
void EmptyCallback();
// Both run UpdateAllLegacyEmitters.
void PlayerLoopStep();
void AfterSceneLoadStep();
} // namespace LegacyParticlesModule

// The player-loop slot of the legacy emitters' frame walk.
enum { kLegacyParticlesPlayerLoopSlot = 26 };

// Generator of the animators' random force (seed 2).
XorshiftRandom& GetLegacyAnimatorRandom();
// Generator of the ellipsoid emitters' particles (seed 3).
XorshiftRandom& GetLegacyEllipsoidRandom();
// Generator of the mesh emitters' particles (seed 4).
XorshiftRandom& GetLegacyMeshRandom();
// Generator of every emitter's emission rate (seed 5).
XorshiftRandom& GetLegacyEmitterRandom();

// Each sets its generator back to its seed state.
void ResetLegacyAnimatorRandom();
void ResetLegacyEllipsoidRandom();
void ResetLegacyMeshRandom();
void ResetLegacyEmitterRandom();

// Adds the reset to the scene-load list (a class's initialise hook) or removes
// it from every slot that holds it (its clean-up hook).
void RegisterLegacyRandomReset(void (*reset)());
void UnregisterLegacyRandomReset(void (*reset)());
