/*
 * Keeps the process's single table of module interface pointers and hands them out. The setters
 * and getters work on one file-local record, so a pointer stored by one caller is what the next
 * caller of the matching getter receives. Nothing here calls through the pointers, counts
 * references or takes a lock. AreAllModuleInterfacesEmpty reads the same record to tell whether
 * any pointer is still stored.
 */
#include "core/utility/ModuleInterfaces.h"

namespace
{
// The interface record: one pointer per slot, 1 to 14.
struct ModuleInterfaceRecord
{
    // The null defaults are what a getter returns until a pointer is stored, so callers must test
    // the result.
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
// The initialisers are all constant, so the record is ready before any dynamic static initialiser
// runs, and a setter called that early is not overwritten later.
ModuleInterfaceRecord s_Interfaces;
} // namespace

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return s_Interfaces.animationStateNetworkProvider; }
// Like the other setters, this replaces the pointer and does not delete the old object: ownership
// stays outside the record. Passing null empties the slot.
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
void SetStereoDeviceInterface(IStereoDevice* device) { s_Interfaces.stereoDevice = device; }

bool AreAllModuleInterfacesEmpty()
{
    // The slots are listed by hand, so a pointer added to the record must be added here too, or it
    // could stay set unnoticed. One stored pointer is enough for false: with only audio set,
    // !r.audio is false and so is the whole expression.
    const ModuleInterfaceRecord& r = s_Interfaces;
    return !r.animationStateNetworkProvider && !r.animation && !r.pauseHook && !r.enlighten && !r.physics2D &&
           !r.physics && !r.textRendering && !r.raycast && !r.culling && !r.audio && !r.rendererSceneHook &&
           !r.frameTimeGate && !r.particleSystem && !r.stereoDevice;
}
