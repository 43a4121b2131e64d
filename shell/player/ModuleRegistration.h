#pragma once
#include "playerservices/ModuleInterfaces.h"

// The modules built into the player: their registrations into the module
// table of playerservices/ModuleInterfaces.h and the run-once block of engine
// start-up and clean-up. Main thread only.

// The text rendering module's registration: its start-up, a second start-up
// that does nothing and its shut-down.
void RegisterModule_TextRendering();
// The player-loop slot of the text-mesh cache's maintenance.
enum { kTextMeshCachePlayerLoopSlot = 23 };
// The registrations of every module built into this program.
void RegisterModules();
// Once per process (later calls return at once): registers the modules, runs
// the start-up registry's pending initialisers and the after-static-init group,
// then sets the done flag. Entered by both engine start-up and clean-up.
void RunModuleStartupOnce(ModuleCallbackTable& table);
