/*
 * Runs three player forms. The timed skier counts its remaining time down in FixedUpdate and by
 * counted taps, and at zero, or on a hit or boost, End puts the exit form in its place with its
 * gear and momentum. The cue skier counts a delay down after each enable and then plays one
 * animation. The analog player keeps no input of its own and passes input and body requests to its
 * AnalogSkier. The registrations at the end expose these classes to the runtime by name.
 */
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/FormSupport.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
using namespace FormSupport;
using QuarnEngine::Quaternion;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

// ---------------------------------------------------------------------------
// PlayerSkierTimed

PlayerSkierTimedStatics& PlayerSkierTimed::Statics()
{
    return *mrt::StaticFields<PlayerSkierTimedStatics>(mrt::GetClass<PlayerSkierTimed>());
}

void PlayerSkierTimed::Constructor()
{
    // The base constructor runs first so that it cannot overwrite the defaults set here.
    PlayerSkier::Constructor();
    formId = mrt::StringNew(GameLiterals::kTimedFormId);
    duration = 10.0f;
    tapCost = 0.1f;
    tapCooldown = 0.2f;
    exitKickRight = 20.0f;
    exitKickUp = 10.0f;
    exitTier = 1;
}

void PlayerSkierTimed::ShowRemaining(float fraction)
{
    if (!Exists(timeRenderer))
        return;
    QuarnEngine::Material* material = timeRenderer->get_material();
    if (Exists(material))
        material->SetFloat(mrt::StringNew(GameLiterals::kTimedFractionProperty), fraction);
}

void PlayerSkierTimed::OnEnable()
{
    PlayerSkier::OnEnable();
    remaining = duration;
    tapTimer = 0.0f;
    tapHeld = false;
    ShowRemaining(1.0f);
}

void PlayerSkierTimed::set_Input(int32_t value)
{
    PlayerSkier::set_Input(value);
    // TapRise is tested before the cooldown, so a press made during the cooldown is used up and
    // holding it on does not count later. At the defaults, five taps a second cost an extra 0.5
    // per second, which cuts a 10 second ride to about 6.7.
    if (!TapRise(value, tapHeld) || tapTimer > 0.0f)
        return;
    remaining -= tapCost;
    tapTimer = tapCooldown;
    if (remaining <= 0.0f)
    {
        // End may already have despawned this object, so the tap's animation, sound and particles
        // are skipped.
        End();
        return;
    }
    if (Exists(animator))
    {
        animator->Play(mrt::StringNew(GameLiterals::kAnimTap), false);
        animator->PlayNext(mrt::StringNew(GameLiterals::kAnimTimed));
    }
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); Exists(audio) && tapSounds != nullptr)
        audio->PlayRandomSound(tapSounds);
    if (Exists(tapEmitter))
        tapEmitter->Emit();
}

bool PlayerSkierTimed::BoostUp(int32_t tier)
{
    // This is Player's version, not PlayerSkier's. The next form's boost comes from exitTier, not
    // from the tier passed in.
    Player::BoostUp(tier);
    End();
    return true;
}

// Both arguments are ignored, so even a hit with an amount of 0 ends the form.
void PlayerSkierTimed::Hit(int32_t, float) { End(); }

void PlayerSkierTimed::FixedUpdate()
{
    PlayerSkier::FixedUpdate();
    // The base step can take the form out of play, and then the countdown must not go on.
    if (removed)
        return;
    const float dt = Time::get_deltaTime();
    if (tapTimer > 0.0f)
        tapTimer -= dt;
    // The gauge shows the time left before this step's share is taken off; the test keeps a zero
    // duration from dividing by zero.
    ShowRemaining(duration > 0.0f ? remaining / duration : 0.0f);
    // With a duration of 0 the countdown never runs, and only a tap, a hit or a boost calls End.
    if (remaining <= 0.0f)
        return;
    remaining -= dt;
    if (remaining <= 0.0f)
        End();
}

void PlayerSkierTimed::End()
{
    // The checks come before the gear is taken, so a refused switch leaves the form as it was.
    if (!CanSwitch(this) || !Exists(exitForm))
        return;
    // Gear, pose and velocity are all read before Despawn, while this object is still in play.
    GearItemList* gear = CallTakeGear(this);
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 kick = Kick(transform, exitKickRight, exitKickUp);
    // On an unrotated transform the default kick is (20, 10, 0), so the next form starts turned
    // about 26.6 degrees up from the horizontal.
    const Quaternion rotation = AlongKick(kick);
    const Vector3 velocity = kick + skier->get_Body()->velocity;
    const Vector3 position = transform->get_position();
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, exitForm, position, rotation);
    // This form is already despawned here; without a successor no effect is made and no event is
    // raised.
    if (next == nullptr)
        return;
    CallGetBody(next)->velocity = velocity;
    // The new form starts with its input pressed.
    CallSetInput(next, 1);
    if (exitTier > 0)
        CallBoostUp(next, exitTier);
    next->ReapplyGear(gear);
    if (Exists(exitEffect))
        QuarnEngine::Object::Instantiate(exitEffect, position, rotation);
    // The event carries only the new form, unlike the piledrive and belly-slide events, which also
    // pass the old one.
    Raise(Statics().TimedEnded, next, next);
}

// ---------------------------------------------------------------------------
// PlayerSkierCue

void PlayerSkierCue::Constructor()
{
    PlayerSkier::Constructor();
    cueDelay = 2.0f;
}

mrt::String* PlayerSkierCue::get_FormId() { return mrt::StringNew(GameLiterals::kCueFormId); }

void PlayerSkierCue::OnEnable()
{
    PlayerSkier::OnEnable();
    cueTimer = cueDelay;
}

void PlayerSkierCue::FixedUpdate()
{
    PlayerSkier::FixedUpdate();
    // A timer at or below zero means the cue is done, which keeps it to one play per enable. A
    // cueDelay of 0 therefore plays nothing.
    if (removed || cueTimer <= 0.0f)
        return;
    cueTimer -= Time::get_deltaTime();
    if (cueTimer <= 0.0f && Exists(cueAnimator))
        cueAnimator->Play(mrt::StringNew(GameLiterals::kAnimCue));
}

// ---------------------------------------------------------------------------
// PlayerAnalog

mrt::String* PlayerAnalog::get_FormId() { return mrt::StringNew(GameLiterals::kAnalogFormId); }

// Looks the controller up on demand, because input or body may be asked for before Start has run.
// An object without an AnalogSkier ends in a null reference error.
AnalogSkier* PlayerAnalog::Controller()
{
    if (!Exists(analogSkier))
        analogSkier = GetComponent<AnalogSkier>();
    if (!Exists(analogSkier))
        mrt::RaiseNullReference();
    return analogSkier;
}

// Replaces whatever the field held, including a reference set beforehand.
void PlayerAnalog::Start() { analogSkier = GetComponent<AnalogSkier>(); }

MotionBody* PlayerAnalog::get_Body()
{
    // Before the controller has started, its body is the object's body.
    MotionBody* controlled = Controller()->get_Body();
    return Exists(controlled) ? controlled : body;
}

// The cast drops the fraction, so a spin input of 0.7 reads as 0 and only a full 1.0 reads as 1.
int32_t PlayerAnalog::get_Input() { return int32_t(Controller()->get_SpinInput()); }

void PlayerAnalog::set_Input(int32_t value) { Controller()->set_SpinInput(float(value)); }

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(PlayerSkierTimed, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierTimed")
{
    c.Field("formId", &PlayerSkierTimed::formId);
    c.Field("exitForm", &PlayerSkierTimed::exitForm);
    c.Field("duration", &PlayerSkierTimed::duration);
    c.Field("tapCost", &PlayerSkierTimed::tapCost);
    c.Field("tapCooldown", &PlayerSkierTimed::tapCooldown);
    c.Field("exitEffect", &PlayerSkierTimed::exitEffect);
    c.Field("exitKickRight", &PlayerSkierTimed::exitKickRight);
    c.Field("exitKickUp", &PlayerSkierTimed::exitKickUp);
    c.Field("exitTier", &PlayerSkierTimed::exitTier);
    c.Field("timeRenderer", &PlayerSkierTimed::timeRenderer);
    c.Field("tapSounds", &PlayerSkierTimed::tapSounds);
    c.Field("tapEmitter", &PlayerSkierTimed::tapEmitter);
    // kState marks run-time values as private and not serialized; OnEnable sets them again from
    // the settings above.
    c.Field("remaining", &PlayerSkierTimed::remaining, kState);
    c.Field("tapTimer", &PlayerSkierTimed::tapTimer, kState);
    c.Field("tapHeld", &PlayerSkierTimed::tapHeld, kState);
    c.StaticField("TimedEnded", &PlayerSkierTimedStatics::TimedEnded);
    c.Method<&PlayerSkierTimed::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierTimed::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkierTimed::get_IsProtected>("get_IsProtected", kOverride);
    c.Method<&PlayerSkierTimed::set_Input>("set_Input", kOverride);
    c.Method<&PlayerSkierTimed::BoostUp>("BoostUp", kOverride);
    c.Method<&PlayerSkierTimed::Hit>("Hit", kOverride);
    c.Method<&PlayerSkierTimed::CanInteract>("CanInteract", kOverride);
    c.Method<&PlayerSkierTimed::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSkierTimed::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerSkierTimed::End>("End");
}

MRT_CLASS(PlayerSkierCue, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierCue")
{
    c.Field("cueAnimator", &PlayerSkierCue::cueAnimator);
    c.Field("cueDelay", &PlayerSkierCue::cueDelay);
    c.Field("cueTimer", &PlayerSkierCue::cueTimer, kState);
    c.Method<&PlayerSkierCue::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierCue::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkierCue::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSkierCue::FixedUpdate>("FixedUpdate", kCallbackOverride);
}

MRT_CLASS(PlayerAnalog, Player, GameLiterals::kImage, "", "PlayerAnalog")
{
    c.Field("analogSkier", &PlayerAnalog::analogSkier);
    c.Method<&PlayerAnalog::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerAnalog::get_Body>("get_Body", kOverride);
    c.Method<&PlayerAnalog::get_Input>("get_Input", kOverride);
    c.Method<&PlayerAnalog::set_Input>("set_Input", kOverride);
    // Start opens a new virtual slot, while the OnEnable entries above override an existing one.
    c.Method<&PlayerAnalog::Start>("Start", kEngineCallback);
}
} // namespace Game
