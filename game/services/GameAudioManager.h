#pragma once
// The game's one audio controller: the sound-effect and music switches (kept
// in the player preferences, stored inverted so that a missing key means
// on), one-shot effects on its own source, and music through four players:
// one for jingles and three that take turns so that one track can fade out
// while the next fades in.
#include "game/services/SoundAsset.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
enum class MusicPlayerState : int32_t
{
    Idle = 0,
    Primed = 1,          // playing at volume 0, waiting to be started
    FadingIn = 2,
    Playing = 3,
    FadingOut = 4,       // then stop
    FadingToSilence = 5, // then Primed
    FadingToVolume = 6,  // then Primed
    Muted = 7,
};

// One music track's player. Fades run on the real time since start-up, so
// they go on while the game's time scale is 0. Every operation looks up the
// source on its own object when it is called.
struct MusicPlayer : QuarnEngine::MonoBehaviour
{
    float TargetVolume;
    float StartVolume;
    float FadeTime;
    float FadeStartTime;
    MusicPlayerState State;
    int32_t PassCount;
    int32_t LastPosition;

    void Prime(QuarnEngine::AudioClip* clip, bool loop, float volume);
    void StartAt(int32_t position, float fadeTime);
    void FadeIn(float fadeTime);
    void FadeOut(float fadeTime);
    void FadeToSilence(float fadeTime);
    void FadeToVolume(float fadeTime, float volume);
    void Mute();
    void SetVolume(float volume);

    bool IsPrimed();
    bool IsFadingIn() { return State == MusicPlayerState::FadingIn; }
    bool IsAudible() { return State == MusicPlayerState::FadingIn || State == MusicPlayerState::Playing; }
    bool IsIdle();
    QuarnEngine::AudioClip* get_Clip();
    float get_TargetVolume() { return TargetVolume; }
    int32_t get_PassCount() { return PassCount; }

    void Update();
    // One step of the running fade towards target; true once it has ended.
    bool StepFade(float target);
    // Counts a pass each time the play position jumps back past the start.
    void TrackPasses();

    QuarnEngine::AudioSource* Source();
    // The clip's length in samples; 0 without a clip.
    static int32_t ClipSamples(QuarnEngine::AudioClip* clip);
};

// SoundSwitchedHandler: the new value of the sound switch.
struct SoundSwitchedHandler : mrt::MulticastDelegate
{
    void Invoke(bool soundOn);
};

struct GameAudioManager;
struct GameAudioManagerStatics
{
    GameAudioManager* Instance;
    SoundSwitchedHandler* SoundSwitched;
};

struct GameAudioManager : QuarnEngine::MonoBehaviour
{
    float MusicVolume;
    float JingleVolume;
    float MusicFadeInTime;
    float MusicFadeOutTime;
    float CrossFadeTime;
    float JingleFadeOutTime;
    MusicPlayer* MusicPlayerPrefab;
    int32_t SyncWindowSamples;
    int32_t SyncOffsetSamples;
    QuarnEngine::AudioSource* EffectsSource;
    bool SoundOn;
    bool MusicOn;
    MusicPlayer* Jingle;
    MusicPlayer* Current;
    MusicPlayer* Next;
    MusicPlayer* Spare;
    bool SyncPending;
    float MusicVolumeScale;
    QuarnEngine::AudioClip* PendingClip;
    // Set once Start has loaded the stored switches.
    bool SwitchesLoaded;

    static GameAudioManagerStatics& Statics();
    static GameAudioManager* get_Instance() { return Statics().Instance; }
    static void add_SoundSwitched(SoundSwitchedHandler* handler);
    static void remove_SoundSwitched(SoundSwitchedHandler* handler);
    // Whether a manager exists and its sound switch is on: what every sound
    // component asks before it starts a sound.
    static bool IsSoundOn();

    void Constructor();
    void Awake();
    void Start();
    void Update();

    // The switches; until Start has loaded them they answer the stored
    // ones (the manager itself stays silent until then), so a toggle laid
    // out before Start shows what is stored.
    bool get_SoundOn();
    void set_SoundOn(bool value);
    bool get_MusicOn();
    void set_MusicOn(bool value);

    void PlayClip(QuarnEngine::AudioClip* clip);
    void PlayRandomClip(mrt::ArrayOf<QuarnEngine::AudioClip*>* clips);
    void PlaySound(SoundAsset* asset);
    void PlayRandomSound(mrt::ArrayOf<SoundAsset*>* assets);

    void PlayMusic(SoundAsset* asset, bool inPhase);
    void StopMusic();
    void PlayJingle(SoundAsset* asset, bool loop);
    void StopJingle(SoundAsset* asset);
    void SetMusicVolumeScale(float scale);
    void FadeMusicVolume(float volume);
    MusicPlayer* get_CurrentMusic() { return Current; }

    // The four music players exist: not when the scene's music-player
    // template did not load, when every music call does nothing.
    bool HasMusicPlayers() const { return Jingle != nullptr && Current != nullptr && Next != nullptr && Spare != nullptr; }
    void UpdateMusic();
    void RotatePlayers();
    // The in-phase start position of the primed next track, or false while
    // the current track is not yet close enough to its end.
    bool InPhasePosition(int32_t* position);
};
} // namespace Game
