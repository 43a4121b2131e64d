#pragma once
// The sound components of world objects and the player. Each uses one audio
// source, most create it from an AudioSourceSettings asset, and all start a
// sound only while the game audio manager's sound switch is on. SoundPlayer,
// RandomOneShot and SpawnSound follow the switch while enabled and stop their
// source when sound goes off; SlideSound tests it every frame; SoundEmitter
// tests it when it starts a sound.
#include "game/services/GameAudioManager.h"
#include "game/services/SoundAsset.h"
#include "game/gameplay/rig/MotionBody.h"

namespace Game
{
using SoundAssetArray = mrt::ArrayOf<SoundAsset*>;

// Random one-shots and ambient sounds on demand of gameplay code, plus an
// ambient timer.
struct SoundEmitter : QuarnEngine::MonoBehaviour
{
    AudioSourceSettings* Settings;
    SoundAssetArray* AmbientSounds;
    float AmbientMinDelay;
    float AmbientMaxDelay;
    QuarnEngine::AudioSource* Source;
    float AmbientTimer;

    void Constructor();
    void Awake();
    void OnEnable();
    void Update();
    void OnDisable();

    void PlayRandom(SoundAssetArray* assets, bool interrupt);
    void PlayRandomOnce(SoundAssetArray* assets) { PlayRandom(assets, false); }
    void PlayAsset(SoundAsset* asset, bool interrupt);
    void PlayAssetOnce(SoundAsset* asset) { PlayAsset(asset, false); }
    // As PlayAsset, as a one-shot that leaves the source's clip alone.
    void PlaySound(SoundAsset* asset, bool interrupt);

    // The asset's clip when a sound may start now (it has a clip, the source
    // is free or may be interrupted, sound is on), else none.
    QuarnEngine::AudioClip* StartableClip(SoundAsset* asset, bool interrupt);
    // The clip on the source, once, not looping.
    void StartClip(QuarnEngine::AudioClip* clip);
};

// One sound, optionally looping, when its object is enabled.
struct SoundPlayer : QuarnEngine::MonoBehaviour
{
    AudioSourceSettings* Settings;
    SoundAsset* Sound;
    bool PlayOnEnable;
    bool Loop;
    float Volume;
    QuarnEngine::AudioSource* Source;

    void Constructor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Play();
    void Stop();
    QuarnEngine::AudioSource* get_Source() { return Source; }
    void OnSoundSwitched(bool soundOn);
};

// One random sound once after each enable.
struct RandomOneShot : QuarnEngine::MonoBehaviour
{
    AudioSourceSettings* Settings;
    SoundAssetArray* Sounds;
    bool PlayOnEnable;
    float Volume;
    QuarnEngine::AudioSource* Source;
    bool Played;

    void Constructor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();
    void OnSoundSwitched(bool soundOn);
};

// Its object's own source, when the object is enabled ahead of the camera.
struct SpawnSound : QuarnEngine::MonoBehaviour
{
    void OnEnable();
    void OnDisable();
    void OnSoundSwitched(bool soundOn);
};

// The player's continuous ground sound and its in-air sound.
struct SlideSound : QuarnEngine::MonoBehaviour
{
    AudioSourceSettings* Settings;
    SoundAsset* GroundSound;
    SoundAsset* AirSound;
    MotionBody* Body;
    float GroundVolumeRate;
    float GroundPitch;
    float AirPitchMax;
    float AirVolume;
    float GroundVolume;
    float AirTimeThreshold;
    float AirPitchLow;
    float AirPitchHigh;
    float HeightLow;
    float HeightHigh;
    float PitchFollow;
    QuarnEngine::AudioSource* Source;
    float AirTime;
    int32_t GroundPosition;

    void Constructor();
    void Awake();
    void Start();
    void Update();
    // One frame of dt seconds, on the ground or in the air.
    void Step(bool grounded, float dt);
    // The body's grounded test (MotionBody.IsGrounded).
    bool IsBodyGrounded();
};

// Restarts or silences its object's own source.
struct RestartingSound : QuarnEngine::MonoBehaviour
{
    float SavedVolume;

    void Restart();
    void Silence();
    void OnEnable() { Restart(); }
    void OnDisable() { Silence(); }
};
} // namespace Game
