#pragma once
#include "animation/AnimationClip.h"
#include "animation/AnimationState.h"
#include "animation/LegacyCurveBinding.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "scene/Behaviour.h"
#include "scene/PPtr.h"
#include <string>
#include <type_traits>
#include <utility>
#include "serialize/StoredValueChecks.h"

class Transform;

// A play of a state that waits until the running states have at most
// fadeLength of play time left; state is a clone owned by m_States.
struct QueuedPlayback
{
    int mode = 0;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

// Play modes: bit 0x4 stops the other states of every layer, 1 queues.
enum
{
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,
    kPlayStopAll = 4,
};

// Plays legacy animation clips on its game object: one state per legacy
// clip of its clip list, played, queued and stopped by name, advanced once
// per frame (or fixed step) by the animation manager's lists.
class Animation : public Behaviour
{
    QUARN_DECLARE_OBJECT(Animation, Behaviour)
public:
    enum { kTransferVersion = 3 };
    enum { kCullAlways = 0, kCullBasedOnRenderers = 1 };
    enum { kDirtyRebind = 1, kDirtyResort = 2 };
    enum { kMaxActiveStates = 32 };

    Animation(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animation() override;

    // Class hooks run by the class registry: the clip-changed hook, the
    // animation manager and the stored field renames.
    static void InitializeClass();
    static void CleanupClass();

    void AfterLoad(int loadMode) override;
    void ReleaseBeforeDelete() override;
    void Deactivate(Quarn::DeactivateOperation operation) override;
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    // --- States ---
    // Builds m_States from the clip list when it is empty.
    void RebuildStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateWithClip(const AnimationClip* clip);
    int GetStateCount();
    // The state at index (states built first); null outside the list.
    AnimationState* GetStateAtIndex(int index);
    // Null for null; a clip that is not legacy is refused with a warning.
    AnimationClip* CheckLegacyClip(Object* object);

    // --- Playback ---
    // Always true; a name without a state is reported.
    bool Play(const std::string& name, int mode);
    void PlayByName(const std::string& name, int mode, float fadeLength);
    void PlayQueuedByName(const std::string& name);
    void PlayStateWithMode(AnimationState& state, int mode);
    void PlayState(AnimationState& target, int mode, bool dropQueued, float fadeLength);
    AnimationState* QueueState(AnimationState& state, bool playNow, int mode, float fadeLength);
    AnimationState* CloneStateForQueue(AnimationState& state);
    void PlayDefaultClip(int mode);
    void StopAll();
    // Starts the queued plays whose lead time has come.
    void ProcessQueue(bool& sampleNeeded);
    // (longest play time left of any enabled state, of the layer's).
    std::pair<float, float> GetRemainingPlayTime(int layer) const;
    void SyncLayerTime(int layer);

    // --- Frame step and sampling ---
    void UpdateAnimation(double time);
    // Collects the states' requests and samples when a state contributes.
    void Sample();
    void SampleInternal();

    // --- Curve binding ---
    // Rebuilds the bindings, the bound transforms and the states' curves.
    void RebindCurves();
    // Drops the bindings when a bound object went away.
    void ValidateBindings();
    void CollectClipCurveKeys(CurveKeySet& keys, AnimationClip& clip);
    void BuildBindings(LegacyTypeTreeCache& cache, const CurveKeySet& keys, Transform& root);
    void AttachCurve(const CurveKeySet& keys, const CurveKey& key, const void* curve, AnimationState& state);

    const dynamic_array<AnimationBinding>& GetBindings() const { return m_Bindings; }
    const dynamic_array<Transform*>& GetBoundTransforms() const { return m_BoundTransforms; }
    int GetAnimatedChannels() const { return m_AnimatedChannels; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // --- Culling ---
    void SetupCulling();
    void ClearCullingRenderers();
    void CollectCullingRenderers(Transform& transform);
    void UpdateVisibilityFromRenderers();
    void SetVisible(bool visible);
    static void OnRendererEvent(void* userData, Object* renderer, int event);

    ListNode<Animation>& GetUpdateNode() { return m_UpdateNode; }
    const dynamic_array<AnimationState*>& GetStates() const { return m_States; }
    const dynamic_array<QueuedPlayback>& GetPlayQueue() const { return m_PlayQueue; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    bool IsVisible() const { return m_IsVisible; }
    int GetCullingRendererCount() const { return int(m_CullingRenderers.size()); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = kCullAlways;
    dynamic_array<int> m_SyncLayers{kMemAnimation};
    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations{kMemAnimation};

private:
    void DeleteStates();
    void DeleteState(AnimationState* state);
    void Cleanup();
    void DropBindings();

    // Sampling passes.
    void SampleBindings();
    bool UpdateActiveStates();
    void BlendActiveStates();
    void BlendAllStates();
    void BlendAdditive();
    void NotifyBoundTransforms();

    bool m_IsVisible = false;
    bool m_Sampling = false;
    dynamic_array<Transform*> m_BoundTransforms{kMemAnimation};
    int m_AnimatedChannels = 0;
    dynamic_array<Object*> m_CullingRenderers{kMemAnimation};
    dynamic_array<AnimationBinding> m_Bindings{kMemAnimation};
    dynamic_array<AnimationState*> m_States{kMemAnimation};
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    uint32_t m_DirtyFlags = 0;
    ListNode<Animation> m_UpdateNode;
    dynamic_array<QueuedPlayback> m_PlayQueue{kMemAnimation};
};

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    CheckStoredEnumeration(transfer, m_WrapMode, "m_WrapMode", {kWrapModeDefault, kWrapModeOnce, kWrapModeLoop,
                                                                kWrapModePingPong, kWrapModeClampForever},
                           int(kWrapModeDefault));
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    bool readOldVisibility = false;
    if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
    {
        // Version 2 stored whether to animate only while visible.
        if (transfer.IsVersionAtMost(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullBasedOnRenderers : kCullAlways;
            readOldVisibility = true;
        }
    }
    if (!readOldVisibility)
        transfer.Transfer(m_CullingType, "m_CullingType");
    CheckStoredEnumeration(transfer, m_CullingType, "m_CullingType", 0, 3, int(kCullAlways));
    // Two later culling kinds behave as renderer-based culling here.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullBasedOnRenderers;
}

// The player-loop slots of the animation update: 14 is called in every
// fixed step and once per frame; 13 is installed too but never called.
enum
{
    kAnimationUpdatePlayerLoopSlot = 13,
    kAnimationFixedAndFramePlayerLoopSlot = 14,
};

// The two update lists of the legacy animation: components stepped once per
// frame and components stepped in every fixed step. Components link and
// unlink themselves; the manager owns none.
class AnimationManager
{
public:
    static void Create();
    static void Destroy();
    // Null outside the Animation class's lifetime.
    static AnimationManager* Get();

    List<Animation>& GetFrameList() { return m_FrameList; }
    List<Animation>& GetFixedList() { return m_FixedList; }

    // Steps every component of the fixed list inside a fixed step, else of
    // the frame list, at the time manager's current time. Components that
    // leave during the walk are not stepped; ones that join wait for the
    // next pass.
    void Update();
    // The player-loop entry of both animation slots.
    static void UpdateEntry();

private:
    List<Animation> m_FrameList;
    List<Animation> m_FixedList;
};

// The time manager's current time; 0 when there is none.
double GetAnimationEngineTime();
