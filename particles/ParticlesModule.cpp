/*
 * Connects the particle systems to the engine: registration hands over the start-up and clean-up
 * functions, and start-up creates one shared instance and installs static callbacks that forward
 * to ParticleSystem.
 */
#include "particles/ParticlesModule.h"
#include "core/utility/GlobalCallbacks.h"
#include "particles/ParticleSystem.h"
#include "playerservices/ModuleInterfaces.h"
#include "core/utility/PlayerLoopCallbacks.h"

namespace
{
ParticlesModule* s_Module = nullptr;
}

void RegisterModule_ParticleSystem()
{
    RegisterModuleCallbacks(&ParticlesModule::EmptyCallback, &ParticlesModule::Initialize, &ParticlesModule::Cleanup);
}

void ParticlesModule::SyncJobs() { ParticleSystem::SyncJobs(); }

void ParticlesModule::Initialize()
{
    // A repeated start-up keeps the existing instance.
    if (s_Module == nullptr)
        s_Module = new ParticlesModule();
    SetIParticleSystem(s_Module);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.slots[kParticlesBeginUpdatePlayerLoopSlot] = &BeginUpdateCallback;
    callbacks.slots[kParticlesEndUpdatePlayerLoopSlot] = &EndUpdateCallback;
    GlobalCallbacks::Get().sceneChangeCleanup.Register(&AfterSceneLoadCallback);
}

void ParticlesModule::Cleanup()
{
    // The interface is withdrawn before the deletion so that it does not dangle, and left alone if
    // another implementation has replaced this one.
    if (GetIParticleSystem() == s_Module)
        SetIParticleSystem(nullptr);
    delete s_Module;
    s_Module = nullptr;
}

void ParticlesModule::EmptyCallback() {}

void ParticlesModule::BeginUpdateCallback() { ParticleSystem::BeginUpdateAll(); }

void ParticlesModule::EndUpdateCallback() { ParticleSystem::EndUpdateAll(); }

void ParticlesModule::AfterSceneLoadCallback()
{
    // Called back to back, so the jobs are finished on return.
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}
