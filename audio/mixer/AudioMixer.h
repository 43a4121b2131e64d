#pragma once
// Audio mixers at run time: a mixer's constant description (groups,
// effects, snapshots and parameters) becomes kit channel groups and DSP
// units; the mixer applies mute, solo and bypass, moves its parameters
// towards its current snapshot every frame, and switches itself off while
// it is silent (suspend) and on again when a source plays into it (wake).
//
// No mixer class is registered with the player, so nothing makes a mixer
// from scene data: mixers are made in code with a description built there.
#include "core/utility/LinkedList.h"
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

struct AudioMixerGUID
{
    uint32_t words[4] = {0, 0, 0, 0};
    bool operator==(const AudioMixerGUID& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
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
    };
    struct Snapshot
    {
        std::vector<float> values;  // one per parameter
        int32_t transition = kMixerTransitionLinear;
        std::vector<std::pair<int, int32_t>> overrides;  // parameter index, curve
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

class AudioMixerGroup
{
public:
    AudioMixer* m_Mixer = nullptr;
    AudioMixerGUID m_GUID;
};

class AudioMixer
{
public:
    AudioMixer();
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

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

    // The description, made once on demand and cached.
    const AudioMixerConstant* GetConstant();
    virtual int GetStartSnapshotIndex() const { return m_StartSnapshot; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }

    std::string m_Name;
    AudioMixerGroup* m_OutputGroup = nullptr;  // null: the manager's "FX_UseVol"
    float m_SuspendThreshold = -80.0f;         // decibels
    bool m_EnableSuspend = false;
    AudioMixerAllocator* m_Allocator;
    int m_StartSnapshot = 0;

    ListNode<AudioMixer> m_MixerNode{this};

protected:
    // Makes the description (null: the mixer has none).
    virtual const AudioMixerConstant* CreateConstant() { return nullptr; }
    // The runtime was made.
    virtual void OnRuntimeCreated() {}

private:
    const AudioMixerConstant* m_Constant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
};
