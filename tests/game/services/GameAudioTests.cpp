// Game audio: the stored switches, music starts, cross-fades and in-phase
// starts over the four players, jingles, and the logarithmic fade.
#include "AudioTestSupport.h"
#include "game/GameLiterals.h"
#include "game/services/StoredPreferences.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/UserDefaults.h"
#include <cmath>
#include <string>
#include <vector>

namespace servicetest
{
namespace
{
int g_Switched = 0;
bool g_LastSwitch = false;
struct SwitchListener : mrt::Object
{
    static void OnSwitched(bool on)
    {
        ++g_Switched;
        g_LastSwitch = on;
    }
};
} // namespace

MRT_CLASS(SwitchListener, mrt::Object, "Game.dll", "", "GameAudioSwitchListener")
{
    c.Method<&SwitchListener::OnSwitched>("OnSwitched");
}

namespace
{
SoundSwitchedHandler* Listener()
{
    return static_cast<SoundSwitchedHandler*>(mrt::DelegateNew(
        mrt::GetClass<SoundSwitchedHandler>(), nullptr,
        mrt::ClassFindMethod(mrt::GetClass<SwitchListener>(), "OnSwitched", 1, 0)));
}

int32_t StoredInt(const char* key) { return QE::PlayerPrefs::GetInt(S(key), -1); }

TEST_F(GameAudioTest, SwitchesReadOnWithoutKeysAndAreStoredInverted)
{
    GameAudioManager* manager = NewManager();
    // Between Awake and Start the manager plays nothing, but what it says of
    // its switches is already what is stored (here nothing: both on), so a
    // toggle laid out before its Start shows them right.
    EXPECT_TRUE(manager->get_SoundOn());
    EXPECT_TRUE(manager->get_MusicOn());
    Frame();
    EXPECT_TRUE(manager->get_SoundOn());
    EXPECT_TRUE(manager->get_MusicOn());

    g_Switched = 0;
    GameAudioManager::add_SoundSwitched(Listener());
    manager->set_SoundOn(false);
    EXPECT_EQ(StoredInt(GameLiterals::kSoundOffKey), 1);
    EXPECT_EQ(g_Switched, 1);
    EXPECT_FALSE(g_LastSwitch);
    // The same value again is written again but raises nothing.
    QE::PlayerPrefs::DeleteKey(S(GameLiterals::kSoundOffKey));
    manager->set_SoundOn(false);
    EXPECT_EQ(StoredInt(GameLiterals::kSoundOffKey), 1);
    EXPECT_EQ(g_Switched, 1);
    manager->set_SoundOn(true);
    EXPECT_EQ(StoredInt(GameLiterals::kSoundOffKey), 0);
    EXPECT_EQ(g_Switched, 2);
    EXPECT_TRUE(g_LastSwitch);

    manager->set_MusicOn(false);
    EXPECT_EQ(StoredInt(GameLiterals::kMusicOffKey), 1);
    EXPECT_FALSE(manager->get_MusicOn());
    GameAudioManager::remove_SoundSwitched(Listener());
}

TEST_F(GameAudioTest, StoredSwitchesAreReadAtStart)
{
    QE::PlayerPrefs::SetInt(S(GameLiterals::kMusicOffKey), 1);
    GameAudioManager* manager = NewManager();
    Frame();
    EXPECT_TRUE(manager->get_SoundOn());
    EXPECT_FALSE(manager->get_MusicOn());
}

// A switch stored as neither 0 nor 1 (a damaged user defaults file) reads as
// its fallback, and the file is noted once as damaged with the key and the
// value; 0, 1 and an absent key are read as they are, with nothing noted.
TEST_F(GameAudioTest, StoredSwitchesOtherThanZeroOrOneAreDamageAndReadAsTheirFallback)
{
    struct Case
    {
        int32_t stored; // INT32_MIN: no key
        int32_t read;
        bool noted;
    };
    const Case cases[] = {{INT32_MIN + 1, 0, true}, {0, 0, false}, {1, 1, false}, {2, 0, true}, {INT32_MAX, 0, true},
                          {-1, 0, true}, {INT32_MIN, 0, false}};
    const char* key = "test_switch_off";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ios::ResetDamagedHomeFiles();
        if (c.stored == INT32_MIN)
            QE::PlayerPrefs::DeleteKey(S(key));
        else
            QE::PlayerPrefs::SetInt(S(key), c.stored);
        EXPECT_EQ(StoredPreferenceSwitch(key, 0), c.read);
        EXPECT_EQ(StoredPreferenceSwitch(key, 0), c.read);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), c.noted ? 1u : 0u);
        if (c.noted)
            EXPECT_EQ(noted[0].what, "holds the key 'test_switch_off' as " + std::to_string(c.stored) +
                                         ", which is neither 0 nor 1: it reads as 0");
    }
    // The whole stored number counts (not its low 32 bits, 1 here), and a
    // value of another kind than an integer is damage too.
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    const struct
    {
        ios::Value stored;
        std::string shown;
        std::string why;
    } others[] = {{ios::Value::Integer(4294967297LL), "4294967297", "is neither 0 nor 1"},
                  {ios::Value::String("1"), "'1'", "is no integer"},
                  {ios::Value::Real(1.0), "the real 1.000000", "is no integer"}};
    for (const auto& c : others)
    {
        SCOPED_TRACE(c.shown);
        ios::ResetDamagedHomeFiles();
        defaults->SetObject(key, c.stored);
        EXPECT_EQ(StoredPreferenceSwitch(key, 0), 0);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), 1u);
        EXPECT_EQ(noted[0].what,
                  "holds the key 'test_switch_off' as " + c.shown + ", which " + c.why + ": it reads as 0");
    }
    // The sound switch stored damaged reads on.
    ios::ResetDamagedHomeFiles();
    QE::PlayerPrefs::SetInt(S(GameLiterals::kSoundOffKey), 7);
    GameAudioManager* manager = NewManager();
    Frame();
    EXPECT_TRUE(manager->get_SoundOn());
    EXPECT_EQ(ios::GetDamagedHomeFiles().size(), 1u);
    ios::ResetDamagedHomeFiles();
}

TEST_F(GameAudioTest, MusicFadesInThenCrossFadesAndTheSameTrackOnlySetsItsVolume)
{
    GameAudioManager* manager = NewManager();
    Frame();
    SoundAsset* first = NewSound(NewClip(44100, "first"));
    SoundAsset* second = NewSound(NewClip(44100, "second"));

    // No track playing: primed one frame, then started at sample 0 with the
    // fade-in time.
    manager->PlayMusic(first, false);
    MusicPlayer* primed = manager->Next;
    EXPECT_EQ(primed->State, MusicPlayerState::Primed);
    EXPECT_EQ(SourceOf(primed)->get_volume(), 0.0f);
    Frame();
    MusicPlayer* current = manager->get_CurrentMusic();
    EXPECT_EQ(current, primed);
    EXPECT_EQ(current->State == MusicPlayerState::FadingIn || current->State == MusicPlayerState::Playing, true);
    EXPECT_FLOAT_EQ(current->FadeTime, 1.0f);
    Run(1.1);
    EXPECT_EQ(current->State, MusicPlayerState::Playing);
    EXPECT_NEAR(SourceOf(current)->get_volume(), 0.35f, 1e-5f);

    // The same track again only sets its volume; nothing is primed.
    manager->SetMusicVolumeScale(0.5f);
    manager->PlayMusic(first, false);
    EXPECT_EQ(manager->Next->State, MusicPlayerState::Idle);
    EXPECT_EQ(manager->get_CurrentMusic(), current);
    EXPECT_NEAR(SourceOf(current)->get_volume(), 0.175f, 1e-5f);
    EXPECT_EQ(current->State, MusicPlayerState::Playing);

    // Another track cross-fades over 2 s: the old one fades out, the new one in.
    manager->SetMusicVolumeScale(1.0f);
    manager->PlayMusic(second, false);
    Frame();
    MusicPlayer* next = manager->get_CurrentMusic();
    EXPECT_NE(next, current);
    EXPECT_EQ(manager->Spare, current);
    EXPECT_EQ(current->State, MusicPlayerState::FadingOut);
    EXPECT_FLOAT_EQ(current->FadeTime, 2.0f);
    EXPECT_FLOAT_EQ(next->FadeTime, 2.0f);
    EXPECT_EQ(next->get_Clip(), second->Clip);
    Run(2.1);
    EXPECT_EQ(current->State, MusicPlayerState::Idle);
    EXPECT_EQ(current->get_Clip(), nullptr);
    EXPECT_EQ(next->State, MusicPlayerState::Playing);
}

TEST_F(GameAudioTest, MusicSwitchedOffFadesOutAndComesBackFromTheStart)
{
    GameAudioManager* manager = NewManager();
    Frame();
    SoundAsset* track = NewSound(NewClip(44100));
    manager->PlayMusic(track, false);
    Run(1.5);
    MusicPlayer* current = manager->get_CurrentMusic();
    ASSERT_EQ(current->State, MusicPlayerState::Playing);

    manager->set_MusicOn(false);
    Frame();
    EXPECT_EQ(current->State, MusicPlayerState::FadingOut);
    EXPECT_FLOAT_EQ(current->FadeTime, 1.0f);
    EXPECT_EQ(manager->PendingClip, track->Clip);
    Run(1.1);
    EXPECT_EQ(current->State, MusicPlayerState::Idle);

    // A request while music is off is only remembered.
    manager->PlayMusic(track, false);
    EXPECT_EQ(manager->Next->State, MusicPlayerState::Idle);

    manager->set_MusicOn(true);
    Frame(); // primes the remembered track
    Frame(); // starts it
    MusicPlayer* restarted = manager->get_CurrentMusic();
    EXPECT_EQ(restarted->get_Clip(), track->Clip);
    EXPECT_TRUE(restarted->IsAudible());
    EXPECT_FLOAT_EQ(restarted->FadeTime, 1.0f);
    EXPECT_LT(SourceOf(restarted)->get_timeSamples(), 2000);
}

TEST_F(GameAudioTest, AFadeFollowsTheLogarithmicCurve)
{
    GameAudioManager* manager = NewManager();
    Frame();
    MusicPlayer* player = manager->Spare;
    player->Prime(NewClip(44100), true, 1.0f);
    player->StartAt(0, 1.0f);
    Run(0.5, 0.1);
    EXPECT_NEAR(SourceOf(player)->get_volume(), std::log10(1.0f + 9.0f * 0.5f), 0.01f);
    EXPECT_NEAR(SourceOf(player)->get_volume(), 0.74f, 0.01f);
    Run(0.6, 0.1);
    EXPECT_EQ(SourceOf(player)->get_volume(), 1.0f);
    EXPECT_EQ(player->State, MusicPlayerState::Playing);
}

TEST_F(GameAudioTest, InPhaseStartWrapsThePositionAndCountsAPass)
{
    GameAudioManager* manager = NewManager();
    Frame();
    manager->PlayMusic(NewSound(NewClip(100000, "a")), false);
    Frame();
    MusicPlayer* current = manager->get_CurrentMusic();
    ASSERT_TRUE(current->IsAudible());

    manager->PlayMusic(NewSound(NewClip(100000, "b")), true);
    EXPECT_TRUE(manager->SyncPending);
    MusicPlayer* next = manager->Next;
    // Waits while the current track has not passed its start once.
    current->PassCount = 0;
    manager->UpdateMusic();
    EXPECT_EQ(manager->Next, next);
    // ... and while it is further than the window from its end.
    current->PassCount = 1;
    SourceOf(current)->set_timeSamples(98000);
    current->LastPosition = 98000;
    manager->UpdateMusic();
    EXPECT_EQ(manager->Next, next);

    // 900 samples before the end: position 99100 + 1900 = 101000, applied as 1000.
    SourceOf(current)->set_timeSamples(99100);
    current->LastPosition = 99100;
    manager->UpdateMusic();
    ASSERT_EQ(manager->get_CurrentMusic(), next);
    EXPECT_EQ(SourceOf(next)->get_timeSamples(), 1000);
    EXPECT_EQ(next->LastPosition, 101000);
    EXPECT_EQ(next->PassCount, 0);
    EXPECT_FLOAT_EQ(next->FadeTime, 2.0f);
    next->TrackPasses();
    EXPECT_EQ(next->PassCount, 1);
}

TEST_F(GameAudioTest, StartAtCountsAPassOnlyInTheFirstHalf)
{
    GameAudioManager* manager = NewManager();
    Frame();
    MusicPlayer* player = manager->Spare;
    const struct
    {
        int32_t position;
        int32_t passes;
        int32_t applied;
    } cases[] = {{0, 1, 0}, {49999, 1, 49999}, {50000, 0, 50000}, {99999, 0, 99999}, {150000, 0, 50000}};
    for (const auto& c : cases)
    {
        player->Prime(NewClip(100000), true, 1.0f);
        player->StartAt(c.position, 1.0f);
        EXPECT_EQ(player->PassCount, c.passes) << c.position;
        EXPECT_EQ(SourceOf(player)->get_timeSamples(), c.applied) << c.position;
        EXPECT_EQ(player->LastPosition, c.position);
    }
}

TEST_F(GameAudioTest, ATrackWithoutSamplesIsSilentAndNeverWrapped)
{
    GameAudioManager* manager = NewManager();
    Frame();
    SoundAsset* empty = NewSound(NewClip(0, "empty"));
    manager->PlayMusic(empty, false);
    Run(0.1);
    MusicPlayer* current = manager->get_CurrentMusic();
    EXPECT_FALSE(current->IsAudible());
    EXPECT_FALSE(SourceOf(current)->get_isPlaying());

    // An in-phase start into an empty track starts it at its beginning.
    manager->PlayMusic(NewSound(NewClip(100000, "a")), false);
    Run(0.1);
    MusicPlayer* playing = manager->get_CurrentMusic();
    ASSERT_TRUE(playing->IsAudible());
    playing->PassCount = 1;
    SourceOf(playing)->set_timeSamples(99500);
    manager->PlayMusic(empty, true);
    manager->UpdateMusic();
    EXPECT_FALSE(manager->get_CurrentMusic()->IsAudible());
}

TEST_F(GameAudioTest, JinglesMuteTheMusicAndAreNeverHeardWithMusicOff)
{
    GameAudioManager* manager = NewManager();
    Frame();
    SoundAsset* jingle = NewSound(NewClip(44100, "jingle"));

    manager->set_MusicOn(false);
    manager->PlayJingle(jingle, false);
    Run(0.2);
    EXPECT_EQ(manager->Jingle->State, MusicPlayerState::Idle);
    EXPECT_FALSE(SourceOf(manager->Jingle)->get_isPlaying());

    manager->set_MusicOn(true);
    manager->PlayMusic(NewSound(NewClip(44100, "track")), false);
    Run(0.2);
    MusicPlayer* current = manager->get_CurrentMusic();
    manager->PlayJingle(jingle, false);
    Frame();
    EXPECT_EQ(current->State, MusicPlayerState::Muted);
    EXPECT_TRUE(manager->Jingle->IsAudible());
    Frame();
    EXPECT_FLOAT_EQ(SourceOf(manager->Jingle)->get_volume(), 0.5f);

    // A stop for another jingle leaves it; music switched off fades it out.
    manager->StopJingle(NewSound(NewClip(44100, "other")));
    EXPECT_TRUE(manager->Jingle->IsAudible());
    manager->set_MusicOn(false);
    Frame();
    EXPECT_EQ(manager->Jingle->State, MusicPlayerState::FadingOut);
    EXPECT_FLOAT_EQ(manager->Jingle->FadeTime, 1.0f);
    // The music stays muted after the jingle.
    Run(1.5);
    EXPECT_EQ(current->State, MusicPlayerState::Muted);
}

// A scene whose music-player template did not load (damaged data) leaves
// the manager without music players: it says so once at Awake, every music
// call does nothing, and the frames and the one-shots go on.
TEST_F(GameAudioTest, WithoutItsMusicPlayerTemplateTheManagerPlaysNoMusicAndSaysSo)
{
    QE::GameObject* object = NewObject("Audio", false);
    object->AddComponent<QE::AudioSource>();
    auto* manager = object->AddComponent<GameAudioManager>();
    scenetest::ClearLog();
    object->SetActive(true);
    std::vector<std::string> messages;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        messages.push_back(entry.message);
    EXPECT_EQ(messages, std::vector<std::string>{GameLiterals::kAudioNoMusicPlayer});
    EXPECT_FALSE(manager->HasMusicPlayers());
    Frame();
    SoundAsset* track = NewSound(NewClip(44100, "track"));
    manager->PlayMusic(track, true);
    manager->PlayJingle(track, false);
    manager->StopJingle(track);
    manager->SetMusicVolumeScale(0.5f);
    manager->FadeMusicVolume(0.2f);
    manager->StopMusic();
    Run(0.2);
    manager->PlaySound(track);
    EXPECT_TRUE(scenetest::TakeLog().empty());
    EXPECT_EQ(manager->get_CurrentMusic(), nullptr);
}

TEST_F(GameAudioTest, OneShotsFollowTheSoundSwitch)
{
    GameAudioManager* manager = NewManager();
    Frame();
    AudioSource* effects = static_cast<AudioSource*>(static_cast<Object*>(manager->EffectsSource->m_CachedPtr));
    SoundAsset* sound = NewSound(NewClip(44100));
    manager->PlaySound(sound);
    EXPECT_EQ(effects->GetOneShotCount(), 1);
    manager->PlaySound(nullptr);
    manager->PlaySound(NewSound(nullptr));
    EXPECT_EQ(effects->GetOneShotCount(), 1);

    scenetest::ClearLog();
    manager->set_SoundOn(false);
    manager->PlayClip(sound->Clip);
    manager->PlaySound(sound);
    manager->PlayRandomSound(mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1));
    EXPECT_EQ(effects->GetOneShotCount(), 1);
    // A bare clip is warned about even with sound off.
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kAudioBareClip));
}
} // namespace
} // namespace servicetest
