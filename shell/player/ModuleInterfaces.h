#pragma once
#include <cstdint>
#include <string>

// How optional modules join the engine at start-up: a table of callback
// groups they register into, and one record of interface pointers through
// which the core reaches their services. A getter answers null while its
// module is absent; every caller then skips the service. Main thread only.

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
// The registrations of every module built into this program.
void RegisterModules();
// Once per process (later calls return at once): registers the modules, runs
// the start-up registry's pending initialisers and the after-static-init group,
// then sets the done flag. Entered by both engine start-up and clean-up.
void RunModuleStartupOnce(ModuleCallbackTable& table);
// Runs a group's slots in slot order, skipping empty ones.
void RunModuleCallbackGroup(int group);

// ---------------------------------------------------------------------------
// Module interfaces. The operations the player core calls are declared; the
// modules that implement them bring the rest.

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void ProcessAudioComponentsAtQuit() = 0;
    virtual void ProcessAudioComponentsAfterScripts() = 0;
    virtual void ProcessAudioComponentsBeforeLevelChange() = 0;
};

class IPauseHook
{
public:
    virtual ~IPauseHook() = default;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    // Whether audio stays paused when the player resumes.
    virtual bool KeepAudioPausedOnResume() = 0;
};

class IFrameTimeGate
{
public:
    virtual ~IFrameTimeGate() = default;
    virtual void Reserved1() = 0;
    // False skips the frame-time step.
    virtual bool ShouldUpdateFrameTime() = 0;
};

class IStereoDevice
{
public:
    virtual ~IStereoDevice() = default;
    virtual void SetPaused(bool paused) = 0;
};

class IAnimationStateNetworkProvider;
class IAnimation;
class IEnlighten;
class IPhysics2D;
class IPhysics;
class ITextRendering;
class IRaycast;
class ICulling;
class IRendererSceneHook;
class IParticleSystem;

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IPauseHook* GetIPauseHook();
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* enlighten);
IPhysics2D* GetIPhysics2D();
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* text);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);
ICulling* GetICulling();
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IRendererSceneHook* GetIRendererSceneHook();
IFrameTimeGate* GetIFrameTimeGate();
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* particles);
IStereoDevice* GetStereoDeviceInterface();

// True when every slot of the interface record is empty (after clean-up).
bool AreAllModuleInterfacesEmpty();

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
