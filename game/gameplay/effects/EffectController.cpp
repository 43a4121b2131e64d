/*
 * Turns on-off and intensity requests into particle emission, line trails and sound. In
 * EffectController, SetOn is the hub: it moves the emitters, the trail and the loop together, and
 * OnEnable, OnDisable and SwitchSpray go through it. Awake makes the audio source, which may be
 * absent, so the sound code tests for it before use. While the component is enabled, the sound
 * switch event stops and restarts the loop without touching the on state. The two trail components
 * keep their own state and use it to show, size and hide a line trail.
 */
#include "game/gameplay/effects/EffectController.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Switches the trail's whole game object rather than just its line; a missing trail is ignored.
void SetTrailShown(LineTrail* trail, bool shown)
{
    if (Exists(trail))
        trail->get_gameObject()->SetActive(shown);
}
} // namespace

// ---------------------------------------------------------------------------
// EffectController

void EffectController::Constructor()
{
    // With these defaults an intensity of 0.5 draws a trail 1.0 wide, and the tail emitter runs
    // one second longer than the main one.
    tailDelay = 1.0f;
    trailScale = 2.0f;
    minSoundInterval = 0.5f;
    isOn = true;
}

// Null stands for either a missing source or a missing clip, so callers need a single test. The
// sound setting is not part of it and is checked by the callers.
QE::AudioClip* EffectController::LoopClip()
{
    QE::AudioClip* clip = SoundAsset::ClipOf(loopSound);
    return Exists(source) && Exists(clip) ? clip : nullptr;
}

// The source must exist; callers make sure of that by passing a clip that LoopClip returned.
void EffectController::StartLoop(QE::AudioClip* clip)
{
    source->set_clip(clip);
    source->set_loop(true);
    source->Play();
}

// A repeated request returns at once, so calling this every frame restarts neither the loop nor
// the tail's delay.
void EffectController::SetOn(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    if (Exists(mainEmitter))
        mainEmitter->set_emit(on);
    if (Exists(tailEmitter))
    {
        // A pending stop is cancelled in both directions. With a delay of 1, switching off at 5.0
        // plans the stop for 6.0; switching on again at 5.4 must drop it, or the tail would go out
        // at 6.0 while the effect is on.
        CancelInvoke(mrt::StringNew(GameLiterals::kEffectStopTail));
        if (on)
            tailEmitter->set_emit(true);
        else
            Invoke(mrt::StringNew(GameLiterals::kEffectStopTail), tailDelay);
    }
    SetTrailShown(trail, on);
    QE::AudioClip* clip = LoopClip();
    // With sound off the loop is left alone. isOn was stored above, so OnSoundSwitch can start the
    // loop later if the effect is still on.
    if (clip == nullptr || !GameAudioManager::IsSoundOn())
        return;
    if (on)
        StartLoop(clip);
    else
        source->Stop();
}

// Changes strength only and leaves isOn as it is. The volume takes the intensity unscaled, while
// the trail's width is multiplied by trailScale.
void EffectController::SetIntensity(float intensity)
{
    if (Exists(trail))
        trail->SetWidth(trailScale * intensity);
    if (Exists(source))
        source->set_volume(intensity);
}

QE::Vector3 EffectController::get_Position() { return get_transform()->get_position(); }

void EffectController::set_Position(QE::Vector3 position) { get_transform()->set_position(position); }

// Shares the source with the loop, so the loop flag is lowered for the call and is true again on
// return. Callers have already checked the source and the clip.
void EffectController::PlayOneShot(SoundAsset* sound)
{
    source->set_loop(false);
    source->PlayOneShot(SoundAsset::ClipOf(sound));
    source->set_loop(true);
}

void EffectController::PlaySoundA()
{
    if (Exists(source) && Exists(SoundAsset::ClipOf(soundA)) && GameAudioManager::IsSoundOn())
        PlayOneShot(soundA);
}

void EffectController::PlaySoundB()
{
    if (!Exists(source) || !Exists(SoundAsset::ClipOf(soundB)) || !GameAudioManager::IsSoundOn())
        return;
    // A gap equal to the interval is still too short: after a play at 10.0 with 0.5 between plays,
    // a request at 10.5 is dropped and one at 10.6 is played. Dropped requests do not move
    // lastSoundTime, so they do not lengthen the wait.
    const float now = QE::Time::get_time();
    if (now - lastSoundTime <= minSoundInterval)
        return;
    PlayOneShot(soundB);
    lastSoundTime = now;
}

// Switching sound off stops the source but keeps isOn, which is how switching it on again knows
// whether the loop should return.
void EffectController::OnSoundSwitch(bool soundOn)
{
    if (!Exists(source))
        return;
    if (!soundOn)
    {
        source->Stop();
        return;
    }
    if (QE::AudioClip* clip = LoopClip(); clip != nullptr && isOn)
        StartLoop(clip);
}

// Ends only the tail, since SetOn has already stopped the main emitter when it switched the effect
// off.
void EffectController::StopTail()
{
    if (Exists(tailEmitter))
        tailEmitter->set_emit(false);
}

void EffectController::Awake()
{
    if (Exists(audioSettings))
        source = audioSettings->CreateSource(get_gameObject());
}

SoundSwitchedHandler* EffectController::SwitchHandler()
{
    // The method is found by its registered name and its single parameter, so renaming
    // OnSoundSwitch means changing the registration and this string together.
    const mrt::MethodInfo* method = mrt::ClassFindMethod(klass, "OnSoundSwitch", 1, 1);
    return static_cast<SoundSwitchedHandler*>(mrt::DelegateNew(mrt::GetClass<SoundSwitchedHandler>(), this, method));
}

void EffectController::OnEnable()
{
    // SetOn ignores a request that matches isOn, so the flag is forced to true first; the
    // switch-off then really reaches the emitters, trail and loop, whatever state they were in.
    isOn = true;
    SetOn(false);
    lastSoundTime = 0.0f;
    GameAudioManager::add_SoundSwitched(SwitchHandler());
}

void EffectController::OnDisable()
{
    SetOn(false);
    // This is a new delegate, not the one added in OnEnable; removal works because delegates match
    // by target and method.
    GameAudioManager::remove_SoundSwitched(SwitchHandler());
}

// ---------------------------------------------------------------------------
// TrailIntensity

void TrailIntensity::Constructor() { widthScale = 1.0f; }

// The shown flag remembers the last state, so the trail's object is switched only when the
// intensity crosses zero and not on every call.
void TrailIntensity::SetIntensity(float intensity)
{
    if (!Exists(trail))
        return;
    if (intensity <= 0.0f)
    {
        if (shown)
        {
            SetTrailShown(trail, false);
            shown = false;
        }
        return;
    }
    if (!shown)
    {
        // Activation comes before SetWidth, which needs the line that LineTrail creates in Awake.
        SetTrailShown(trail, true);
        shown = true;
    }
    trail->SetWidth(widthScale * intensity);
    if (Exists(audio))
        audio->get_Source()->set_volume(intensity);
}

void TrailIntensity::Awake() { audio = GetComponent<SoundPlayer>(); }

void TrailIntensity::OnDisable()
{
    // Clearing the flag lets the next positive intensity activate the trail again.
    shown = false;
    SetTrailShown(trail, false);
}

// ---------------------------------------------------------------------------
// TrailFlash

void TrailFlash::Constructor()
{
    widthScale = 1.0f;
    decayRate = 2.0f;
}

// A level of exactly 0 is what tells Update to show the trail again at the next rise.
void TrailFlash::ResetFlash()
{
    level = 0.0f;
    SetTrailShown(trail, false);
}

// The level holds at the target until a lower one is set. After Flash(1) and then Flash(0), a
// decay rate of 2 and frames of 0.1 seconds take it through 0.8, 0.6, 0.4 and 0.2 to off, half a
// second in all.
void TrailFlash::Update()
{
    if (level < target)
    {
        // A rise from any other level finds the trail already shown.
        if (level == 0.0f)
            SetTrailShown(trail, true);
        level = target;
    }
    else if (level > 0.0f)
    {
        // The maximum keeps a long frame from carrying the level below the target.
        level = std::max(target, level - decayRate * QE::Time::get_deltaTime());
        // The target is cleared along with the level. Otherwise a target of 0.005 would switch the
        // trail off here and on again at the next Update, without end.
        if (level <= 0.01f)
        {
            level = 0.0f;
            target = 0.0f;
            SetTrailShown(trail, false);
            return;
        }
    }
    if (Exists(trail))
        trail->SetWidth(level * widthScale);
}

namespace
{
// For state the components fill in themselves: private, and left out of the serialized data.
constexpr int kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
}

MRT_CLASS(EffectController, QE::MonoBehaviour, GameLiterals::kImage, "", "EffectController")
{
    c.Field("surfaceKind", &EffectController::surfaceKind);
    c.Field("mainEmitter", &EffectController::mainEmitter);
    c.Field("tailEmitter", &EffectController::tailEmitter);
    c.Field("tailDelay", &EffectController::tailDelay);
    c.Field("trail", &EffectController::trail);
    c.Field("trailScale", &EffectController::trailScale);
    c.Field("audioSettings", &EffectController::audioSettings);
    c.Field("loopSound", &EffectController::loopSound);
    c.Field("soundA", &EffectController::soundA);
    c.Field("soundB", &EffectController::soundB);
    c.Field("minSoundInterval", &EffectController::minSoundInterval);
    c.Field("source", &EffectController::source, kRunTime);
    c.Field("isOn", &EffectController::isOn, kRunTime);
    c.Field("lastSoundTime", &EffectController::lastSoundTime, kRunTime);
    c.Method<&EffectController::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&EffectController::get_IsOn>("get_IsOn");
    c.Method<&EffectController::SetOn>("SetOn");
    c.Method<&EffectController::SetIntensity>("SetIntensity");
    c.Method<&EffectController::get_Position>("get_Position");
    c.Method<&EffectController::set_Position>("set_Position");
    c.Method<&EffectController::PlaySoundA>("PlaySoundA");
    c.Method<&EffectController::PlaySoundB>("PlaySoundB");
    c.Method<&EffectController::OnSoundSwitch>("OnSoundSwitch");
    c.Method<&EffectController::StopTail>("StopTail");
    c.Method<&EffectController::Awake>("Awake");
    c.Method<&EffectController::OnEnable>("OnEnable");
    c.Method<&EffectController::OnDisable>("OnDisable");
}

MRT_CLASS(TrailIntensity, QE::MonoBehaviour, GameLiterals::kImage, "", "TrailIntensity")
{
    c.Field("trail", &TrailIntensity::trail);
    c.Field("widthScale", &TrailIntensity::widthScale);
    c.Field("audio", &TrailIntensity::audio, kRunTime);
    c.Field("shown", &TrailIntensity::shown, kRunTime);
    c.Method<&TrailIntensity::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TrailIntensity::SetIntensity>("SetIntensity");
    c.Method<&TrailIntensity::Awake>("Awake");
    c.Method<&TrailIntensity::OnDisable>("OnDisable");
}

MRT_CLASS(TrailFlash, QE::MonoBehaviour, GameLiterals::kImage, "", "TrailFlash")
{
    c.Field("trail", &TrailFlash::trail);
    c.Field("widthScale", &TrailFlash::widthScale);
    c.Field("decayRate", &TrailFlash::decayRate);
    c.Field("level", &TrailFlash::level, kRunTime);
    c.Field("target", &TrailFlash::target, kRunTime);
    c.Method<&TrailFlash::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TrailFlash::Flash>("Flash");
    c.Method<&TrailFlash::ResetFlash>("ResetFlash");
    c.Method<&TrailFlash::Update>("Update");
}
EffectController* SwitchSpray(mrt::corlib::List<EffectController*>* sprays, int32_t kind, EffectController* current)
{
    EffectController* found = nullptr;
    // The search stops at the first match, and a null list simply finds nothing.
    for (int32_t i = 0; sprays != nullptr && i < ListCount(sprays) && found == nullptr; ++i)
        if (ListAt(sprays, i)->surfaceKind == kind)
            found = ListAt(sprays, i);
    // Staying on the same kind leaves a running spray untouched; this also covers no spray before
    // and none now.
    if (found == current)
        return current;
    bool wasOn = false;
    if (Exists(current))
    {
        // The state is read before SetOn(false) overwrites it. Without a current spray it stays
        // false, so the new one starts off.
        wasOn = current->get_IsOn();
        current->SetOn(false);
    }
    if (Exists(found))
        found->SetOn(wasOn);
    return found;
}
} // namespace Game
