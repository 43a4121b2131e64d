/*
 * Runs the belly-slide from launch to standing up. FixedUpdate gives the launch push at the first
 * ground contact, ends the fast slide phase, and drains the stamina or watches the speed. Taps
 * drain the stamina too. When either path is done, BeginStandUp plays the animation and starts a
 * delay, after which StandUp swaps in the next form; a boost calls StandUp at once. The timers are
 * set afresh on each enable.
 */
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/forms/FormSupport.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
using namespace FormSupport;
using QuarnEngine::Time;
using QuarnEngine::Vector3;

PlayerSkierBellyslideStatics& PlayerSkierBellyslide::Statics()
{
    return *mrt::StaticFields<PlayerSkierBellyslideStatics>(mrt::GetClass<PlayerSkierBellyslide>());
}

void PlayerSkierBellyslide::Constructor()
{
    PlayerSkier::Constructor();
    launchSpeed = 20.0f;
    launchWindow = 0.25f;
    slideTime = 1.0f;
    slideMinSpeed = 10.0f;
    // A stamina of 0 or less never drains by time, and a negative autoStandSpeed turns the speed
    // test off. With both at -1 the slide lasts until a boost or the first counted tap, which
    // takes the stamina to -1.1.
    stamina = -1.0f;
    autoStandSpeed = -1.0f;
    standKickRight = 20.0f;
    standKickUp = 10.0f;
    tapCost = 0.1f;
    tapCooldown = 0.2f;
    standUpDelay = 1.0f;
}

mrt::String* PlayerSkierBellyslide::get_FormId() { return mrt::StringNew(GameLiterals::kBellyslideFormId); }

void PlayerSkierBellyslide::OnEnable()
{
    PlayerSkier::OnEnable();
    launched = false;
    launchTimer = launchWindow;
    slideTimer = slideTime;
    staminaLeft = stamina;
    tapTimer = 0.0f;
    tapHeld = false;
    standUpTimer = 0.0f;
}

void PlayerSkierBellyslide::set_Input(int32_t value)
{
    PlayerSkier::set_Input(value);
    // While the stand-up delay runs, taps are not looked at and tapHeld keeps its value. Otherwise
    // TapRise comes before the cooldown test, so a press made too early is used up.
    if (standUpTimer > 0.0f || !TapRise(value, tapHeld) || tapTimer > 0.0f)
        return;
    staminaLeft -= tapCost;
    tapTimer = tapCooldown;
    if (staminaLeft <= 0.0f)
    {
        BeginStandUp();
        return;
    }
    // The tap animation plays only once the fast slide phase is over.
    if (slideTimer <= 0.0f && Exists(animator))
    {
        animator->Play(mrt::StringNew(GameLiterals::kAnimTap), true);
        animator->PlayNext(mrt::StringNew(GameLiterals::kAnimSlide));
    }
}

bool PlayerSkierBellyslide::BoostUp(int32_t tier)
{
    // Player's boost runs before StandUp, which reads the boost tier to hand it to the next form.
    Player::BoostUp(tier);
    StandUp();
    return true;
}

bool PlayerSkierBellyslide::CanInteract(PlayerInteractionTrigger* trigger, bool)
{
    // The trigger must carry a Transformation; the force argument is ignored.
    if (trigger == nullptr || trigger->Transformation == nullptr)
        mrt::RaiseNullReference();
    return trigger->Transformation->IgnoresProtection;
}

void PlayerSkierBellyslide::BeginStandUp()
{
    if (Exists(animator))
        animator->Play(mrt::StringNew(GameLiterals::kAnimStandUp));
    standUpTimer = standUpDelay;
    // Without a delay there is no animation to wait for.
    if (standUpTimer <= 0.0f)
        StandUp();
}

void PlayerSkierBellyslide::FixedUpdate()
{
    PlayerSkier::FixedUpdate();
    if (removed)
        return;
    const float dt = Time::get_deltaTime();
    MotionBody* motion = skier->get_Body();
    // The launch window shrinks only in the air. If no ground is met within launchWindow, there is
    // no push until the next enable.
    if (!launched && launchTimer > 0.0f)
    {
        if (motion->get_IsGrounded())
        {
            const Vector3 n = motion->get_GroundContact().Normal;
            // Turning the normal a quarter clockwise gives the slope's direction towards positive
            // x. Flat ground, normal (0, 1), adds (20, 0); a 30 degree descent, normal (0.5,
            // 0.866), adds about (17.3, -10).
            motion->velocity = motion->velocity + Vector3(n.y, -n.x, 0.0f) * launchSpeed;
            launched = true;
        }
        else
            launchTimer -= dt;
    }
    if (tapTimer > 0.0f)
        tapTimer -= dt;
    if (standUpTimer > 0.0f)
    {
        standUpTimer -= dt;
        if (standUpTimer <= 0.0f)
            StandUp();
        // Slide phase, stamina and speed test all rest during the delay, so the stand-up cannot be
        // started twice.
        return;
    }
    // In the air the slide phase and stamina stand still, and the speed test is not made.
    if (!motion->get_IsGrounded())
        return;
    const float speed = motion->velocity.get_magnitude();
    if (slideTimer > 0.0f)
    {
        slideTimer -= dt;
        // The phase lasts while there is time left and the speed is at least slideMinSpeed.
        // Falling below it once ends the phase for good, until the next enable.
        if (slideTimer > 0.0f && speed >= slideMinSpeed)
            slideTimer = std::max(slideTimer, QuarnEngine::Mathf::get_Epsilon());
        else
        {
            slideTimer = 0.0f;
            if (Exists(animator))
                animator->PlayNext(mrt::StringNew(GameLiterals::kAnimSlide));
        }
    }
    // While stamina is left, the speed is not tested. The step that uses it up goes straight on to
    // BeginStandUp. Without stamina, an autoStandSpeed of 5 lets a speed of 4 stand up and a speed
    // of 6 slide on.
    if (staminaLeft > 0.0f)
    {
        staminaLeft -= dt;
        if (staminaLeft > 0.0f)
            return;
    }
    else if (!(autoStandSpeed >= 0.0f && speed <= autoStandSpeed))
        return;
    BeginStandUp();
}

Player* PlayerSkierBellyslide::StandUp()
{
    if (!CanSwitch(this) || !Exists(standUpForm))
        return nullptr;
    // Focus, pose, velocity and tier are read before Despawn; the focus is needed at the end to
    // move the camera.
    const Vector3 focus = CallGetFocusPosition(this);
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 kick = Kick(transform, standKickRight, standKickUp);
    const QuarnEngine::Quaternion rotation = AlongKick(kick);
    const Vector3 position = transform->get_position() + Vector3(0.0f, 1.0f, 0.0f);
    const Vector3 velocity = kick + skier->get_Body()->velocity;
    const int32_t tier = CallGetBoostTier(this);
    ObjectPool::Despawn(get_gameObject());
    Player* next = PlayerRegistry::ReplaceWith(this, standUpForm, position, rotation);
    // The old form is already despawned here, so a failed replacement returns null without raising
    // the event.
    if (next == nullptr)
        return nullptr;
    CallGetBody(next)->velocity = velocity;
    CallSetInput(next, 1);
    if (tier > 0)
        CallBoostUp(next, tier);
    Raise(Statics().StoodUp, next, this, next);
    // Moves the camera by the change in focus between the two forms, so the swap itself causes no
    // jump. A focus going from (5, 2) to (5, 3) shifts it by (0, 1).
    if (CameraFollow* follower = CameraFollow::get_Instance(); Exists(follower))
        follower->Shift(CallGetFocusPosition(next) - focus);
    return next;
}

MRT_CLASS(PlayerSkierBellyslide, PlayerSkier, GameLiterals::kImage, "", "PlayerSkierBellyslide")
{
    c.Field("standUpForm", &PlayerSkierBellyslide::standUpForm);
    c.Field("launchSpeed", &PlayerSkierBellyslide::launchSpeed);
    c.Field("launchWindow", &PlayerSkierBellyslide::launchWindow);
    c.Field("slideTime", &PlayerSkierBellyslide::slideTime);
    c.Field("slideMinSpeed", &PlayerSkierBellyslide::slideMinSpeed);
    c.Field("stamina", &PlayerSkierBellyslide::stamina);
    c.Field("autoStandSpeed", &PlayerSkierBellyslide::autoStandSpeed);
    c.Field("standKickRight", &PlayerSkierBellyslide::standKickRight);
    c.Field("standKickUp", &PlayerSkierBellyslide::standKickUp);
    c.Field("tapCost", &PlayerSkierBellyslide::tapCost);
    c.Field("tapCooldown", &PlayerSkierBellyslide::tapCooldown);
    c.Field("standUpDelay", &PlayerSkierBellyslide::standUpDelay);
    // These run-time values are kept out of serialization, unlike the settings above.
    c.Field("launched", &PlayerSkierBellyslide::launched, kState);
    c.Field("launchTimer", &PlayerSkierBellyslide::launchTimer, kState);
    c.Field("slideTimer", &PlayerSkierBellyslide::slideTimer, kState);
    c.Field("staminaLeft", &PlayerSkierBellyslide::staminaLeft, kState);
    c.Field("tapTimer", &PlayerSkierBellyslide::tapTimer, kState);
    c.Field("tapHeld", &PlayerSkierBellyslide::tapHeld, kState);
    c.Field("standUpTimer", &PlayerSkierBellyslide::standUpTimer, kState);
    c.StaticField("StoodUp", &PlayerSkierBellyslideStatics::StoodUp);
    c.Method<&PlayerSkierBellyslide::Constructor>(".ctor", kCtor);
    c.Method<&PlayerSkierBellyslide::get_FormId>("get_FormId", kOverride);
    c.Method<&PlayerSkierBellyslide::get_IsProtected>("get_IsProtected", kOverride);
    c.Method<&PlayerSkierBellyslide::set_Input>("set_Input", kOverride);
    c.Method<&PlayerSkierBellyslide::BoostUp>("BoostUp", kOverride);
    c.Method<&PlayerSkierBellyslide::Hit>("Hit", kOverride);
    c.Method<&PlayerSkierBellyslide::CanInteract>("CanInteract", kOverride);
    c.Method<&PlayerSkierBellyslide::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&PlayerSkierBellyslide::FixedUpdate>("FixedUpdate", kCallbackOverride);
    c.Method<&PlayerSkierBellyslide::get_IsSliding>("get_IsSliding");
    c.Method<&PlayerSkierBellyslide::BeginStandUp>("BeginStandUp");
    c.Method<&PlayerSkierBellyslide::StandUp>("StandUp");
}
} // namespace Game
