/*
 * Plays the sounds of game objects: ambient and triggered clips, looping or one-off sounds, random
 * one-shots, spawn sounds and the sliding loop with its airborne variant. Most components build
 * their AudioSource in Awake from a settings asset, and the later callbacks rely on it; SpawnSound
 * and RestartingSound use the source already on the object. The global sound switch reaches them
 * in two ways. SoundPlayer, RandomOneShot and SpawnSound subscribe to the manager's event while
 * enabled, whereas SoundEmitter asks before starting a clip and SlideSound asks every frame.
 */
#include "game/services/SoundComponents.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/slope/Slope.h"
#include "game/services/GameLog.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// A random asset's clip, or none for a missing or empty array.
QE::AudioClip* RandomClip(SoundAssetArray* assets)
{
    // Also keeps the index draw below from running on an empty array, where index 0 would already
    // be out of range.
    if (assets == nullptr || assets->Length() == 0)
        return nullptr;
    // The integer Range excludes its upper bound, so three assets give an index of 0, 1 or 2.
    return SoundAsset::ClipOf(assets->Items()[QE::Random::Range(0, int32_t(assets->Length()))]);
}

// Hands the same pointer back so that the check and the first use fit in one expression. Callers
// then use the field directly for the rest of the method.
QE::AudioSource* Require(QE::AudioSource* source)
{
    if (source == nullptr)
        mrt::RaiseNullReference();
    return source;
}

// For components that can't work without settings: a null asset raises here, in Awake, before any
// playback is attempted.
QE::AudioSource* CreateSource(AudioSourceSettings* settings, QE::MonoBehaviour* owner)
{
    if (settings == nullptr)
        mrt::RaiseNullReference();
    return settings->CreateSource(owner->get_gameObject());
}

// The component's OnSoundSwitched as a handler of the manager's event.
SoundSwitchedHandler* SwitchHandler(QE::MonoBehaviour* component)
{
    // The handler is found by name on the component's run-time class, so a component that uses
    // this must keep OnSoundSwitched registered under exactly that name. Each call makes a new
    // delegate; removing one in OnDisable therefore relies on delegates matching by target and
    // method, not by identity.
    const mrt::MethodInfo* method = mrt::ClassFindMethod(component->klass, "OnSoundSwitched", 1, 1);
    return static_cast<SoundSwitchedHandler*>(
        mrt::DelegateNew(mrt::GetClass<SoundSwitchedHandler>(), component, method));
}
} // namespace

// ---------------------------------------------------------------------------
// SoundEmitter

void SoundEmitter::Constructor()
{
    // Bounds in seconds for the random pause between ambient sounds.
    AmbientMinDelay = 3.0f;
    AmbientMaxDelay = 10.0f;
}

void SoundEmitter::Awake() { Source = CreateSource(Settings, this); }

// The pause is drawn anew on each enable, so a re-enabled object waits 3 to 10 seconds by default
// and doesn't continue an old countdown.
void SoundEmitter::OnEnable() { AmbientTimer = QE::Random::Range(AmbientMinDelay, AmbientMaxDelay); }

void SoundEmitter::Update()
{
    // Without ambient sounds the countdown stands still.
    if (AmbientSounds == nullptr || AmbientSounds->Length() == 0)
        return;
    AmbientTimer -= QE::Time::get_deltaTime();
    if (AmbientTimer > 0.0f)
        return;
    PlayRandomOnce(AmbientSounds);
    // Drawn whether or not a clip was really started, so a busy source or switched-off sound costs
    // one turn and isn't retried on the next frame.
    AmbientTimer = QE::Random::Range(AmbientMinDelay, AmbientMaxDelay);
}

void SoundEmitter::OnDisable()
{
    Require(Source)->Stop();
    // Keeps the engine from starting the source by itself when the object is enabled again.
    Source->set_playOnAwake(false);
}

// Picks one asset at random and makes it the source's current clip. With interrupt false, a source
// that is still playing wins and the request is dropped, not queued.
void SoundEmitter::PlayRandom(SoundAssetArray* assets, bool interrupt)
{
    if (!interrupt && Require(Source)->get_isPlaying())
        return;
    if (assets == nullptr || assets->Length() == 0 || !GameAudioManager::IsSoundOn())
        return;
    StartClip(RandomClip(assets));
}

// The shared gate of PlayAsset and PlaySound. It gives a clip only if the asset has a live one,
// the source is free or may be interrupted, and sound is on; otherwise null, which both callers
// take as nothing to do.
QE::AudioClip* SoundEmitter::StartableClip(SoundAsset* asset, bool interrupt)
{
    QE::AudioClip* clip = SoundAsset::ClipOf(asset);
    if (!QE::Object::op_Implicit(clip))
        return nullptr;
    if (!interrupt && Require(Source)->get_isPlaying())
        return nullptr;
    return GameAudioManager::IsSoundOn() ? clip : nullptr;
}

void SoundEmitter::StartClip(QE::AudioClip* clip)
{
    // A source has one current clip, so this replaces whatever Play started earlier.
    Require(Source)->set_clip(clip);
    Source->set_loop(false);
    Source->Play();
}

// Takes over the source's current clip, so an interrupted sound is cut off.
void SoundEmitter::PlayAsset(SoundAsset* asset, bool interrupt)
{
    if (QE::AudioClip* clip = StartableClip(asset, interrupt))
        StartClip(clip);
}

// Unlike PlayAsset this layers the clip over what is already playing and leaves the source's
// current clip alone. Here interrupt means that overlap is allowed, not that the running sound
// stops.
void SoundEmitter::PlaySound(SoundAsset* asset, bool interrupt)
{
    if (QE::AudioClip* clip = StartableClip(asset, interrupt))
        Source->PlayOneShot(clip);
}

// ---------------------------------------------------------------------------
// SoundPlayer

void SoundPlayer::Constructor()
{
    PlayOnEnable = true;
    Volume = 1.0f;
}

void SoundPlayer::Awake()
{
    Source = CreateSource(Settings, this);
    // Loop and Volume are copied to the source once; changing the fields after Awake doesn't alter
    // the source.
    Source->set_loop(Loop);
    Source->set_volume(Volume);
}

void SoundPlayer::OnEnable()
{
    if (PlayOnEnable)
        Play();
    // Paired with the removal in OnDisable, so a disabled player gets no switch events and the
    // handlers don't pile up over repeated enables.
    GameAudioManager::add_SoundSwitched(SwitchHandler(this));
}

void SoundPlayer::OnDisable() { GameAudioManager::remove_SoundSwitched(SwitchHandler(this)); }

void SoundPlayer::Play()
{
    // A request made while sound is off is dropped, not remembered.
    if (!GameAudioManager::IsSoundOn())
        return;
    // A running loop is not restarted.
    if (Require(Source)->get_loop() && Source->get_isPlaying())
        return;
    // The clip is read from the asset at every start because it may be replaced at run time. A
    // one-off sound that is still playing starts over.
    Source->set_clip(SoundAsset::ClipOf(Sound));
    Source->Play();
}

void SoundPlayer::Stop() { Require(Source)->Stop(); }

void SoundPlayer::OnSoundSwitched(bool soundOn)
{
    if (!soundOn)
    {
        // Stop rewinds, unlike a pause, so a loop that comes back begins at its start.
        Stop();
        return;
    }
    // Only loops come back; a one-off sound is not replayed.
    if (PlayOnEnable && Require(Source)->get_loop())
        Source->Play();
}

// ---------------------------------------------------------------------------
// RandomOneShot

void RandomOneShot::Constructor()
{
    PlayOnEnable = true;
    Volume = 1.0f;
}

void RandomOneShot::Awake()
{
    // Settings are optional here: without them a warning is logged and the object's own
    // AudioSource is used, with its own roll-off and distances.
    if (Settings != nullptr)
    {
        Source = Settings->CreateSource(get_gameObject());
    }
    else
    {
        LogWarning(std::string(GameLiterals::kRandomOneShotNoSettings) +
                   ShownMessage(InstanceUtils::GetPath(get_transform())));
        Source = GetComponent<QE::AudioSource>();
    }
    // Without any source there is nothing to play: said once, then silent.
    if (!QE::Object::op_Implicit(Source))
    {
        // The engine's test can fail for a reference that isn't a plain null. Storing a real null
        // lets the simple null checks in Update and OnSoundSwitched work.
        Source = nullptr;
        LogError(std::string(GameLiterals::kRandomOneShotNoSource) + ShownMessage(InstanceUtils::GetPath(get_transform())));
        return;
    }
    Source->set_volume(Volume);
}

void RandomOneShot::OnEnable()
{
    // One shot per enable, not per lifetime: a pooled object sounds again each time it is switched
    // on.
    Played = false;
    GameAudioManager::add_SoundSwitched(SwitchHandler(this));
}

void RandomOneShot::OnDisable() { GameAudioManager::remove_SoundSwitched(SwitchHandler(this)); }

void RandomOneShot::Update()
{
    // PlayOnEnable is looked at every frame, so setting it later still releases the shot, as
    // Played is false until then.
    if (!PlayOnEnable || Played)
        return;
    if (Source != nullptr && GameAudioManager::IsSoundOn() && Sounds != nullptr && Sounds->Length() > 0)
    {
        Require(Source)->set_loop(false);
        Source->PlayOneShot(RandomClip(Sounds));
    }
    // Set even when nothing could be played. If sound is off on that frame the shot is used up,
    // and turning sound on later doesn't bring it back before the next enable.
    Played = true;
}

void RandomOneShot::OnSoundSwitched(bool soundOn)
{
    if (!soundOn && Source != nullptr)
        Require(Source)->Stop();
}

// ---------------------------------------------------------------------------
// SpawnSound

void SpawnSound::OnEnable()
{
    if (GameAudioManager::IsSoundOn())
    {
        // The camera is needed only when sound is on, and a missing main camera then raises. The
        // test compares x alone: with the camera at x 10, an object at 12 is heard, while one at
        // 10 or 8 stays silent.
        QE::Camera* camera = QE::Camera::get_main();
        if (camera == nullptr)
            mrt::RaiseNullReference();
        // Only objects that appear ahead of the camera are heard.
        if (get_transform()->get_position().x > camera->get_transform()->get_position().x)
            Require(GetComponent<QE::AudioSource>())->Play();
    }
    GameAudioManager::add_SoundSwitched(SwitchHandler(this));
}

void SpawnSound::OnDisable() { GameAudioManager::remove_SoundSwitched(SwitchHandler(this)); }

void SpawnSound::OnSoundSwitched(bool soundOn)
{
    // The source is looked up on each use, so the object must carry an AudioSource of its own.
    if (!soundOn)
        Require(GetComponent<QE::AudioSource>())->Stop();
}

// ---------------------------------------------------------------------------
// SlideSound

void SlideSound::Constructor()
{
    // Default tuning. The volume rate is per second, AirTimeThreshold is in seconds, and HeightLow
    // and HeightHigh are distances above the slope surface in world units.
    GroundVolumeRate = 30.0f;
    GroundPitch = 1.0f;
    AirPitchMax = 1.5f;
    AirVolume = 0.55f;
    GroundVolume = 0.85f;
    AirTimeThreshold = 1.0f;
    AirPitchLow = 0.75f;
    AirPitchHigh = 1.25f;
    HeightLow = 10.0f;
    HeightHigh = 100.0f;
    PitchFollow = 5.0f;
}

void SlideSound::Awake()
{
    Source = CreateSource(Settings, this);
    // The ground and air clips share this one source, and both have to loop.
    Source->set_loop(true);
}

void SlideSound::Start()
{
    AirTime = 0.0f;
    if (!GameAudioManager::IsSoundOn())
        return;
    // Step tells its state from the clip on the source, so the ground clip is set first. If sound
    // is off here the source stays without a clip, and a later grounded Step starts the loop.
    Require(Source)->set_clip(SoundAsset::ClipOf(GroundSound));
    Source->Play();
}

bool SlideSound::IsBodyGrounded()
{
    if (Body == nullptr)
        mrt::RaiseNullReference();
    return Body->get_IsGrounded();
}

void SlideSound::Update()
{
    if (!GameAudioManager::IsSoundOn())
    {
        // The switch is polled each frame; this component doesn't subscribe to the manager's
        // event.
        Require(Source)->Stop();
        return;
    }
    Step(IsBodyGrounded(), QE::Time::get_deltaTime());
}

// Advances the sound by one frame through three phases: on the ground, a short hop that bends the
// ground loop, and a long flight that changes to the air loop. Which clip the source holds records
// whether the air loop has taken over, so no separate flag is kept.
void SlideSound::Step(bool grounded, float dt)
{
    QE::AudioSource* source = Require(Source);
    if (!GameAudioManager::IsSoundOn())
    {
        source->Stop();
        return;
    }
    QE::AudioClip* groundClip = SoundAsset::ClipOf(GroundSound);
    if (grounded)
    {
        AirTime = 0.0f;
        // True on landing after a long flight, or when the ground clip was never set. After a
        // short hop the ground loop is still running and only its pitch and volume are brought
        // back.
        if (!QE::Object::CompareObjects(source->get_clip(), groundClip))
        {
            // The ground loop resumes where it was left.
            source->set_clip(groundClip);
            // The position belongs to a clip, so it is set after the clip is assigned and before
            // playback starts.
            source->set_timeSamples(GroundPosition);
            source->Play();
        }
        source->set_pitch(GroundPitch);
        // Lerp limits its factor to 1. With the defaults at 60 frames per second the factor is
        // 0.5, so volume goes from 0.55 to 0.70 and then 0.775 on its way to 0.85. At 30 frames
        // per second or fewer it reaches the target in one step.
        source->set_volume(QE::Mathf::Lerp(source->get_volume(), GroundVolume, GroundVolumeRate * dt));
        return;
    }
    AirTime += dt;
    if (AirTime < AirTimeThreshold)
    {
        // Always below 1 here, and the division can't meet a zero threshold because AirTime is
        // smaller than it. Both ramps start from 1, not from the ground values: after 0.5 of 1.0
        // seconds, pitch is 1.25 and volume 0.775.
        const float u = AirTime / AirTimeThreshold;
        source->set_pitch(QE::Mathf::Lerp(1.0f, AirPitchMax, u));
        source->set_volume(QE::Mathf::Lerp(1.0f, AirVolume, u));
        return;
    }
    // Passes once per flight as long as the two clips differ, since the air clip then stays on the
    // source until landing.
    if (QE::Object::CompareObjects(source->get_clip(), groundClip))
    {
        // Must be read before the clip is replaced, because afterwards the source reports the
        // position in the new clip.
        GroundPosition = source->get_timeSamples();
        source->set_clip(SoundAsset::ClipOf(AirSound));
        source->set_timeSamples(0);
        source->set_pitch(1.0f);
        source->set_volume(1.0f);
        source->Play();
    }
    const QE::Vector3 position = get_transform()->get_position();
    float h = 0.0f;
    // Height is measured from the surface of slope 0 below the object. With no such slope, or no
    // surface at this x, the base is 0 and the world height is used.
    if (Slope* slope = Slope::GetSlope(0); QE::Object::op_Implicit(slope))
        if (!slope->TryGetSurfaceHeight(position.x, h))
            h = 0.0f;
    // With the defaults, 10 or less above the surface gives 0 and 100 or more gives 1. A height of
    // 55 gives 45 / 90 = 0.5, which makes the target pitch 1.0, midway between 0.75 and 1.25.
    const float t = QE::Mathf::Clamp01((position.y - h - HeightLow) / (HeightHigh - HeightLow));
    const float target = QE::Mathf::Lerp(AirPitchLow, AirPitchHigh, t);
    source->set_pitch(QE::Mathf::Lerp(source->get_pitch(), target, PitchFollow));
}

// ---------------------------------------------------------------------------
// RestartingSound

void RestartingSound::Restart()
{
    // Plays from the beginning at the volume that Silence stored, so a Silence has to come first.
    // The global sound switch isn't consulted.
    QE::AudioSource* source = Require(GetComponent<QE::AudioSource>());
    source->set_time(0.0f);
    source->set_volume(SavedVolume);
    source->Play();
}

// Mutes without stopping: the source keeps running at volume 0.
void RestartingSound::Silence()
{
    QE::AudioSource* source = Require(GetComponent<QE::AudioSource>());
    // Saved before the volume is zeroed. Silence and Restart need to alternate, since a second
    // Silence in a row would store 0.
    SavedVolume = source->get_volume();
    source->set_volume(0.0f);
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// For run-time state that the components rebuild themselves and that is not to be stored with the
// asset.
constexpr uint16_t kNotSerialized = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

MRT_CLASS(SoundEmitter, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SoundEmitter")
{
    // kNeeded marks the references whose absence raises a null reference, such as Settings in
    // Awake.
    c.Field("Settings", &SoundEmitter::Settings, mrt::kFieldPublic, kNeeded);
    c.Field("AmbientSounds", &SoundEmitter::AmbientSounds);
    c.Field("AmbientMinDelay", &SoundEmitter::AmbientMinDelay);
    c.Field("AmbientMaxDelay", &SoundEmitter::AmbientMaxDelay);
    c.Field("Source", &SoundEmitter::Source, kNotSerialized);
    c.Field("AmbientTimer", &SoundEmitter::AmbientTimer, kNotSerialized);
    c.Method<&SoundEmitter::Constructor>(".ctor", kCtor);
    // The engine calls its callbacks by name, so these strings must stay as they are even where no
    // code here uses them.
    c.Method<&SoundEmitter::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SoundEmitter::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SoundEmitter::Update>("Update", mrt::kMethodPrivate);
    c.Method<&SoundEmitter::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SoundEmitter::PlayRandom>("PlayRandom");
    c.Method<&SoundEmitter::PlayRandomOnce>("PlayRandomOnce");
    c.Method<&SoundEmitter::PlayAsset>("PlayAsset");
    c.Method<&SoundEmitter::PlayAssetOnce>("PlayAssetOnce");
    c.Method<&SoundEmitter::PlaySound>("PlaySound");
}

MRT_CLASS(SoundPlayer, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SoundPlayer")
{
    c.Field("Settings", &SoundPlayer::Settings, mrt::kFieldPublic, kNeeded);
    c.Field("Sound", &SoundPlayer::Sound);
    c.Field("PlayOnEnable", &SoundPlayer::PlayOnEnable);
    c.Field("Loop", &SoundPlayer::Loop);
    c.Field("Volume", &SoundPlayer::Volume);
    c.Field("Source", &SoundPlayer::Source, kNotSerialized);
    c.Method<&SoundPlayer::Constructor>(".ctor", kCtor);
    c.Method<&SoundPlayer::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SoundPlayer::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SoundPlayer::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SoundPlayer::Play>("Play");
    c.Method<&SoundPlayer::Stop>("Stop");
    c.Method<&SoundPlayer::get_Source>("get_Source", kSpecial);
    // SwitchHandler looks this entry up by name; without it the subscription in OnEnable has no
    // method to bind.
    c.Method<&SoundPlayer::OnSoundSwitched>("OnSoundSwitched", mrt::kMethodPrivate);
}

MRT_CLASS(RandomOneShot, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RandomOneShot")
{
    // Not marked kNeeded, because Awake can fall back to the object's own source.
    c.Field("Settings", &RandomOneShot::Settings);
    c.Field("Sounds", &RandomOneShot::Sounds);
    c.Field("PlayOnEnable", &RandomOneShot::PlayOnEnable);
    c.Field("Volume", &RandomOneShot::Volume);
    c.Field("Source", &RandomOneShot::Source, kNotSerialized);
    c.Field("Played", &RandomOneShot::Played, kNotSerialized);
    c.Method<&RandomOneShot::Constructor>(".ctor", kCtor);
    c.Method<&RandomOneShot::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RandomOneShot::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&RandomOneShot::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&RandomOneShot::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RandomOneShot::OnSoundSwitched>("OnSoundSwitched", mrt::kMethodPrivate);
}

MRT_CLASS(SpawnSound, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SpawnSound")
{
    c.Method<&SpawnSound::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SpawnSound::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SpawnSound::OnSoundSwitched>("OnSoundSwitched", mrt::kMethodPrivate);
}

MRT_CLASS(SlideSound, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlideSound")
{
    c.Field("Settings", &SlideSound::Settings, mrt::kFieldPublic, kNeeded);
    c.Field("GroundSound", &SlideSound::GroundSound);
    c.Field("AirSound", &SlideSound::AirSound);
    c.Field("Body", &SlideSound::Body, mrt::kFieldPublic, kNeeded);
    c.Field("GroundVolumeRate", &SlideSound::GroundVolumeRate);
    c.Field("GroundPitch", &SlideSound::GroundPitch);
    c.Field("AirPitchMax", &SlideSound::AirPitchMax);
    c.Field("AirVolume", &SlideSound::AirVolume);
    c.Field("GroundVolume", &SlideSound::GroundVolume);
    c.Field("AirTimeThreshold", &SlideSound::AirTimeThreshold);
    c.Field("AirPitchLow", &SlideSound::AirPitchLow);
    c.Field("AirPitchHigh", &SlideSound::AirPitchHigh);
    c.Field("HeightLow", &SlideSound::HeightLow);
    c.Field("HeightHigh", &SlideSound::HeightHigh);
    c.Field("PitchFollow", &SlideSound::PitchFollow);
    c.Field("Source", &SlideSound::Source, kNotSerialized);
    // AirTime and GroundPosition last only for the current run: the first is reset in Start, the
    // second is written when a flight changes to the air loop.
    c.Field("AirTime", &SlideSound::AirTime, kNotSerialized);
    c.Field("GroundPosition", &SlideSound::GroundPosition, kNotSerialized);
    c.Method<&SlideSound::Constructor>(".ctor", kCtor);
    c.Method<&SlideSound::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SlideSound::Start>("Start", mrt::kMethodPrivate);
    c.Method<&SlideSound::Update>("Update", mrt::kMethodPrivate);
    c.Method<&SlideSound::Step>("Step", mrt::kMethodPrivate);
}

MRT_CLASS(RestartingSound, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RestartingSound")
{
    c.Field("SavedVolume", &RestartingSound::SavedVolume, kNotSerialized);
    c.Method<&RestartingSound::Restart>("Restart");
    c.Method<&RestartingSound::Silence>("Silence");
    c.Method<&RestartingSound::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&RestartingSound::OnDisable>("OnDisable", mrt::kMethodPrivate);
}
} // namespace Game
