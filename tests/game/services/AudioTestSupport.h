#pragma once
// Game audio under the audio kit's no-sound output: an audio manager in its
// slot, a device host for the player preferences, the game audio manager
// with its music-player template, and clips of a chosen sample count. Frames
// run the script behaviours, then the audio update, so the audio clock moves
// with the frames.
#include "ServicesTestSupport.h"
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "game/services/GameAudioManager.h"
#include "game/services/SoundComponents.h"
#include "platform/ios/Host.h"
#include "scene/ManagerContext.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "tests/game/SoundAssetSupport.h"
#include "tests/support/TestHost.h"

namespace servicetest
{
namespace QE = QuarnEngine;

class GameAudioTest : public gametest::SoundAssetTest<ServicesTest>
{
protected:
    void SetUp() override
    {
        SoundAssetTest::SetUp();
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error), nullptr) << error;
        m_Audio = Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
        GameAudioManager::Statics() = GameAudioManagerStatics{};
    }
    void TearDown() override
    {
        for (QE::GameObject* object : m_Managed)
            if (QE::Object::op_Implicit(object))
                DestroyNow(*static_cast<Quarn::GameObject*>(object->m_CachedPtr));
        m_Managed.clear();
        GameAudioManager::Statics() = GameAudioManagerStatics{};
        SoundAssetTest::TearDown();
        SetManagerInTable(kAudioManagerSlot, nullptr);
        ios::Host::Shutdown();
    }

    // One frame: the behaviours, then the audio clock.
    void Frame(double seconds = 0.02)
    {
        RunFrame(seconds);
        m_Audio->Update();
    }
    void Run(double seconds, double step = 0.02)
    {
        for (double t = 0.0; t < seconds - 1e-9; t += step)
            Frame(step);
    }

    // A managed game object, destroyed after the test.
    QE::GameObject* NewObject(const char* name, bool active = true)
    {
        QE::GameObject* object = QE::GameObject::New(S(name));
        m_Managed.push_back(object);
        if (!active)
            object->SetActive(false);
        return object;
    }
    // The manager with its effects source and the music-player template; its
    // Awake has run (and Start, after one frame).
    GameAudioManager* NewManager()
    {
        QE::GameObject* player = NewObject("MusicPlayer");
        player->AddComponent<QE::AudioSource>();
        auto* prefab = player->AddComponent<MusicPlayer>();
        QE::GameObject* object = NewObject("Audio", false);
        object->AddComponent<QE::AudioSource>();
        auto* manager = object->AddComponent<GameAudioManager>();
        manager->MusicPlayerPrefab = prefab;
        object->SetActive(true);
        for (MusicPlayer* p : {manager->Jingle, manager->Current, manager->Next, manager->Spare})
            m_Managed.push_back(p->get_gameObject());
        return manager;
    }
    static QE::AudioSource* SourceOf(MusicPlayer* player) { return player->GetComponent<QE::AudioSource>(); }

    AudioManager* m_Audio = nullptr;
    std::vector<QE::GameObject*> m_Managed;
    TempFolder m_Folder;
};
} // namespace servicetest
