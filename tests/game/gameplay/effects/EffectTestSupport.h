#pragma once
// Effect components on game objects of the slope harness: an object placed
// and configured while inactive, then enabled, the engine side of a script
// wrapper, and on demand the audio kit's no-sound output with a game audio
// manager whose sound switch starts on.
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "game/services/GameAudioManager.h"
#include "scene/ManagerContext.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"
#include <functional>

namespace effecttest
{
using namespace slopetest;

class EffectTest : public SlopeTest
{
protected:
    template<class T>
    T* AddEffect(const char* name, Vector3 at, const std::function<void(T*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        T* component = Script<T>(object);
        if (configure)
            configure(component);
        wrapper->SetActive(true);
        return component;
    }
    template<class T, class W>
    static T* Engine(W* wrapper)
    {
        return static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr));
    }
    static void MoveTo(QE::Component* component, Vector3 at) { component->get_transform()->set_position(at); }

    void TearDown() override
    {
        if (m_Audio != nullptr)
        {
            GameAudioManager::Statics() = GameAudioManagerStatics{};
            SlopeTest::TearDown();
            SetManagerInTable(kAudioManagerSlot, nullptr);
            return;
        }
        SlopeTest::TearDown();
    }

    // The audio manager in its slot and a game audio manager (sound on).
    GameAudioManager* AddAudio()
    {
        m_Audio = Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
        GameAudioManager::Statics() = GameAudioManagerStatics{};
        Quarn::GameObject& music = Track(NewGameObject("MusicPlayer"));
        QE::GameObject* musicWrapper = Wrap<QE::GameObject>(&music);
        musicWrapper->AddComponent<QE::AudioSource>();
        auto* prefab = musicWrapper->AddComponent<MusicPlayer>();
        Quarn::GameObject& object = Track(NewGameObject("Audio"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->AddComponent<QE::AudioSource>();
        auto* manager = wrapper->AddComponent<GameAudioManager>();
        manager->MusicPlayerPrefab = prefab;
        wrapper->SetActive(true);
        for (MusicPlayer* p : {manager->Jingle, manager->Current, manager->Next, manager->Spare})
            Track(*static_cast<Quarn::GameObject*>(p->get_gameObject()->m_CachedPtr));
        manager->set_SoundOn(true);
        return manager;
    }
    // A frame with the audio clock moved on.
    void AudioFrame(double seconds = 0.02)
    {
        Frame(seconds);
        m_Audio->Update();
    }
    QE::AudioClip* NewClip(const char* name)
    {
        AudioClip* clip = Produce<AudioClip>();
        clip->m_Length = 1.0f;
        clip->m_Frequency = 44100;
        clip->SetName(name);
        return static_cast<QE::AudioClip*>(GetOrCreateScriptingObject(clip));
    }
    static SoundAsset* NewSound(QE::AudioClip* clip)
    {
        auto* asset = QE::ScriptableObject::CreateInstance<SoundAsset>();
        asset->Clip = clip;
        return asset;
    }

    AudioManager* m_Audio = nullptr;
};
} // namespace effecttest
