#include "shell/player/ModuleInterfaces.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/InitializeAndCleanup.h"

namespace
{
LazyStaticObject<ModuleCallbackTable> s_ModuleCallbackTable(kMemManager, "Modules", "ModuleCallbackTable",
                                                            kLazyCreateOnFirstUse);
LazyStaticObject<ApplicationInfoRecord> s_ApplicationInfo(kMemManager, "Application", "ApplicationInfoRecord",
                                                          kLazyCreateAtInitialize);

// The interface record: one pointer per slot, 1 to 14.
struct ModuleInterfaceRecord
{
    IAnimationStateNetworkProvider* animationStateNetworkProvider = nullptr;
    IAnimation* animation = nullptr;
    IPauseHook* pauseHook = nullptr;
    IEnlighten* enlighten = nullptr;
    IPhysics2D* physics2D = nullptr;
    IPhysics* physics = nullptr;
    ITextRendering* textRendering = nullptr;
    IRaycast* raycast = nullptr;
    ICulling* culling = nullptr;
    IAudio* audio = nullptr;
    IRendererSceneHook* rendererSceneHook = nullptr;
    IFrameTimeGate* frameTimeGate = nullptr;
    IParticleSystem* particleSystem = nullptr;
    IStereoDevice* stereoDevice = nullptr;
};
ModuleInterfaceRecord s_Interfaces;

// The UI canvas registers callbacks that have nothing to do.
void UICanvasNothingToDo() {}
void RegisterUICanvasModule()
{
    RegisterModuleCallbacks(&UICanvasNothingToDo, &UICanvasNothingToDo, &UICanvasNothingToDo);
}
} // namespace

ModuleCallbackTable& GetModuleCallbackTable()
{
    ModuleCallbackTable* table = s_ModuleCallbackTable.Get();
    if (table == nullptr)
    {
        table = s_ModuleCallbackTable.GetOrCreate();
        *table = ModuleCallbackTable();
    }
    return *table;
}

bool AddModuleCallback(int group, ModuleCallback callback)
{
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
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
    // Animation, audio, particles, legacy particles, physics and text
    // rendering register here once their modules are part of the build; until
    // then their interface slots stay empty.
    RegisterUICanvasModule();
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
    ModuleCallback* slots = GetModuleCallbackTable().Group(group);
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        if (slots[i] != nullptr)
            slots[i]();
}

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return s_Interfaces.animationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* p) { s_Interfaces.animationStateNetworkProvider = p; }
IAnimation* GetIAnimation() { return s_Interfaces.animation; }
void SetIAnimation(IAnimation* animation) { s_Interfaces.animation = animation; }
IPauseHook* GetIPauseHook() { return s_Interfaces.pauseHook; }
IEnlighten* GetIEnlighten() { return s_Interfaces.enlighten; }
void SetIEnlighten(IEnlighten* enlighten) { s_Interfaces.enlighten = enlighten; }
IPhysics2D* GetIPhysics2D() { return s_Interfaces.physics2D; }
IPhysics* GetIPhysics() { return s_Interfaces.physics; }
void SetIPhysics(IPhysics* physics) { s_Interfaces.physics = physics; }
ITextRendering* GetITextRendering() { return s_Interfaces.textRendering; }
void SetITextRendering(ITextRendering* text) { s_Interfaces.textRendering = text; }
IRaycast* GetIRaycast() { return s_Interfaces.raycast; }
void SetIRaycast(IRaycast* raycast) { s_Interfaces.raycast = raycast; }
ICulling* GetICulling() { return s_Interfaces.culling; }
IAudio* GetIAudio() { return s_Interfaces.audio; }
void SetIAudio(IAudio* audio) { s_Interfaces.audio = audio; }
IRendererSceneHook* GetIRendererSceneHook() { return s_Interfaces.rendererSceneHook; }
IFrameTimeGate* GetIFrameTimeGate() { return s_Interfaces.frameTimeGate; }
IParticleSystem* GetIParticleSystem() { return s_Interfaces.particleSystem; }
void SetIParticleSystem(IParticleSystem* particles) { s_Interfaces.particleSystem = particles; }
IStereoDevice* GetStereoDeviceInterface() { return s_Interfaces.stereoDevice; }

bool AreAllModuleInterfacesEmpty()
{
    const ModuleInterfaceRecord& r = s_Interfaces;
    return !r.animationStateNetworkProvider && !r.animation && !r.pauseHook && !r.enlighten && !r.physics2D &&
           !r.physics && !r.textRendering && !r.raycast && !r.culling && !r.audio && !r.rendererSceneHook &&
           !r.frameTimeGate && !r.particleSystem && !r.stereoDevice;
}

ApplicationInfoRecord& GetApplicationInfoRecord()
{
    return *s_ApplicationInfo.GetOrCreate();
}
