/*
 * Keeps the table of module callbacks, fills it and runs it group by group. RunModuleStartupOnce
 * has the modules registered, which puts their functions into free slots through
 * RegisterModuleCallbacks and AddModuleCallback, then runs the pending initialisers and the
 * after-static-init group. The other groups wait for RunModuleCallbackGroup. Slots fill in
 * registration order and run in that same order, at clean-up as well as at start-up.
 */
#include "shell/player/ModuleInterfaces.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/InitializeAndCleanup.h"
#include "animation/AnimationModule.h"
#include "audio/AudioModule.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/ParticlesModule.h"
#include "physics/PhysicsModule.h"
#include "shell/player/PlayerLoop.h"
#include "text/TextRenderingModule.h"

namespace
{
LazyStaticObject<ModuleCallbackTable> s_ModuleCallbackTable(kMemManager, "Modules", "ModuleCallbackTable",
                                                            kLazyCreateOnFirstUse);
LazyStaticObject<ApplicationInfoRecord> s_ApplicationInfo(kMemManager, "Application", "ApplicationInfoRecord",
                                                          kLazyCreateAtInitialize);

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
    GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] = &MaintainTextMeshCache;
}

void TextRenderingShutdown()
{
    // The slot is emptied only while it still holds this module's function, so a callback stored
    // there by something else stays. This comes before the module shuts down, so the player loop
    // is not left with maintenance to call on a module that has ended.
    if (GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] == &MaintainTextMeshCache)
        GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot] = nullptr;
    TextRenderingModuleCallbacks::Shutdown();
}
} // namespace

void RegisterModule_TextRendering()
{
    RegisterModuleCallbacks(&TextRenderingModuleCallbacks::Empty, &TextRenderingStartup, &TextRenderingShutdown);
}

ModuleCallbackTable& GetModuleCallbackTable()
{
    ModuleCallbackTable* table = s_ModuleCallbackTable.Get();
    if (table == nullptr)
    {
        // The assignment nulls all 96 slots (4 groups of 24) and clears the done flag;
        // AddModuleCallback relies on null to recognise a free slot.
        table = s_ModuleCallbackTable.GetOrCreate();
        *table = ModuleCallbackTable();
    }
    return *table;
}

bool AddModuleCallback(int group, ModuleCallback callback)
{
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
    // Duplicates are not looked for: a function registered twice takes two slots and runs twice.
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] == nullptr)
        {
            slots[i] = callback;
            return true;
        }
    return false;
}

void RegisterModuleCallbacks(ModuleCallback secondStartup, ModuleCallback startup, ModuleCallback cleanup)
{
    AddModuleCallback(kModuleSecondStartupGroup, secondStartup);
    AddModuleCallback(kModuleStartupGroup, startup);
    AddModuleCallback(kModuleCleanupGroup, cleanup);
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
    ModuleCallback* slots = table.Group(kModuleAfterStaticInitGroup);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] != nullptr)
            slots[i]();
    table.done = 1;
}

void RunModuleCallbackGroup(int group)
{
    // Group 2, for example, covers slots 48 (2 * 24) to 71. The number is not checked against the
    // table, so it must be 0 to 3.
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] != nullptr)
            slots[i]();
}

ApplicationInfoRecord& GetApplicationInfoRecord()
{
    return *s_ApplicationInfo.GetOrCreate();
}
