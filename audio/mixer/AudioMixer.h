#pragma once
// Audio mixers at run time: a mixer's constant description (groups,
// effects, snapshots and parameters) becomes kit channel groups and DSP
// units; the mixer applies mute, solo and bypass, moves its parameters
// towards its current snapshot every frame, and switches itself off while
// it is silent (suspend) and on again when a source plays into it (wake).
//
// Mixers and their groups are engine objects with a stored form (the
// description is stored with the mixer). The player's class table does not
// list them: a host that reads stored mixers registers the two classes with
// RegisterAudioMixerClasses. Mixers can also be made in code, with the
// description handed over by CreateConstant.
#include "core/utility/LinkedList.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FMOD
{
class ChannelGroup;
} // namespace FMOD

struct AudioMixerRuntime;

// The class IDs of the stored mixer objects (below the registry's bound and
// apart from every class of the player's table).
namespace ClassID
{
enum : int
{
    AudioMixer = 296,
    AudioMixerGroup = 297,
};
}

// Registers the mixer and mixer-group classes with the class registry (after
// the player's classes; nothing happens for a class already known) and
// builds the registry's derivation table again.
void RegisterAudioMixerClasses();

struct AudioMixerGUID
{
    uint32_t words[4] = {0, 0, 0, 0};
    bool operator==(const AudioMixerGUID& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words[0], "data[0]");
        transfer.Transfer(words[1], "data[1]");
        transfer.Transfer(words[2], "data[2]");
        transfer.Transfer(words[3], "data[3]");
    }
};

// The kinds of effect below 1 (1..999 are kit unit types, 1000 and above
// plug-in effects by their entry in the plug-in name table; 0 is no kind).
enum AudioMixerEffectKind : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectKitType1 = -1,
    kMixerEffectFirstPlugin = 1000,
};

// Transition curves of a snapshot.
enum AudioMixerTransition : int32_t
{
    kMixerTransitionLinear = 0,
    kMixerTransitionSmoothStep = 1,
    kMixerTransitionSquared = 2,
    kMixerTransitionSquareRoot = 3,
    kMixerTransitionBrickwallStart = 4,
    kMixerTransitionBrickwallEnd = 5,
};

struct AudioMixerConstant
{
    struct Group
    {
        int parentIndex = -1;  // negative: none (group 0 is the master)
        int volumeIndex = -1;  // parameter indices
        int pitchIndex = -1;
        bool mute = false;
        bool solo = false;
        bool bypassEffects = false;

        static const char* GetTypeString() { return "GroupConstant"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(parentIndex, "parentConstantIndex");
            transfer.Transfer(volumeIndex, "volumeIndex");
            transfer.Transfer(pitchIndex, "pitchIndex");
            transfer.Transfer(mute, "mute");
            transfer.Transfer(solo, "solo");
            transfer.Transfer(bypassEffects, "bypassEffects");
            transfer.Align();
        }
    };
    struct Effect
    {
        int32_t kind = 0;
        int groupIndex = 0;
        int sendTargetEffectIndex = -1;
        int wetLevelIndex = -1;     // parameter index of the wet level (decibels)
        int dryLevelEffectIndex = -1;  // the effect whose wet level scales the dry path
        bool bypass = false;
        std::vector<int> parameterIndices;

        static const char* GetTypeString() { return "EffectConstant"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(kind, "type");
            transfer.Transfer(groupIndex, "groupConstantIndex");
            transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
            transfer.Transfer(wetLevelIndex, "wetMixLevelIndex");
            transfer.Transfer(dryLevelEffectIndex, "prevEffectIndex");
            transfer.Transfer(bypass, "bypass");
            transfer.Align();
            transfer.Transfer(parameterIndices, "parameterIndices");
        }
    };
    struct Snapshot
    {
        std::vector<float> values;  // one per parameter
        int32_t transition = kMixerTransitionLinear;
        std::vector<std::pair<int, int32_t>> overrides;  // parameter index, curve

        static const char* GetTypeString() { return "SnapshotConstant"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(values, "values");
            transfer.Transfer(transition, "transitionType");
            transfer.Transfer(overrides, "transitionOverrides");
        }
    };

    std::vector<Group> groups;
    std::vector<AudioMixerGUID> groupGUIDs;
    std::string groupNames;  // consecutive zero-terminated names
    std::vector<Effect> effects;
    int sideChainBufferCount = 0;
    std::vector<Snapshot> snapshots;
    int parameterCount = 0;
    std::vector<int> exposedParameters;  // parameter index of each
    std::vector<std::string> pluginNames;

    // The name of group i (empty past the table).
    const char* GetGroupName(int index) const;
    // True when the description can be built: a group per GUID, parameter
    // and side-chain counts within bounds, snapshots of a bounded number of
    // values. Stored descriptions come from files and are checked.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(groups, "groups");
        transfer.Transfer(groupGUIDs, "groupGUIDs");
        transfer.Transfer(groupNames, "groupNameBuffer");
        transfer.Align();
        transfer.Transfer(effects, "effects");
        transfer.Transfer(sideChainBufferCount, "numSideChainBuffers");
        transfer.Transfer(snapshots, "snapshots");
        transfer.Transfer(parameterCount, "numParameters");
        transfer.Transfer(exposedParameters, "exposedParameterIndices");
        transfer.Transfer(pluginNames, "pluginEffectNames");
    }
};

// Where every allocation of a mixer's runtime comes from.
class AudioMixerAllocator
{
public:
    virtual ~AudioMixerAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment);
    virtual void Free(void* memory);
};

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    QUARN_DECLARE_OBJECT(AudioMixerGroup, NamedObject)
public:
    explicit AudioMixerGroup(MemLabelIdentifier label = kMemAudio, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode)
    {
    }
    ~AudioMixerGroup() override {}

    // The mixer handed over in code, else the stored one when it resolves
    // to a mixer.
    AudioMixer* GetAudioMixer() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    AudioMixer* m_Mixer = nullptr;   // handed over in code
    PPtr<Object> m_AudioMixer;       // stored: "PPtr<AudioMixer>"
    AudioMixerGUID m_GUID;
};

class AudioMixer : public NamedObject
{
    QUARN_DECLARE_OBJECT(AudioMixer, NamedObject)
public:
    explicit AudioMixer(MemLabelIdentifier label = kMemAudio, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioMixer() override;

    // A loaded mixer joins the audio manager's mixers.
    void AfterLoad(int loadMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // What the audio manager asks of each of its mixers: the frame's update,
    // the release of its kit objects when the kit closes, and its routing
    // again when the sources' routing is.
    virtual void Update(float deltaTime);
    virtual void ReleaseKitObjects() { ReleaseRuntime(); }
    virtual void ApplyRouting() { UpdateRouting(); }

    bool EnsureRuntime();
    void ReleaseRuntime();
    void UpdateRouting();
    // The kit group of the group with that GUID ("MuteGroup" for a muted
    // group), or null.
    FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerGUID& guid);
    // Wakes this mixer and every mixer it outputs into.
    void WakeChain();
    void ApplyMuteSolo();
    void ApplyEffectBypass();
    // Moves every parameter from its present value to the snapshot's over
    // the given seconds, by the snapshot's curves.
    void TransitionToSnapshot(int snapshot, float seconds);
    // Moves every parameter linearly from its present value to the mix of
    // the snapshots' values by their weights over the given seconds.
    // Snapshots out of range and negative weights count for nothing; with
    // no weight left nothing changes.
    void TransitionToSnapshots(const int* snapshots, const float* weights, int count, float seconds);

    // The description, made once on demand and cached.
    const AudioMixerConstant* GetConstant();
    virtual int GetStartSnapshotIndex() const { return m_StartSnapshot; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }

    // The output group handed over in code, else the stored one when it
    // resolves to a mixer group; null: the manager's "FX_UseVol".
    AudioMixerGroup* GetOutputGroup() const;

    AudioMixerGroup* m_OutputGroup = nullptr;  // handed over in code
    PPtr<Object> m_OutputGroupReference;       // stored: "PPtr<AudioMixerGroup>"
    float m_SuspendThreshold = -80.0f;         // decibels
    bool m_EnableSuspend = false;
    AudioMixerAllocator* m_Allocator;
    int m_StartSnapshot = 0;
    AudioMixerConstant m_StoredConstant;       // the stored description

    ListNode<AudioMixer> m_MixerNode{this};

protected:
    // Makes the description (null: the mixer has none): the stored one when
    // it has groups.
    virtual const AudioMixerConstant* CreateConstant();
    // The runtime was made.
    virtual void OnRuntimeCreated() {}

private:
    const AudioMixerConstant* m_Constant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
};

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_AudioMixer, "m_AudioMixer", "PPtr<AudioMixer>");
    transfer.Transfer(m_GUID, "m_GroupID");
}

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_OutputGroupReference, "m_OutputGroup", "PPtr<AudioMixerGroup>");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshotIndex");
    transfer.Transfer(m_StoredConstant, "m_MixerConstant");
}
