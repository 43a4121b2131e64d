/*
 * Plays a launch: the target object grows from nothing while the skier's push speeds are held low,
 * then the skier shoots off at LaunchSpeed. OnEnable sets the starting state and the countdown;
 * Update plays the sound once and, when the countdown ends, completes the growth, speeds up the
 * skier and shows the Reveal object. Each enabling runs the sequence again.
 */
#include "game/gameplay/skier/SkierLaunch.h"
#include "game/GameLiterals.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Vector3;

namespace
{
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
// The push speeds of the skier while the launch object pops in.
constexpr float kHeldPushSpeed = 10.0f;

template<class T>
T* Require(T* object)
{
    if (!QuarnEngine::Object::op_Implicit(object))
        mrt::RaiseNullReference();
    return object;
}
} // namespace

void SkierLaunch::Constructor()
{
    Duration = 0.5f;
    LaunchSpeed = 80.0f;
}

void SkierLaunch::OnEnable()
{
    Remaining = Duration;
    Played = false;
    QuarnEngine::Transform* target = Require(Target)->get_transform();
    // An older tween on the target would go on writing its scale, so it is removed before the
    // reset to 0.
    TweenManager::KillAllTweensWithTarget(target);
    target->set_localScale(Vector3(0.0f, 0.0f, 0.0f));
    TweenManager::To(target, Duration, TweenConfig::New()->Scale(Vector3(1.0f, 1.0f, 1.0f), false));
    // The skier's previous push speeds are not kept; the launch later replaces them with
    // LaunchSpeed.
    Require(Skier)->groundPushSpeed = kHeldPushSpeed;
    Skier->airPushSpeed = kHeldPushSpeed;
    Require(Reveal)->SetActive(false);
}

void SkierLaunch::Update()
{
    if (!Played)
    {
        QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(Sound);
        if (GameAudioManager::IsSoundOn() && QuarnEngine::Object::op_Implicit(clip))
            if (QuarnEngine::AudioSource* source = GetComponent<QuarnEngine::AudioSource>();
                QuarnEngine::Object::op_Implicit(source))
                source->PlayOneShot(clip);
        // Set even when nothing was played, so turning sound on later does not start the clip
        // late.
        Played = true;
    }
    // Stops the launch from repeating once it is done. Duration must be above 0, since a countdown
    // that starts at 0 also ends here.
    if (Remaining <= 0.0f)
        return;
    Remaining -= QuarnEngine::Time::get_deltaTime();
    if (Remaining > 0.0f)
        return;
    QuarnEngine::Transform* target = Require(Target)->get_transform();
    TweenManager::KillAllTweensWithTarget(target);
    // Sets the exact final size, as the tween may not have reached it in this frame.
    target->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    MotionBody* body = Require(Require(Skier)->get_Skier())->get_Body();
    // Keeps the direction and replaces the speed: (3, 4, 0) becomes (48, 64, 0) at 80.
    body->velocity = Vector3::Normalize(body->velocity) * LaunchSpeed;
    Skier->groundPushSpeed = LaunchSpeed;
    Skier->airPushSpeed = LaunchSpeed;
    Require(Reveal)->SetActiveRecursively(true);
}

MRT_CLASS(SkierLaunch, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SkierLaunch")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Duration", &SkierLaunch::Duration);
    c.Field("Sound", &SkierLaunch::Sound);
    c.Field("Skier", &SkierLaunch::Skier);
    c.Field("Target", &SkierLaunch::Target);
    c.Field("Reveal", &SkierLaunch::Reveal);
    c.Field("LaunchSpeed", &SkierLaunch::LaunchSpeed);
    c.Field("Remaining", &SkierLaunch::Remaining, kState);
    c.Field("Played", &SkierLaunch::Played, kState);
    c.Method<&SkierLaunch::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SkierLaunch::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&SkierLaunch::Update>("Update", kEngineCallback);
}
} // namespace Game
