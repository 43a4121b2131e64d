#pragma once

// One record of interface pointers through which the engine reaches the
// services of optional modules (animation, physics, text rendering, audio,
// particles, ...). The modules fill it at start-up and empty it at clean-up;
// a getter answers null while its module is absent, and every caller then
// skips the service. Main thread only.

class AudioClip;
class AudioCustomFilter;
class MonoBehaviour;
class WWW;
namespace FMOD
{
class DSP;
}

// The audio module's operations, in the order of its slots.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetListenerPaused(bool paused) = 0;
    // True while the player is paused.
    virtual void SetPlayerPaused(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    // Hooks of the video textures: at quit, after the scripts of a rendered
    // frame, before a loaded scene is integrated, and two more.
    virtual void VideoTexturesAtQuit() = 0;
    virtual void VideoTexturesAfterScripts() = 0;
    virtual void VideoTexturesBeforeLevelChange() = 0;
    virtual void VideoTexturesHook7() = 0;
    virtual void VideoTexturesHook8() = 0;
    virtual AudioClip* CreateClipFromWebRequest(WWW* request, bool stream, bool compressed, int audioType) = 0;
    virtual bool IsAudioTypeSupported(const char* extension) = 0;
    virtual FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* NewCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DeleteCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetFilterDSP(AudioCustomFilter* filter) = 0;
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void ManagerAfterLoad(int mode) = 0;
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

class Camera;
class Matrix4x4f;

// A stereo output device: whether cameras render one image per eye, and the
// matrices of the eyes. A camera's stereo render calls, in order: BeginCamera;
// GetCullingMatrices; per eye SetEye, GetEyeMatrices, EndEye; EndEyes(0);
// then FinishCamera once the camera's target is reset.
class IStereoDevice
{
public:
    virtual ~IStereoDevice() = default;
    virtual void SetPaused(bool paused) = 0;
    virtual bool GetStereoEnabled() = 0;
    virtual void BeginCamera(Camera& camera) = 0;
    // One view and projection covering every eye, for culling.
    virtual void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection) = 0;
    virtual void SetEye(Camera& camera, int eye) = 0;
    virtual void GetEyeMatrices(Camera& camera, int eye, Matrix4x4f& view, Matrix4x4f& projection) = 0;
    virtual void EndEye(Camera& camera, int eye) = 0;
    virtual void EndEyes(int value) = 0;
    virtual void FinishCamera(Camera& camera) = 0;
};

// The particle module's interface: its one operation finishes the particle
// jobs still pending.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncJobs() = 0;
};

class Animation;

// Legacy networking's access to the states of an Animation component: their
// count, and 12-byte records (enabled byte, three unused bytes, float32
// weight, float32 time; native byte order) written and read one per state.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int GetStateCount(Animation& component) = 0;
    virtual void WriteStates(Animation& component, void* buffer, int count) = 0;
    virtual void ReadStates(Animation& component, const void* buffer, int count) = 0;
};

class IAnimation;
class IEnlighten;
class IPhysics2D;
class IPhysics;
class ITextRendering;
class IRaycast;
class ICulling;
class IRendererSceneHook;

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
// Installs the stereo device (null removes it); no module of this platform
// has one, tests install theirs.
void SetStereoDeviceInterface(IStereoDevice* device);

// True when every slot of the interface record is empty (after clean-up).
bool AreAllModuleInterfacesEmpty();

