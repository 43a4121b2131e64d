/*
 * Plays the game's sounds, music and jingles, and registers the classes that do so with the
 * runtime. Requests only prepare work: music is primed, silent, on the Next player, and the
 * manager's Update later starts it, fades the old track out and rotates the players. Each
 * MusicPlayer is a small state machine whose own Update moves its fade along and counts the passes
 * through its clip, which in-phase starts depend on. A jingle has its own player and holds back
 * all music steps while it is audible. Awake must create the players and Start must load the
 * stored switches before anything is heard.
 */
#include "game/services/GameAudioManager.h"
#include "game/services/StoredPreferences.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Fades are measured against the time since startup rather than by counting frames, so a long
// frame brings a fade nearer its end instead of stretching it.
float Now() { return QE::Time::get_realtimeSinceStartup(); }
} // namespace

// ---------------------------------------------------------------------------
// MusicPlayer

QE::AudioSource* MusicPlayer::Source()
{
    // The component is looked up on every call, and a missing one raises here, so callers use the
    // result without a check.
    QE::AudioSource* source = GetComponent<QE::AudioSource>();
    if (source == nullptr)
        mrt::RaiseNullReference();
    return source;
}

// A missing clip counts as 0 samples, which callers must test before dividing by the result or
// taking a remainder.
int32_t MusicPlayer::ClipSamples(QE::AudioClip* clip)
{
    return QE::Object::op_Implicit(clip) ? clip->get_samples() : 0;
}

// The source really plays from here on, at volume 0, because IsPrimed asks for a playing source as
// well as the state. The volume passed in is only kept as the target that the fade after StartAt
// climbs to.
void MusicPlayer::Prime(QE::AudioClip* clip, bool loop, float volume)
{
    TargetVolume = volume;
    StartVolume = 0.0f;
    PassCount = 0;
    LastPosition = 0;
    QE::AudioSource* source = Source();
    source->set_volume(0.0f);
    source->set_clip(clip);
    source->set_loop(loop);
    source->Play();
    State = MusicPlayerState::Primed;
}

void MusicPlayer::StartAt(int32_t position, float fadeTime)
{
    QE::AudioSource* source = Source();
    // The remainder below would divide by zero for a clip without samples, so the length is tested
    // first.
    const int32_t n = ClipSamples(source->get_clip());
    if (n <= 0)
    {
        // A track without samples has nothing to wrap a position in: it is
        // silent, and the player lets it go.
        source->Stop();
        PassCount = 0;
        LastPosition = 0;
        State = MusicPlayerState::Idle;
        return;
    }
    // The position may lie beyond the clip's end: 101400 in a clip of 100000 samples starts at
    // 1400.
    source->set_timeSamples(position % n);
    // A start in the first half counts as a pass already under way, so a later track can align
    // with this pass's end. A start in the second half leaves the count at 0 until the clip has
    // wrapped once.
    PassCount = position < n / 2 ? 1 : 0;
    // The position is kept as given, not wrapped. After a start at 101400 of 100000, the first
    // TrackPasses reads about 1400, sees a drop of more than half the clip and counts the pass.
    LastPosition = position;
    FadeTime = fadeTime;
    FadeStartTime = Now();
    State = MusicPlayerState::FadingIn;
}

// StartVolume is not touched, so the rise begins at the value that Prime or the last fade stored
// there.
void MusicPlayer::FadeIn(float fadeTime)
{
    FadeTime = fadeTime;
    FadeStartTime = Now();
    State = MusicPlayerState::FadingIn;
}

// Works in any state, unlike the two fades below, so a primed player that was never heard can also
// be wound down. Update stops the source and drops the clip when the fade ends.
void MusicPlayer::FadeOut(float fadeTime)
{
    StartVolume = Source()->get_volume();
    FadeTime = fadeTime;
    FadeStartTime = Now();
    State = MusicPlayerState::FadingOut;
}

// Ends in Primed with the source still running and the clip kept, where FadeOut ends in Idle
// without a clip.
void MusicPlayer::FadeToSilence(float fadeTime)
{
    if (!IsAudible())
        return;
    StartVolume = Source()->get_volume();
    FadeTime = fadeTime;
    FadeStartTime = Now();
    State = MusicPlayerState::FadingToSilence;
}

void MusicPlayer::FadeToVolume(float fadeTime, float volume)
{
    if (!IsAudible())
        return;
    // The new level replaces the target for good: a later fade-in of the same track climbs to it
    // as well.
    TargetVolume = volume;
    StartVolume = Source()->get_volume();
    FadeTime = fadeTime;
    FadeStartTime = Now();
    State = MusicPlayerState::FadingToVolume;
}

// The source keeps running without sound. Update has no step that leaves this state, so the player
// stays mute until another call, such as Prime, changes it.
void MusicPlayer::Mute()
{
    State = MusicPlayerState::Muted;
    Source()->set_volume(0.0f);
}

void MusicPlayer::SetVolume(float volume)
{
    // The target is stored even when nothing is heard, so a primed player will fade in to the new
    // level. A fade-in under way reads the target at each step and follows the change.
    TargetVolume = volume;
    if (IsAudible())
        Source()->set_volume(volume);
}

bool MusicPlayer::IsPrimed() { return State == MusicPlayerState::Primed && Source()->get_isPlaying(); }

// Players that are fading out, to silence or to another volume already count as idle; Primed,
// FadingIn and Playing do not.
bool MusicPlayer::IsIdle()
{
    switch (State)
    {
    case MusicPlayerState::Idle:
    case MusicPlayerState::FadingOut:
    case MusicPlayerState::FadingToSilence:
    case MusicPlayerState::FadingToVolume:
    case MusicPlayerState::Muted:
        return true;
    default:
        return false;
    }
}

QE::AudioClip* MusicPlayer::get_Clip() { return Source()->get_clip(); }

// Sets the volume for the present moment and answers true once the fade is over, leaving the
// change of state to Update.
bool MusicPlayer::StepFade(float target)
{
    QE::AudioSource* source = Source();
    const float elapsed = Now() - FadeStartTime;
    // The comparison is strict, so a fade of length 0 ends at the first step that sees the clock
    // move, not within the same instant.
    if (elapsed > FadeTime)
    {
        source->set_volume(target);
        return true;
    }
    // Rises quickly at first and flattens towards the end. A fade of no
    // length that has not seen time pass yet stays at its start.
    const float fraction = FadeTime > 0.0f ? elapsed / FadeTime : 0.0f;
    // The fraction is spread over 1 to 10 so that its logarithm runs from 0 to 1. Halfway,
    // log10(5.5) is about 0.74, so a fade from 0 to 0.35 has then reached about 0.26.
    const float t = std::log10(QE::Mathf::Lerp(1.0f, 10.0f, fraction));
    source->set_volume(QE::Mathf::Lerp(StartVolume, target, t));
    return false;
}

// Detects a wrap by a fall of more than half the clip. With 100000 samples, going from 99000 to
// 500 is a pass, as 500 is below 49000, while a small step back is not. It must run regularly,
// since each reading is compared with the one before.
void MusicPlayer::TrackPasses()
{
    QE::AudioSource* source = Source();
    const int32_t p = source->get_timeSamples();
    QE::AudioClip* clip = source->get_clip();
    if (QE::Object::op_Implicit(clip) && p < LastPosition - ClipSamples(clip) / 2)
        ++PassCount;
    LastPosition = p;
}

void MusicPlayer::Update()
{
    switch (State)
    {
    case MusicPlayerState::FadingIn:
        if (StepFade(TargetVolume))
            State = MusicPlayerState::Playing;
        // Passes are counted during the fade-in too, or a clip that wraps before the fade ends
        // would lose one.
        TrackPasses();
        break;
    case MusicPlayerState::Playing:
    {
        QE::AudioSource* source = Source();
        // Only a track that does not loop can run out. A looping source that is not playing at the
        // moment stays in Playing.
        if (!source->get_isPlaying() && !source->get_loop())
            State = MusicPlayerState::Idle;
        else
            TrackPasses();
        break;
    }
    case MusicPlayerState::FadingOut:
        if (StepFade(0.0f))
        {
            QE::AudioSource* source = Source();
            source->Stop();
            // Without its clip the player no longer matches in comparisons with a requested track.
            source->set_clip(nullptr);
            State = MusicPlayerState::Idle;
        }
        break;
    case MusicPlayerState::FadingToSilence:
        if (StepFade(0.0f))
            State = MusicPlayerState::Primed;
        break;
    case MusicPlayerState::FadingToVolume:
        if (StepFade(TargetVolume))
            State = MusicPlayerState::Primed;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// GameAudioManager

void SoundSwitchedHandler::Invoke(bool soundOn)
{
    // Arguments travel as an array of pointers, so the delegate reads the value from this call's
    // parameter while the call lasts.
    void* args[1] = {&soundOn};
    mrt::InvokeDelegate(this, args);
}

GameAudioManagerStatics& GameAudioManager::Statics()
{
    // The block belongs to the runtime's class and not to an object, so every manager shares the
    // one instance pointer and handler chain.
    return *mrt::StaticFields<GameAudioManagerStatics>(mrt::GetClass<GameAudioManager>());
}

void GameAudioManager::add_SoundSwitched(SoundSwitchedHandler* handler)
{
    // Combining yields the chain to use from now on, so the result has to be stored back; the same
    // holds for removal below.
    Statics().SoundSwitched =
        static_cast<SoundSwitchedHandler*>(mrt::DelegateCombine(Statics().SoundSwitched, handler));
}

void GameAudioManager::remove_SoundSwitched(SoundSwitchedHandler* handler)
{
    Statics().SoundSwitched =
        static_cast<SoundSwitchedHandler*>(mrt::DelegateRemove(Statics().SoundSwitched, handler));
}

// Answers false without a manager, and also between Awake and Start, when the field is held at
// false. The get_SoundOn method reads the stored preference in that span instead.
bool GameAudioManager::IsSoundOn()
{
    GameAudioManager* manager = get_Instance();
    return QE::Object::op_Implicit(manager) && manager->SoundOn;
}

// Default tuning: volumes, fade lengths in seconds and sync distances in samples. The two switches
// set here last only until Awake turns them off.
void GameAudioManager::Constructor()
{
    MusicVolume = 0.35f;
    JingleVolume = 0.5f;
    MusicFadeInTime = 1.0f;
    MusicFadeOutTime = 1.0f;
    CrossFadeTime = 2.0f;
    JingleFadeOutTime = 0.5f;
    SyncWindowSamples = 1000;
    SyncOffsetSamples = 1900;
    SoundOn = true;
    MusicOn = true;
    MusicVolumeScale = 1.0f;
}

void GameAudioManager::Awake()
{
    // The latest manager to wake takes over as the shared instance.
    Statics().Instance = this;
    EffectsSource = GetComponent<QE::AudioSource>();
    if (QE::Object::op_Implicit(MusicPlayerPrefab))
    {
        Jingle = QE::Object::Instantiate(MusicPlayerPrefab);
        Current = QE::Object::Instantiate(MusicPlayerPrefab);
        Next = QE::Object::Instantiate(MusicPlayerPrefab);
        Spare = QE::Object::Instantiate(MusicPlayerPrefab);
    }
    else
    {
        // Without the prefab the four players are never created. Sound effects still work, and the
        // music methods return early through HasMusicPlayers.
        LogError(GameLiterals::kAudioNoMusicPlayer);
    }
    // Every sound stays silent until Start has read the stored switches.
    SoundOn = false;
    MusicOn = false;
}

void GameAudioManager::Start()
{
    // The players and the manager travel with the main camera, where the
    // listener is.
    if (QE::Camera* camera = QE::Camera::get_main(); QE::Object::op_Implicit(camera))
    {
        QE::Transform* listener = camera->get_transform();
        if (HasMusicPlayers())
            for (MusicPlayer* player : {Jingle, Current, Next, Spare})
                player->get_transform()->set_parent(listener);
        get_transform()->set_parent(listener);
    }
    // The preferences store "off" flags: a missing key reads as 0 and means on, and a stored 1
    // means off.
    SoundOn = StoredPreferenceSwitch(GameLiterals::kSoundOffKey, 0) == 0;
    MusicOn = StoredPreferenceSwitch(GameLiterals::kMusicOffKey, 0) == 0;
    SwitchesLoaded = true;
}

// Before Start the field is still false whatever the player chose, so the answer comes from the
// stored preference until the switches are loaded.
bool GameAudioManager::get_SoundOn()
{
    return SwitchesLoaded ? SoundOn : StoredPreferenceSwitch(GameLiterals::kSoundOffKey, 0) == 0;
}

bool GameAudioManager::get_MusicOn()
{
    return SwitchesLoaded ? MusicOn : StoredPreferenceSwitch(GameLiterals::kMusicOffKey, 0) == 0;
}

void GameAudioManager::set_SoundOn(bool value)
{
    // Stored before the comparison, since the field may not yet hold the stored choice. A call
    // made before Start is thus kept, and Start reads it back.
    QE::PlayerPrefs::SetInt(ManagedText(GameLiterals::kSoundOffKey), value ? 0 : 1);
    if (value == SoundOn)
        return;
    SoundOn = value;
    // The chain is null while nobody listens. Handlers run after the field has changed, so they
    // see the new value.
    if (SoundSwitchedHandler* handler = Statics().SoundSwitched)
        handler->Invoke(value);
}

void GameAudioManager::set_MusicOn(bool value)
{
    QE::PlayerPrefs::SetInt(ManagedText(GameLiterals::kMusicOffKey), value ? 0 : 1);
    // Nothing is stopped or started here; the manager's Update notices the switch and fades the
    // music out or brings it back.
    MusicOn = value;
}

void GameAudioManager::PlayClip(QE::AudioClip* clip)
{
    // A missing effects source raises even when sound is off, in this and the other three effect
    // methods.
    if (EffectsSource == nullptr)
        mrt::RaiseNullReference();
    EffectsSource->set_loop(false);
    if (!QE::Object::op_Implicit(clip))
        return;
    // The warning names the clip whether or not sound is on, so callers that pass a clip instead
    // of a SoundAsset show up in the log.
    LogWarning(std::string(GameLiterals::kAudioBareClip) + ShownObjectName(clip));
    if (SoundOn)
        EffectsSource->PlayOneShot(clip);
}

void GameAudioManager::PlayRandomClip(mrt::ArrayOf<QE::AudioClip*>* clips)
{
    if (EffectsSource == nullptr)
        mrt::RaiseNullReference();
    EffectsSource->set_loop(false);
    LogWarning(GameLiterals::kAudioRandomBareClip);
    if (!SoundOn || clips == nullptr || clips->Length() == 0)
        return;
    // The length itself is passed as the upper bound, which relies on Range leaving that bound
    // out; the empty array was ruled out above.
    EffectsSource->PlayOneShot(clips->Items()[QE::Random::Range(0, int32_t(clips->Length()))]);
}

void GameAudioManager::PlaySound(SoundAsset* asset)
{
    if (EffectsSource == nullptr)
        mrt::RaiseNullReference();
    EffectsSource->set_loop(false);
    QE::AudioClip* clip = SoundAsset::ClipOf(asset);
    if (!QE::Object::op_Implicit(clip) || !SoundOn)
        return;
    EffectsSource->PlayOneShot(clip);
}

void GameAudioManager::PlayRandomSound(mrt::ArrayOf<SoundAsset*>* assets)
{
    if (EffectsSource == nullptr)
        mrt::RaiseNullReference();
    EffectsSource->set_loop(false);
    if (!SoundOn || assets == nullptr || assets->Length() == 0)
        return;
    SoundAsset* asset = assets->Items()[QE::Random::Range(0, int32_t(assets->Length()))];
    // An empty list is quietly ignored, but a null entry that happens to be drawn raises.
    if (asset == nullptr)
        mrt::RaiseNullReference();
    EffectsSource->PlayOneShot(asset->Clip);
}

// Only prepares the track; UpdateMusic starts it. A track already waiting in Next is replaced.
void GameAudioManager::PlayMusic(SoundAsset* asset, bool inPhase)
{
    if (asset == nullptr)
        mrt::RaiseNullReference();
    if (!HasMusicPlayers())
        return;
    if (!MusicOn)
    {
        // With music off the request is remembered, and UpdateMusic primes it once music is on
        // again.
        PendingClip = asset->Clip;
        return;
    }
    if (Current->IsAudible() && QE::Object::CompareObjects(Current->get_Clip(), asset->Clip))
    {
        // The track is already on.
        Current->SetVolume(MusicVolumeScale * MusicVolume);
        return;
    }
    Next->Prime(asset->Clip, true, MusicVolumeScale * MusicVolume);
    // Waiting for a phase makes sense only when Current has something to align with; otherwise the
    // new track starts as soon as UpdateMusic runs.
    SyncPending = inPhase && (Current->State == MusicPlayerState::Primed || Current->IsAudible());
}

void GameAudioManager::StopMusic()
{
    if (!HasMusicPlayers())
        return;
    // Next is faded as well because a track still primed there would be started by the following
    // UpdateMusic. Clearing PendingClip keeps a remembered track from returning the same way.
    Next->FadeOut(MusicFadeOutTime);
    Current->FadeOut(MusicFadeOutTime);
    PendingClip = nullptr;
}

void GameAudioManager::PlayJingle(SoundAsset* asset, bool loop)
{
    // The switch is tested before the asset, so a null asset raises only while music is on. Unlike
    // music, a jingle refused here is not remembered.
    if (!MusicOn)
        return;
    if (asset == nullptr)
        mrt::RaiseNullReference();
    if (!HasMusicPlayers())
        return;
    Jingle->Prime(asset->Clip, loop, JingleVolume);
}

void GameAudioManager::StopJingle(SoundAsset* asset)
{
    if (!HasMusicPlayers())
        return;
    QE::AudioClip* clip = SoundAsset::ClipOf(asset);
    // A given clip stops only its own jingle, so a late call cannot cut off a newer one. Without a
    // clip, whatever jingle is on fades out.
    if (QE::Object::op_Implicit(clip) && !QE::Object::CompareObjects(Jingle->get_Clip(), clip))
        return;
    Jingle->FadeOut(JingleFadeOutTime);
}

void GameAudioManager::SetMusicVolumeScale(float scale)
{
    if (!MusicOn || !HasMusicPlayers())
        return;
    // The scale is kept for tracks primed later. With the default volume of 0.35, a scale of 0.5
    // gives the players 0.175. While music is off the call is ignored and the scale is not stored.
    MusicVolumeScale = scale;
    for (MusicPlayer* player : {Current, Next, Spare})
        player->SetVolume(MusicVolume * scale);
}

void GameAudioManager::FadeMusicVolume(float volume)
{
    if (!HasMusicPlayers())
        return;
    if (Next != nullptr)
    {
        Next->FadeToVolume(MusicFadeOutTime, MusicVolumeScale * volume);
        Current->FadeOut(MusicFadeOutTime);
    }
    else
    {
        Current->FadeToVolume(MusicFadeOutTime, MusicVolumeScale * volume);
    }
}

// Answers whether Next may start now and, if so, at which sample. It holds off until Current has a
// counted pass and is within SyncWindowSamples of its end: with 100000 samples and a window of
// 1000, position 99500 qualifies and 98000 does not.
bool GameAudioManager::InPhasePosition(int32_t* position)
{
    if (Current->PassCount == 0)
        return false;
    QE::AudioSource* source = Current->Source();
    QE::AudioClip* clip = source->get_clip();
    if (!QE::Object::op_Implicit(clip))
    {
        *position = 0;
        return true;
    }
    const int32_t a = source->get_timeSamples();
    const int32_t n = clip->get_samples();
    if (n - a > SyncWindowSamples)
        return false;
    // Brought back within the next track's length; a track without samples
    // starts at its beginning.
    const int32_t m = MusicPlayer::ClipSamples(Next->get_Clip());
    if (m <= 0 || a <= m)
        *position = m <= 0 ? 0 : a;
    else
        *position = a - ((a - m + m - 1) / m) * m;
    return true;
}

void GameAudioManager::UpdateMusic()
{
    if (!MusicOn)
    {
        if (Current->IsAudible())
        {
            // Taken before the fade, whose end clears the clip, so that the same track comes back
            // when music is switched on again.
            PendingClip = Current->get_Clip();
            Current->FadeOut(MusicFadeOutTime);
        }
        return;
    }
    if (Next->IsPrimed())
    {
        int32_t position = 0;
        // Next stays primed and silent, and this is asked again at each Update until the position
        // fits.
        if (SyncPending && !InPhasePosition(&position))
            return;
        // The sum may pass the track's end, which StartAt allows for: 99500 + 1900 in a track of
        // 100000 samples starts at 1400.
        if (SyncPending)
            position += SyncOffsetSamples;
        float fade = MusicFadeInTime;
        if (Current->IsAudible())
        {
            fade = CrossFadeTime;
            // Both tracks use the same length here, so the old one falls while the new one rises.
            // When nothing is audible the new track takes the shorter fade-in.
            Current->FadeOut(CrossFadeTime);
        }
        Next->StartAt(position, fade);
        RotatePlayers();
        return;
    }
    if (Current->IsPrimed())
    {
        Current->StartAt(0, MusicFadeInTime);
        return;
    }
    if (PendingClip != nullptr)
    {
        // Only primed here; the Next test above starts it at a later Update.
        Next->Prime(PendingClip, true, MusicVolumeScale * MusicVolume);
        PendingClip = nullptr;
    }
}

// With A current, B next and C spare, the result is B, C, A. The old track can finish its fade as
// the spare while another track is already being primed on C.
void GameAudioManager::RotatePlayers()
{
    MusicPlayer* old = Current;
    Current = Next;
    Next = Spare;
    Spare = old;
    // A primed player runs silently and would go on doing so as the spare. One already fading out
    // is not primed, so its cross-fade is left alone.
    if (old->IsPrimed())
        old->FadeOut(0.0f);
}

void GameAudioManager::Update()
{
    if (!HasMusicPlayers())
        return;
    if (Jingle->IsPrimed())
    {
        // The other three are silenced before the jingle starts. Muting also ends their primed
        // state, so a track waiting at this moment does not start by itself afterwards; one
        // requested during the jingle is primed anew and starts after it.
        for (MusicPlayer* player : {Current, Next, Spare})
            player->Mute();
        Jingle->StartAt(0, 0.0f);
    }
    else if (!Jingle->IsAudible())
    {
        // Reached only while no jingle is primed or audible, so music neither starts nor changes
        // tracks under one.
        UpdateMusic();
    }
    else if (!MusicOn)
    {
        // Music switched off during a jingle ends the jingle too, since UpdateMusic is not reached
        // while it sounds.
        Jingle->FadeOut(MusicFadeOutTime);
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
constexpr uint16_t kStaticSpecial = kSpecial | mrt::kMethodStatic;
} // namespace

MRT_ENUM(MusicPlayerState, GameLiterals::kImage, "", "MusicPlayerState") {}

MRT_CLASS(MusicPlayer, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MusicPlayer")
{
    // All the player's fields are run-time state, marked as not serialized; Prime and the fade
    // methods fill them in.
    c.Field("TargetVolume", &MusicPlayer::TargetVolume, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("StartVolume", &MusicPlayer::StartVolume, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("FadeTime", &MusicPlayer::FadeTime, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("FadeStartTime", &MusicPlayer::FadeStartTime, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("State", &MusicPlayer::State, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("PassCount", &MusicPlayer::PassCount, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("LastPosition", &MusicPlayer::LastPosition, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&MusicPlayer::Prime>("Prime");
    c.Method<&MusicPlayer::StartAt>("StartAt");
    c.Method<&MusicPlayer::FadeIn>("FadeIn");
    c.Method<&MusicPlayer::FadeOut>("FadeOut");
    c.Method<&MusicPlayer::FadeToSilence>("FadeToSilence");
    c.Method<&MusicPlayer::FadeToVolume>("FadeToVolume");
    c.Method<&MusicPlayer::Mute>("Mute");
    c.Method<&MusicPlayer::SetVolume>("SetVolume");
    c.Method<&MusicPlayer::IsPrimed>("IsPrimed");
    c.Method<&MusicPlayer::IsFadingIn>("IsFadingIn");
    c.Method<&MusicPlayer::IsAudible>("IsAudible");
    c.Method<&MusicPlayer::IsIdle>("IsIdle");
    c.Method<&MusicPlayer::get_Clip>("get_Clip", kSpecial);
    c.Method<&MusicPlayer::get_TargetVolume>("get_TargetVolume", kSpecial);
    c.Method<&MusicPlayer::get_PassCount>("get_PassCount", kSpecial);
    c.Method<&MusicPlayer::StepFade>("StepFade", mrt::kMethodPrivate);
    c.Method<&MusicPlayer::TrackPasses>("TrackPasses", mrt::kMethodPrivate);
    c.Method<&MusicPlayer::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(SoundSwitchedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "SoundSwitchedHandler")
{
    c.Method<&SoundSwitchedHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(GameAudioManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "GameAudioManager")
{
    // The tuning values and the prefab carry no such mark, unlike the run-time state from
    // EffectsSource on.
    c.Field("MusicVolume", &GameAudioManager::MusicVolume);
    c.Field("JingleVolume", &GameAudioManager::JingleVolume);
    c.Field("MusicFadeInTime", &GameAudioManager::MusicFadeInTime);
    c.Field("MusicFadeOutTime", &GameAudioManager::MusicFadeOutTime);
    c.Field("CrossFadeTime", &GameAudioManager::CrossFadeTime);
    c.Field("JingleFadeOutTime", &GameAudioManager::JingleFadeOutTime);
    c.Field("MusicPlayerPrefab", &GameAudioManager::MusicPlayerPrefab);
    c.Field("SyncWindowSamples", &GameAudioManager::SyncWindowSamples);
    c.Field("SyncOffsetSamples", &GameAudioManager::SyncOffsetSamples);
    c.Field("EffectsSource", &GameAudioManager::EffectsSource, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("SoundOn", &GameAudioManager::SoundOn, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("MusicOn", &GameAudioManager::MusicOn, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("SwitchesLoaded", &GameAudioManager::SwitchesLoaded, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Jingle", &GameAudioManager::Jingle, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Current", &GameAudioManager::Current, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Next", &GameAudioManager::Next, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("Spare", &GameAudioManager::Spare, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("SyncPending", &GameAudioManager::SyncPending, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("MusicVolumeScale", &GameAudioManager::MusicVolumeScale, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("PendingClip", &GameAudioManager::PendingClip, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &GameAudioManagerStatics::Instance);
    c.StaticField("SoundSwitched", &GameAudioManagerStatics::SoundSwitched, mrt::kFieldPrivate);
    // Registered under the runtime's constructor name, so objects the runtime constructs receive
    // the default tuning.
    c.Method<&GameAudioManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&GameAudioManager::get_Instance>("get_Instance", kStaticSpecial);
    c.Method<&GameAudioManager::add_SoundSwitched>("add_SoundSwitched", kStaticSpecial);
    c.Method<&GameAudioManager::remove_SoundSwitched>("remove_SoundSwitched", kStaticSpecial);
    c.Method<&GameAudioManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&GameAudioManager::Start>("Start", mrt::kMethodPrivate);
    c.Method<&GameAudioManager::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GameAudioManager::get_SoundOn>("get_SoundOn", kSpecial);
    c.Method<&GameAudioManager::set_SoundOn>("set_SoundOn", kSpecial);
    c.Method<&GameAudioManager::get_MusicOn>("get_MusicOn", kSpecial);
    c.Method<&GameAudioManager::set_MusicOn>("set_MusicOn", kSpecial);
    c.Method<&GameAudioManager::PlayClip>("PlayClip");
    c.Method<&GameAudioManager::PlayRandomClip>("PlayRandomClip");
    c.Method<&GameAudioManager::PlaySound>("PlaySound");
    c.Method<&GameAudioManager::PlayRandomSound>("PlayRandomSound");
    c.Method<&GameAudioManager::PlayMusic>("PlayMusic");
    c.Method<&GameAudioManager::StopMusic>("StopMusic");
    c.Method<&GameAudioManager::PlayJingle>("PlayJingle");
    c.Method<&GameAudioManager::StopJingle>("StopJingle");
    c.Method<&GameAudioManager::SetMusicVolumeScale>("SetMusicVolumeScale");
    c.Method<&GameAudioManager::FadeMusicVolume>("FadeMusicVolume");
    c.Method<&GameAudioManager::get_CurrentMusic>("get_CurrentMusic", kSpecial);
    c.Method<&GameAudioManager::UpdateMusic>("UpdateMusic", mrt::kMethodPrivate);
    c.Method<&GameAudioManager::RotatePlayers>("RotatePlayers", mrt::kMethodPrivate);
    c.Method<&GameAudioManager::InPhasePosition>("InPhasePosition", mrt::kMethodPrivate);
}
} // namespace Game
