#pragma once
#include "core/utility/ModuleInterfaces.h"

// The particle system module: its start-up publishes the module interface
// and hooks the frame update of the particle systems into the player loop
// (slots 24 and 25) and into the end of every scene load.

// Run once by the module registration: start-up gets Initialize, the second
// start-up group an empty callback, clean-up Cleanup.
void RegisterModule_ParticleSystem();

enum
{
    kParticlesBeginUpdatePlayerLoopSlot = 24,
    kParticlesEndUpdatePlayerLoopSlot = 25,
};

class ParticlesModule : public IParticleSystem
{
public:
    // Finishes the particle jobs still pending (ParticleSystem::SyncJobs).
    void SyncJobs() override;

    static void Initialize();
    static void Cleanup();
    static void EmptyCallback();
    static void BeginUpdateCallback();
    static void EndUpdateCallback();
    // A loaded scene's systems take one whole frame update.
    static void AfterSceneLoadCallback();
};
