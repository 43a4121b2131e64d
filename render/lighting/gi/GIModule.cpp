#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/ModuleInterfaces.h"
#include "platform/enlighten/GeoCore.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"

// The GI module's start-up and shut-down, registered at static
// initialisation. This unit is compiled on its own: programs that link the
// engine whole (the player) have the module, test programs only when they
// use it.
namespace
{
Geo::AnsiAllocator* s_GIKitAllocator = nullptr;

void InitializeGIModuleCallback(void*) { InitializeGIModule(); }
void CleanupGIModuleCallback(void*) { CleanupGIModule(); }
} // namespace

void InitializeGIModule()
{
    if (HasEnlightenRuntimeManager())
        return;
    s_GIKitAllocator = QuarnNew<Geo::AnsiAllocator>(kMemGI);
    Geo::SetMemoryAllocator(s_GIKitAllocator);
    CreateGISceneManager();
    EnlightenRuntimeManager* manager = QuarnNew<EnlightenRuntimeManager>(kMemGI);
    SetEnlightenRuntimeManager(manager);
    SetIEnlighten(manager);
}

void CleanupGIModule()
{
    SetIEnlighten(nullptr);
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    SetEnlightenRuntimeManager(nullptr);
    QuarnDelete(manager, kMemGI);
    DestroyGISceneManager();
    if (s_GIKitAllocator != nullptr)
    {
        Geo::SetMemoryAllocator(nullptr);
        QuarnDelete(s_GIKitAllocator, kMemGI);
        s_GIKitAllocator = nullptr;
    }
}

namespace
{
InitializeAndCleanupRegistration s_GIModuleRegistration(&InitializeGIModuleCallback, &CleanupGIModuleCallback);
}
