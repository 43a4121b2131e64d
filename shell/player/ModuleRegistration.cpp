/*
 * Registers the modules built into the player and runs the one-time block that brings them up.
 * RunModuleStartupOnce fills the caller's callback table by way of RegisterModules, and its done
 * flag makes later calls return early. The text rendering module also hooks its cache maintenance
 * into the player loop at start-up and unhooks it at shut-down.
 */
#include "shell/player/ModuleRegistration.h"
#include "animation/AnimationModule.h"
#include "audio/AudioModule.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/ParticlesModule.h"
#include "physics/PhysicsModule.h"
#include "text/TextRenderingModule.h"

namespace
{
// The UI canvas registers callbacks that have nothing to do.
void UICanvasNothingToDo() {}
void RegisterUICanvasModule()
{
    RegisterModuleCallbacks(&UICanvasNothingToDo, &UICanvasNothingToDo, &UICanvasNothingToDo);
}
// The text rendering module, with its cache maintenance once per frame in
// the player loop.
void TextRenderingStartup()
{
    TextRenderingModuleCallbacks::Startup();
    // Hooked in only after the module's own start-up has returned; the shut-down undoes the two
    // steps in reverse order.
    GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] = &MaintainTextMeshCache;
}

void TextRenderingShutdown()
{
    if (GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] == &MaintainTextMeshCache)
        GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] = nullptr;
    TextRenderingModuleCallbacks::Shutdown();
}
} // namespace

void RegisterModule_TextRendering()
{
    RegisterModuleCallbacks(&TextRenderingModuleCallbacks::Empty, &TextRenderingStartup, &TextRenderingShutdown);
}

void RegisterModules()
{
    RegisterUICanvasModule();
    RegisterModule_Animation();
    RegisterModule_LegacyParticles();
    RegisterModule_ParticleSystem();
    RegisterModule_Physics();
    RegisterModule_Audio();
    RegisterModule_TextRendering();
}

void RunModuleStartupOnce(ModuleCallbackTable& table)
{
    if (table.done)
        return;
    RegisterUICanvasModule();
    RegisterUICanvasModule();
    RegisterModules();
    ExecuteInitializeCallbacks();
    // This group runs after the initialisers, so its functions can use what those have set up.
    ModuleCallback* slots = table.Group(kModuleAfterStaticInitGroup);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] != nullptr)
            slots[i]();
    // Set last, so the flag is still 0 while the callbacks above run: one that entered this
    // function again would register every module a second time.
    table.done = 1;
}
