#pragma once
#include "audio/SoundUserDataGeneric.h"
#include "audio/sound/SoundHandle.h"
#include "core/utility/LinkedList.h"
#include "platform/fmod/Fmod.h"
#include <cstdint>

class AudioSource;
class SoundChannelInstance;

// A weak handle to a channel record. Every operation of the record is reached
// through it; a handle that reaches no record answers 36 (the kit's invalid
// handle) to every setter and getter and does nothing.
class SoundChannel : public SoundWeakPtr<SoundChannelInstance>
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SharedData* shared) : SoundWeakPtr(shared) {}
    SoundChannel(const SoundChannel& other) : SoundWeakPtr(other) {}
    SoundChannel& operator=(const SoundChannel& other)
    {
        if (m_Shared != other.m_Shared)
            Reset(other.m_Shared);
        return *this;
    }

    // A new record on the sound, paused or not.
    static SoundChannel Create(const SoundHandle& sound, bool paused);

    // The record, or null (main thread only).
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return GetTarget(); }
    bool IsNull() const { return GetTarget() == nullptr; }
    void Release() { Drop(); }

    // The record's setters and getters; 36 without a record.
    FMOD::RESULT set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel) const;
    FMOD::RESULT set3DConeOrientation(const FMOD::VECTOR* orientation) const;
    FMOD::RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume) const;
    FMOD::RESULT set3DDopplerLevel(float dopplerlevel) const;
    FMOD::RESULT set3DMinMaxDistance(float minDist, float maxDist) const;
    FMOD::RESULT set3DPanLevel(float panlevel) const;
    FMOD::RESULT set3DSpread(float spread) const;
    FMOD::RESULT setChannelGroup(FMOD::ChannelGroup* group) const;
    FMOD::RESULT setDelay(FMOD::DELAYTYPE delaytype, uint32_t delayhi, uint32_t delaylo) const;
    FMOD::RESULT setMute(bool mute) const;
    FMOD::RESULT setPan(float pan) const;
    FMOD::RESULT setPriority(int priority) const;
    FMOD::RESULT setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* reverbproperties) const;
    FMOD::RESULT SetLoop(bool loop) const;
    FMOD::RESULT SetPositionPCM(uint32_t samples) const;
    FMOD::RESULT SetPositionMS(uint32_t milliseconds) const;
    FMOD::RESULT getDelay(FMOD::DELAYTYPE delaytype, uint32_t* delayhi, uint32_t* delaylo) const;
    FMOD::RESULT getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* reverbproperties) const;
    FMOD::RESULT GetPositionPCM(uint32_t* position_pcm) const;
    FMOD::RESULT GetPositionMS(uint32_t* position_ms) const;
    FMOD::RESULT isPlaying(bool* playing) const;
};

// One playing of one sound. It exists before its kit channel does: while the
// sound is still opening every parameter is kept in the buffer with a mark;
// when the kit channel arrives the marked parameters are sent in one fixed
// order, with volume, pitch and pause state, while the channel is still
// paused. Once attached, setters store and send. The record destroys itself
// when the kit reports the end of its channel. Main thread only.
class SoundChannelInstance
{
public:
    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    struct ParameterBuffer
    {
        FMOD::VECTOR pos, vel, orientation;
        float insideconeangle, outsideconeangle, outsidevolume;
        float dopplerlevel;
        float minDist, maxDist;
        float panlevel;
        float spread;
        FMOD::ChannelGroup* group;
        uint32_t delayhi[4];
        uint32_t delaylo[4];
        float pan;
        uint32_t position_pcm;
        uint32_t position_ms;
        int32_t priority;
        FMOD::REVERB_CHANNELPROPERTIES reverbproperties;
        bool mute;
        bool loop;
        uint16_t changed1;
        uint16_t changed2;

        // Sends the marked fields to the kit channel in their fixed order.
        void Apply(FMOD::Channel* channel);
    };

    // Setters: store, then send with a kit channel or mark without one.
    FMOD::RESULT set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel);
    FMOD::RESULT set3DConeOrientation(const FMOD::VECTOR* orientation);
    FMOD::RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD::RESULT set3DDopplerLevel(float dopplerlevel);
    FMOD::RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD::RESULT set3DPanLevel(float panlevel);
    FMOD::RESULT set3DSpread(float spread);
    FMOD::RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD::RESULT setDelay(FMOD::DELAYTYPE delaytype, uint32_t delayhi, uint32_t delaylo);
    FMOD::RESULT setMute(bool mute);
    FMOD::RESULT setPan(float pan);
    FMOD::RESULT setPriority(int priority);
    FMOD::RESULT setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD::RESULT SetLoop(bool loop);
    FMOD::RESULT SetPositionPCM(uint32_t samples);
    FMOD::RESULT SetPositionMS(uint32_t milliseconds);

    // Getters.
    FMOD::RESULT getDelay(FMOD::DELAYTYPE delaytype, uint32_t* delayhi, uint32_t* delaylo);
    FMOD::RESULT getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD::RESULT GetPositionPCM(uint32_t* position_pcm);
    FMOD::RESULT GetPositionMS(uint32_t* position_ms);
    FMOD::RESULT isPlaying(bool* playing);

    // Attaches the kit channel (or none) and sends what was buffered.
    void SetFMODChannel(FMOD::Channel* fmodchannel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Ends the channel: a waiting record is marked and never started; a kit
    // channel stops, and its end callback destroys this record.
    void Stop();
    // Retries positions the kit refused as not ready.
    void Update();
    static FMOD::RESULT FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD::CHANNEL_CALLBACKTYPE type,
                                            void* commanddata1, void* commanddata2);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSoundHandle() const { return m_SoundHandle; }
    SoundChannel GetHandle() const { return SoundChannel(m_WeakData); }
    bool IsWaiting() const { return m_PendingNode.IsInList(); }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }

    // Written by the source, then the matching update is called.
    float m_Volume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StopRequested = false;
    AudioSource* m_OwnerSource = nullptr;
    bool m_IsOneShot = false;

private:
    friend class SoundHandleInstance;
    friend class SoundManager;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    ListNode<SoundChannelInstance> m_SoundNode;
    ListNode<SoundChannelInstance> m_PendingNode;
    ListNode<SoundChannelInstance> m_ManagerNode;
    SoundChannel::SharedData* m_WeakData;
    // When the record began waiting on a sound that was already loaded (a
    // start the kit refused): it is tried again for a bounded time only.
    double m_WaitingSince = -1.0;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return kSoundChannelInstanceUserDataString;
}

#define QUARN_SOUND_CHANNEL_FORWARD(name, params, args)                                                                \
    inline FMOD::RESULT SoundChannel::name params const                                                                \
    {                                                                                                                  \
        SoundChannelInstance* instance = operator->();                                                                 \
        return instance != nullptr ? instance->name args : FMOD::RESULT(FMOD::ERR_INVALID_HANDLE);                     \
    }
QUARN_SOUND_CHANNEL_FORWARD(set3DAttributes, (const FMOD::VECTOR* pos, const FMOD::VECTOR* vel), (pos, vel))
QUARN_SOUND_CHANNEL_FORWARD(set3DConeOrientation, (const FMOD::VECTOR* orientation), (orientation))
QUARN_SOUND_CHANNEL_FORWARD(set3DConeSettings, (float inside, float outside, float volume), (inside, outside, volume))
QUARN_SOUND_CHANNEL_FORWARD(set3DDopplerLevel, (float level), (level))
QUARN_SOUND_CHANNEL_FORWARD(set3DMinMaxDistance, (float minDist, float maxDist), (minDist, maxDist))
QUARN_SOUND_CHANNEL_FORWARD(set3DPanLevel, (float level), (level))
QUARN_SOUND_CHANNEL_FORWARD(set3DSpread, (float spread), (spread))
QUARN_SOUND_CHANNEL_FORWARD(setChannelGroup, (FMOD::ChannelGroup* group), (group))
QUARN_SOUND_CHANNEL_FORWARD(setDelay, (FMOD::DELAYTYPE type, uint32_t hi, uint32_t lo), (type, hi, lo))
QUARN_SOUND_CHANNEL_FORWARD(setMute, (bool mute), (mute))
QUARN_SOUND_CHANNEL_FORWARD(setPan, (float pan), (pan))
QUARN_SOUND_CHANNEL_FORWARD(setPriority, (int priority), (priority))
QUARN_SOUND_CHANNEL_FORWARD(setReverbProperties, (const FMOD::REVERB_CHANNELPROPERTIES* properties), (properties))
QUARN_SOUND_CHANNEL_FORWARD(SetLoop, (bool loop), (loop))
QUARN_SOUND_CHANNEL_FORWARD(SetPositionPCM, (uint32_t samples), (samples))
QUARN_SOUND_CHANNEL_FORWARD(SetPositionMS, (uint32_t milliseconds), (milliseconds))
QUARN_SOUND_CHANNEL_FORWARD(getDelay, (FMOD::DELAYTYPE type, uint32_t* hi, uint32_t* lo), (type, hi, lo))
QUARN_SOUND_CHANNEL_FORWARD(getReverbProperties, (FMOD::REVERB_CHANNELPROPERTIES* properties), (properties))
QUARN_SOUND_CHANNEL_FORWARD(GetPositionPCM, (uint32_t* position), (position))
QUARN_SOUND_CHANNEL_FORWARD(GetPositionMS, (uint32_t* position), (position))
QUARN_SOUND_CHANNEL_FORWARD(isPlaying, (bool* playing), (playing))
#undef QUARN_SOUND_CHANNEL_FORWARD
