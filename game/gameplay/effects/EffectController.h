#pragma once
// The visible and audible effects of characters and slope objects. An effect
// controller switches its particle emitters, its line trail and its looping
// sound on and off together and plays one-shot sounds; TrailIntensity and
// TrailFlash turn an intensity into the width of a line trail (following it
// directly, or jumping up and decaying).
#include "game/gameplay/effects/LineTrail.h"
#include "game/services/SoundAsset.h"
#include "game/services/SoundComponents.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct EffectController : QuarnEngine::MonoBehaviour
{
    // The surface kind the effect stands for.
    int32_t surfaceKind;
    // Emits while the effect is on.
    QuarnEngine::ParticleEmitter* mainEmitter;
    // Starts with the effect and stops tailDelay seconds after it is off.
    QuarnEngine::ParticleEmitter* tailEmitter;
    float tailDelay;
    // Active while the effect is on; width = trailScale x intensity.
    LineTrail* trail;
    float trailScale;
    AudioSourceSettings* audioSettings;
    SoundAsset* loopSound;
    SoundAsset* soundA;
    SoundAsset* soundB;
    // Seconds between two plays of soundB.
    float minSoundInterval;

    // Run-time state.
    QuarnEngine::AudioSource* source;
    bool isOn;
    float lastSoundTime;

    void Constructor();
    bool get_IsOn() { return isOn; }
    void SetOn(bool on);
    void SetIntensity(float intensity);
    QuarnEngine::Vector3 get_Position();
    void set_Position(QuarnEngine::Vector3 position);
    void PlaySoundA();
    // As PlaySoundA, at most once per minSoundInterval of game time.
    void PlaySoundB();
    // The game audio manager's sound switch.
    void OnSoundSwitch(bool soundOn);
    void StopTail();

    // The source is made from audioSettings; an effect without them has no
    // sound.
    void Awake();
    // Everything starts off.
    void OnEnable();
    void OnDisable();

private:
    // The loop clip when the loop may play (source and clip present).
    QuarnEngine::AudioClip* LoopClip();
    void StartLoop(QuarnEngine::AudioClip* clip);
    void PlayOneShot(SoundAsset* sound);
    SoundSwitchedHandler* SwitchHandler();
};

struct TrailIntensity : QuarnEngine::MonoBehaviour
{
    LineTrail* trail;
    float widthScale;
    // The sound component on the same object, whose source follows the
    // intensity.
    SoundPlayer* audio;
    bool shown;

    void Constructor();
    // Above 0 shows the trail at widthScale x intensity (and the sound at that
    // volume); 0 or less hides it.
    void SetIntensity(float intensity);
    void Awake();
    void OnDisable();
};

struct TrailFlash : QuarnEngine::MonoBehaviour
{
    LineTrail* trail;
    float widthScale;
    // Per second.
    float decayRate;
    float level;
    float target;

    void Constructor();
    void Flash(float flashTarget) { target = flashTarget; }
    void ResetFlash();
    // Rises to the target at once; decays toward it, and at 0.01 or less
    // switches the trail off.
    void Update();
};

// The spray among the list that stands for the surface kind (the first that
// does), taking over the current spray's on state; the current one is
// switched off when another takes its place. Answers the new current spray
// (null when none stands for the kind).
EffectController* SwitchSpray(mrt::corlib::List<EffectController*>* sprays, int32_t kind, EffectController* current);
} // namespace Game
