#pragma once
// Audio components on game objects, an audio manager with its kit (the
// no-sound output) in slot 3 and a time manager on a virtual clock: frames
// are stepped by hand, and the audio clock moves with them.
#include "audio/AudioClip.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "tests/audio/ClipSoundData.h"
#include "platform/fmod/Fmod.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include "tests/scene/ManagerTestSupport.h"

namespace audiotest
{
class AudioTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        BuildMessageDispatchTables();
        m_Time = &InstallTimeManager();
        m_Audio = Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
    }

    // One frame of dt seconds: the clock, then the audio update.
    void Frame(double dt)
    {
        AdvanceFrame(*m_Time, dt);
        m_Audio->Update();
    }

    AudioClip* MakeClip(float length, int frequency = 44100)
    {
        AudioClip* clip = Produce<AudioClip>();
        clip->m_Length = length;
        clip->m_Frequency = frequency;
        GiveClipSoundData(*clip);
        return clip;
    }
    // A game object with a transform and the named component (enabled, active).
    template<class T>
    T* Make(const char* component, const char* name = "g")
    {
        Quarn::GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
        return static_cast<T*>(go.QueryComponentByClass(T::kClassID));
    }
    AudioSource* MakeSource(AudioClip* clip)
    {
        AudioSource* source = Make<AudioSource>("AudioSource");
        source->SetClip(PPtr<AudioClip>(clip));
        return source;
    }
    // What a source set on a kit channel; the pitch against the 44100 Hz of
    // the clips made here.
    struct ChannelParameters
    {
        float volume = 0.0f, pitch = 0.0f, pan = 0.0f, minDistance = 0.0f, maxDistance = 0.0f;
        int priority = 0;
        bool loop = false;
    };
    static ChannelParameters Parameters(FMOD::Channel* channel)
    {
        ChannelParameters parameters;
        FMOD::MODE mode = 0;
        float frequency = 0.0f;
        channel->getVolume(&parameters.volume);
        channel->getFrequency(&frequency);
        parameters.pitch = frequency / 44100.0f;
        channel->getPan(&parameters.pan);
        channel->get3DMinMaxDistance(&parameters.minDistance, &parameters.maxDistance);
        channel->getPriority(&parameters.priority);
        channel->getMode(&mode);
        parameters.loop = (mode & FMOD::LOOP_NORMAL) != 0;
        return parameters;
    }

    TimeManager* m_Time = nullptr;
    AudioManager* m_Audio = nullptr;
};
} // namespace audiotest
