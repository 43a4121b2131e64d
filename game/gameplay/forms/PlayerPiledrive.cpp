/*
 * Holds the player in place of its normal form until a countdown ends, then throws it out into the
 * exit form. OnEnable starts the countdown, FixedUpdate lowers it by time and set_Input by taps,
 * and whichever brings it to zero calls PopOut. The remaining time also serves as the clock that
 * spaces the taps.
 */
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/FormSupport.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using namespace FormSupport;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

PlayerPiledriveStatics& PlayerPiledrive::Statics()
{
    return *mrt::StaticFields<PlayerPiledriveStatics>(mrt::GetClass<PlayerPiledrive>());
}

void PlayerPiledrive::Constructor()
{
    Player::Constructor();
    duration = 3.0f;
    exitKickRight = 20.0f;
    exitKickUp = 10.0f;
    tapCost = 0.1f;
    tapInterval = 0.2f;
}

mrt::String* PlayerPiledrive::get_FormId() { return mrt::StringNew(GameLiterals::kPiledriveFormId); }

void PlayerPiledrive::OnEnable()
{
    Player::OnEnable();
    // Both start equal, so the first tap counts only after tapInterval has passed since the
    // enable.
    remaining = remainingAtTap = duration;
    tapHeld = false;
}

void PlayerPiledrive::set_Input(int32_t value)
{
    // Between counted taps only FixedUpdate lowers remaining, so the difference is the time since
    // the last one. From 3.0 down to 2.75 is 0.25, enough for the 0.2 interval.
    if (!TapRise(value, tapHeld) || remainingAtTap - remaining < tapInterval)
        return;
    // Both values drop together so that the tap's cost is not taken for elapsed time: 2.75 becomes
    // 2.65, and the next tap needs 2.45 or less.
    remaining = remainingAtTap = remaining - tapCost;
    if (remaining <= 0.0f)
        PopOut();
}

void PlayerPiledrive::FixedUpdate()
{
    Player::FixedUpdate();
    if (removed || remaining <= 0.0f)
        return;
    remaining -= Time::get_deltaTime();
    if (remaining <= 0.0f)
        PopOut();
}

Player* PlayerPiledrive::PopOut()
{
    if (!CanSwitch(this) || !Exists(exitForm))
        return nullptr;
    QuarnEngine::Transform* transform = get_transform();
    // The effect appears at the old pose, before the exit form's raised position and new rotation
    // are worked out.
    if (Exists(exitEffect))
        ObjectPool::Spawn(exitEffect, transform->get_position(), transform->get_rotation());
    const Vector3 kick = Kick(transform, exitKickRight, exitKickUp);
    const Quaternion rotation = AlongKick(kick);
    const Vector3 position = transform->get_position() + Vector3(0.0f, 1.0f, 0.0f);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, exitForm, position, rotation);
    if (next == nullptr)
        return nullptr;
    // The kick is the whole velocity; the old body's motion is not added, as it is in the timed
    // and belly-slide switches.
    CallGetBody(next)->velocity = kick;
    CallSetInput(next, 1);
    QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(exitSound);
    // The clip plays on the new form's source, since this object is already despawned.
    if (Exists(clip) && GameAudioManager::IsSoundOn())
        if (QuarnEngine::AudioSource* source = next->GetComponent<QuarnEngine::AudioSource>(); Exists(source))
        {
            source->set_loop(false);
            source->PlayOneShot(clip);
        }
    Raise(Statics().PoppedOut, next, this, next);
    return next;
}

MRT_CLASS(PlayerPiledrive, Player, GameLiterals::kImage, "", "PlayerPiledrive")
{
    c.Field("exitForm", &PlayerPiledrive::exitForm);
    c.Field("duration", &PlayerPiledrive::duration);
    c.Field("exitKickRight", &PlayerPiledrive::exitKickRight);
    c.Field("exitKickUp", &PlayerPiledrive::exitKickUp);
    c.Field("tapCost", &PlayerPiledrive::tapCost);
    c.Field("tapInterval", &PlayerPiledrive::tapInterval);
    c.Field("exitEffect", &PlayerPiledrive::exitEffect);
    c.Field("exitSound", &PlayerPiledrive::exitSound);
    c.Field("remaining", &PlayerPiledrive::remaining, kState);
    c.Field("remainingAtTap", &PlayerPiledrive::remainingAtTap, kState);
    c.Field("tapHeld", &PlayerPiledrive::tapHeld, kState);
    // The event's handlers live in the class's static block, shared by all instances.
    c.StaticField("PoppedOut", &PlayerPiledriveStatics::PoppedOut);
    c.Method<&PlayerPiledrive::Constructor>(".ctor", kCtor);
    c.Method<&PlayerPiledrive::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerPiledrive::get_IsProtected>("get_IsProtected", kOverride);
    c.Method<&PlayerPiledrive::get_CanFinish>("get_CanFinish", kOverride);
    c.Method<&PlayerPiledrive::get_Input>("get_Input", kOverride);
    c.Method<&PlayerPiledrive::set_Input>("set_Input", kOverride);
    c.Method<&PlayerPiledrive::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerPiledrive::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerPiledrive::PopOut>("PopOut");
}
} // namespace Game
