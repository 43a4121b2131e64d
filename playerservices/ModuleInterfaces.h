#pragma once
#include "core/utility/ModuleInterfaces.h"
#include <cstdint>
#include <string>

// How optional modules join the engine at start-up: a table of callback
// groups they register into. The record of interface pointers through which
// the engine reaches their services is core/utility/ModuleInterfaces.h; the
// player's registration of every module it is built with, and the run-once
// block, are shell/player/ModuleRegistration.h. Main thread only.

typedef void (*ModuleCallback)();

enum
{
    kModuleCallbackGroupSize = 24,
    kModuleStartupGroup = 0,        // run by engine start-up
    kModuleSecondStartupGroup = 1,  // filled, never run
    kModuleCleanupGroup = 2,        // run by engine clean-up
    kModuleAfterStaticInitGroup = 3, // run by the run-once block
    kModuleCallbackGroupCount = 4,
};

// Four groups of 24 function slots and the done flag of the run-once block.
struct ModuleCallbackTable
{
    ModuleCallback slots[kModuleCallbackGroupCount * kModuleCallbackGroupSize];
    uint8_t done;

    ModuleCallback* Group(int group) { return slots + group * kModuleCallbackGroupSize; }
};

// Made (zero-filled) on first use; freed by the start-up registry's clean-up.
ModuleCallbackTable& GetModuleCallbackTable();
// Stores the function into the first empty slot of the group; a full group
// drops it silently (false).
bool AddModuleCallback(int group, ModuleCallback callback);
// One module's registration: its second start-up function, its start-up
// function and its clean-up function, in that order, each into its group.
void RegisterModuleCallbacks(ModuleCallback secondStartup, ModuleCallback startup, ModuleCallback cleanup);
// Runs a group's slots in slot order, skipping empty ones.
void RunModuleCallbackGroup(int group);

// ---------------------------------------------------------------------------
// The application-information record: filled field by field on first use by
// the application queries, which answer the cached value afterwards.
struct ApplicationInfoRecord
{
    std::string bundleIdentifier;
    std::string version;
    int32_t installMode = 0;
};
// Made by the start-up registry's initialisers, freed by its clean-up.
ApplicationInfoRecord& GetApplicationInfoRecord();
