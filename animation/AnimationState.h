#pragma once
#include "animation/AnimationClip.h"
#include "core/utility/LinkedList.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>
#include <set>
#include <string>
#include <utility>

class Animation;
class Transform;

// Wrap mode codes of states, clips and the Animation component.
enum AnimationBlendMode
{
    kBlendModeBlend = 0,
    kBlendModeAdditive = 1,
};

enum AnimationWrapMode
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// The time t inside range (start, stop) by the wrap mode. A range of length
// 0 wraps every time to its start in the looping modes.
float WrapTime(std::pair<float, float> range, int mode, float t);

// Hands a clip event that the play head passed to the scripts of the
// component's game object. Installed by the event dispatch; without one,
// passed events call nothing.
typedef bool (*AnimationEventDispatch)(AnimationEvent& event, Animation& component, AnimationState* state);
void SetAnimationEventDispatch(AnimationEventDispatch dispatch);

// The playback state of one clip inside one Animation component: its time,
// the time wrapped into the clip's range, speed, weight and weight fade,
// layer, blend mode and the cursor into the clip's events.
class AnimationState
{
public:
    enum Flags
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFadedOut = 0x4,
        kDestroyWhenStopped = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kMarkedForDeletion = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kCursorMask = 0x600,
        kCursorReseek = 0x200,
        kCursorNoEvent = 0x400,
    };
    enum { kRebind = 1, kResort = 2 };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, int wrapMode, bool isClone, double startTime);

    void SetWrapMode(int mode);
    void SetTime(float time);
    void SetEnabled(bool on);
    void Stop();
    void StartFade(bool stopWhenDone, float target, float length);
    void SetWeightImmediate(bool stopWhenDone, float weight);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    // The per-step update; true when the state stopped in it.
    bool UpdateTime(Animation& component, double now);
    bool UpdateFading(float dt);
    bool StepFade(bool snap, float dt);

    // Frame the last sample of a state that stopped in the step.
    void BeginFinalSample();
    void EndFinalSample();

    // The clip-changed hook of the legacy animation.
    static void OnClipChanged(AnimationClip* clip, AnimationStateList& states);

    // The managed wrapper kept through the handle slot, created on first use.
    // The wrapper's native field holds the address of the handle slot, which
    // is the first member, so it is the state's own address.
    ScriptingObjectPtr GetOrCreateManagedWrapper(ScriptingClassPtr klass);
    // Detaches the managed wrapper (its native pointer cleared) and frees the handle.
    void ReleaseManagedHandle();

    // The curve table of the bindings (filled by the curve binding).
    void AllocateCurves(int count);
    void FreeCurves();
    void ShareCurvesOf(const AnimationState& other);
    void SetCurve(int index, const void* curve) { m_Curves[index] = curve; }
    // The curve feeding binding index, or null.
    const void* GetCurve(int index) const { return m_Curves != nullptr ? m_Curves[index] : nullptr; }

    // The transforms the state animates: all when the set is empty, else
    // the listed ones (and, for recursive entries, everything below them).
    bool ShouldMixTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);
    const std::set<std::pair<int, bool>>& GetMixingTransforms() const { return m_MixingTransforms; }
    // 0 blend, 1 additive.
    void SetBlendMode(int mode) { m_BlendMode = mode; }

    // Readers and the writers the component needs.
    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; m_StateDirty |= kResort; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; m_EffectiveSpeed = speed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    uint32_t GetFlags() const { return m_StateFlags; }
    void SetFlags(uint32_t flags) { m_StateFlags = uint16_t(m_StateFlags | flags); }
    bool IsEnabled() const { return (m_StateFlags & kEnabled) != 0; }
    bool IsMarkedForDeletion() const { return (m_StateFlags & kMarkedForDeletion) != 0; }
    uint32_t GetStateDirty() const { return m_StateDirty; }
    void ClearStateDirty() { m_StateDirty = 0; }
    int GetEventCursor() const { return m_EventCursor; }
    float GetSavedWrappedTime() const { return m_SavedWrappedTime; }
    float GetAutoStopTime() const { return m_AutoStopTime; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    const void* const* GetCurves() const { return m_Curves; }

    ListNode<AnimationState>& GetClipNode() { return m_ClipNode; }

private:
    // Fires the clip's events from the cursor up to (or down to) end; true
    // when the run completed, false when an event handler moved the state or
    // unloaded the clip (the cursor then stays on the event that was fired).
    bool FireEvents(bool forward, Animation& component, float end);
    void SetCursorState(uint32_t state) { m_StateFlags = uint16_t((m_StateFlags & ~kCursorMask) | state); }
    uint32_t GetCursorState() const { return m_StateFlags & kCursorMask; }
    // Ping-pong cycle number of a time.
    int PingPongCycle(double time) const;

    ScriptingGCHandle m_ManagedHandle = 0;
    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_AutoStopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_StateFlags = 0;
    int m_EventCursor = -1;
    uint32_t m_StateDirty = 0;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_SavedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_ClipRange{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    std::set<std::pair<int, bool>> m_MixingTransforms;
};
