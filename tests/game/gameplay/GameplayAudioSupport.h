#pragma once
// Sound for gameplay fixtures on the slope harness: on demand, the audio
// kit's no-sound output in its manager slot and a game audio manager whose
// sound switch starts on; frames that move the audio clock along; and the
// clips and sound assets of the game's tests.
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "game/services/GameAudioManager.h"
#include "scene/ManagerContext.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "tests/game/SoundAssetSupport.h"

namespace gameplaytest
{
template<class Base>
class GameplayAudioTest : public gametest::SoundAssetTest<Base>
{
protected:
    void TearDown() override
    {
        if (m_Audio != nullptr)
        {
            Game::GameAudioManager::Statics() = Game::GameAudioManagerStatics{};
            Base::TearDown();
            SetManagerInTable(kAudioManagerSlot, nullptr);
            return;
        }
        Base::TearDown();
    }

    // The audio manager in its slot and a game audio manager (sound on).
    Game::GameAudioManager* AddAudio()
    {
        namespace QE = QuarnEngine;
        m_Audio = this->template Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
        Game::GameAudioManager::Statics() = Game::GameAudioManagerStatics{};
        Quarn::GameObject& music = this->Track(this->NewGameObject("MusicPlayer"));
        QE::GameObject* musicWrapper = this->template Wrap<QE::GameObject>(&music);
        musicWrapper->AddComponent<QE::AudioSource>();
        auto* prefab = musicWrapper->AddComponent<Game::MusicPlayer>();
        Quarn::GameObject& object = this->Track(this->NewGameObject("Audio"));
        QE::GameObject* wrapper = this->template Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->AddComponent<QE::AudioSource>();
        auto* manager = wrapper->AddComponent<Game::GameAudioManager>();
        manager->MusicPlayerPrefab = prefab;
        wrapper->SetActive(true);
        for (Game::MusicPlayer* p : {manager->Jingle, manager->Current, manager->Next, manager->Spare})
            this->Track(*static_cast<Quarn::GameObject*>(p->get_gameObject()->m_CachedPtr));
        manager->set_SoundOn(true);
        return manager;
    }
    // A frame with the audio clock moved on.
    void AudioFrame(double seconds = 0.02)
    {
        this->Frame(seconds);
        m_Audio->Update();
    }

    AudioManager* m_Audio = nullptr;
};
} // namespace gameplaytest
