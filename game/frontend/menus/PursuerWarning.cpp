/*
 * Turns the distance between the player and the pursuer, a FinishZone, into a widget that slides,
 * grows and trembles. Update drives it: it carries out a requested Init, counts the cooldown down,
 * gets a position from TrackedPosition, smooths the distance and then picks a slide, Approach or
 * Pulse. The slides set shown and restart the cooldown, while Pulse and Approach switch inDanger.
 * Init has to come first, because it fills the world points, the material and the starting
 * distance that the rest uses.
 */
#include "game/frontend/menus/PursuerWarning.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/TweenProperty.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Vector3;

PursuerWarningStatics& PursuerWarning::Statics()
{
    return *mrt::StaticFields<PursuerWarningStatics>(mrt::GetClass<PursuerWarning>());
}

void PursuerWarning::Constructor()
{
    slideDuration = 0.5f;
    // The distances must keep the order danger, near, far. The gap between near and far stops the
    // widget from flickering in and out, and Approach divides by near minus danger, so those two
    // must differ.
    farDistance = 100.0f;
    nearDistance = 75.0f;
    dangerDistance = 25.0f;
    nearScale = 1.5f;
    dangerEdgeScale = 3.0f;
    pulseMinScale = 3.5f;
    pulseMaxScale = 4.0f;
    pulseSpeed = 1.0f;
    jitter = 0.1f;
    spinJitter = 5.0f;
    scaleSmoothing = 5.0f;
    distanceSmoothing = 2.0f;
    slideCooldown = 1.0f;
    startCooldown = 5.0f;
}

void PursuerWarning::OnDestroy()
{
    // Only the registered widget clears the slot, so a newer one that has already registered
    // itself is not lost when an older one is destroyed.
    if (Statics().Instance == this)
        set_Instance(nullptr);
}

// The results are stored for the slides and for Pulse; they stay as they are until Init or Place
// computes them again.
void PursuerWarning::ComputeWorldPoints()
{
    GameController* controller = Checked(GameController::get_Instance());
    hiddenWorld = controller->InterfaceWorldPoint(hiddenPoint);
    shownWorld = controller->InterfaceWorldPoint(shownPoint);
}

void PursuerWarning::Place()
{
    ComputeWorldPoints();
    // Jumps straight to the point, without a slide.
    get_transform()->set_position(shown ? shownWorld : hiddenWorld);
}

void PursuerWarning::Init()
{
    ComputeWorldPoints();
    QE::Transform* transform = get_transform();
    transform->set_position(hiddenWorld);
    transform->set_localScale(Vector3(nearScale, nearScale, nearScale));
    // Kept so that Pulse can set the colour each frame without looking up the renderer.
    warningMaterial = Checked(Checked(warningObject)->GetComponent<QE::Renderer>())->get_material();
    warningObject->SetActive(false);
    shown = false;
    inDanger = false;
    // Starts on the near threshold, so a closer pursuer counts as near from the first frame; the
    // start cooldown is what holds back the slide.
    smoothedDistance = nearDistance;
    cooldown = startCooldown;
}

void PursuerWarning::SlideOut()
{
    QE::Transform* transform = get_transform();
    // An earlier slide still under way would compete with the new one for the position.
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, slideDuration, TweenConfig::New()->Position(hiddenWorld, false));
    // The state flips when the slide starts, not when it ends. With the default values the
    // cooldown of 1 second outlasts the 0.5 second slide.
    shown = false;
    cooldown = slideCooldown;
}

void PursuerWarning::SlideIn()
{
    QE::Transform* transform = get_transform();
    // Starts from the hidden point even if an earlier slide out was cut short, so the whole path
    // is covered.
    transform->set_position(hiddenWorld);
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, slideDuration, TweenConfig::New()->Position(shownWorld, false));
    shown = true;
    cooldown = slideCooldown;
}

bool PursuerWarning::TrackedPosition(Vector3& position)
{
    // The fallback when a run is under way but no player exists: the last position stands in, so
    // the distance does not jump.
    position = lastTracked;
    Player* player = Player::get_Current();
    if (Exists(player))
    {
        position = player->get_transform()->get_position();
        return true;
    }
    GameController* controller = Checked(GameController::get_Instance());
    if (controller->get_IsRunOver() || controller->get_IsInMenu())
    {
        // Ignores the cooldown, since the run is over or a menu is open. SlideOut clears shown, so
        // later frames do not start the slide again.
        if (shown)
            SlideOut();
        return false;
    }
    // Before the run starts, the place where the player will begin is used.
    if (!controller->get_IsRunStarted())
        position = controller->get_StartPosition();
    return true;
}

void PursuerWarning::ScaleToward(float scale, float delta)
{
    QE::Transform* transform = get_transform();
    // Covers a share of the remaining gap each frame: with a smoothing of 5 and a frame of 0.02
    // seconds, a tenth of it.
    transform->set_localScale(Vector3::Lerp(transform->get_localScale(), Vector3(scale, scale, scale), scaleSmoothing * delta));
}

void PursuerWarning::Pulse(float delta)
{
    // The first frame in danger restarts the pulse, so each entry begins at its midpoint, m = 0.5,
    // with a target scale of 3.75 by default.
    if (!inDanger)
    {
        pulseTime = 0.0f;
        inDanger = true;
        Checked(warningObject)->SetActive(true);
    }
    else
        pulseTime += delta;
    // Maps the sine from -1..1 to 0..1. This one value drives both size and opacity, so the
    // warning is most opaque when its target scale is largest.
    const float m = QE::Mathf::Sin(pulseTime * pulseSpeed) * 0.5f + 0.5f;
    ScaleToward(QE::Mathf::Lerp(pulseMinScale, pulseMaxScale, m), delta);
    Checked(warningMaterial)->SetColor(MaterialColorPropertyName(MaterialColorName::TintColor), QE::Color(1.0f, 1.0f, 1.0f, m));
    // The offset is taken from the stored shown point and not from the current position, so the
    // trembling cannot drift away.
    get_transform()->set_position(shownWorld + Vector3(QE::Random::Range(-jitter, jitter), QE::Random::Range(-jitter, jitter), 0.0f));
    Checked(trembleTarget)->set_localEulerAngles(Vector3(0.0f, 0.0f, QE::Random::Range(-spinJitter, spinJitter)));
}

void PursuerWarning::Approach(float delta)
{
    if (inDanger)
    {
        inDanger = false;
        Checked(warningObject)->SetActive(false);
    }
    // Runs from 1 at the near distance to 0 at the danger edge. With the defaults, 75 gives a
    // scale of 1.5, 50 gives 2.25 and 25 gives 3, from where Pulse takes over.
    const float t = QE::Mathf::Clamp01((smoothedDistance - dangerDistance) / (nearDistance - dangerDistance));
    ScaleToward(QE::Mathf::Lerp(dangerEdgeScale, nearScale, t), delta);
    // Clears the tilt that Pulse may have left.
    Checked(trembleTarget)->set_localRotation(QE::Quaternion::get_identity());
}

void PursuerWarning::Update()
{
    // Handled before the checks below, so a requested Init also happens in a frame where game time
    // stands still.
    if (reinitRequested)
    {
        Init();
        reinitRequested = false;
    }
    const float delta = QE::Time::get_deltaTime();
    // Pulse draws new random offsets whatever the delta, so without this return the widget would
    // go on trembling while time is stopped.
    if (delta == 0.0f)
        return;
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    if (Exists(spawner) && spawner->get_IsActive())
        return;
    // Counted before the pursuer and the player are looked up, so the cooldown also runs down
    // while either is missing.
    if (cooldown > 0.0f)
        cooldown -= delta;
    FinishZone* pursuer = FinishZone::get_Instance();
    if (!Exists(pursuer))
        return;
    Vector3 position;
    if (!TrackedPosition(position))
        return;
    const float distance = Vector3::Distance(position, pursuer->get_transform()->get_position());
    // Moves by a share of the gap: from 75 towards 25, with a smoothing of 2 and a frame of 0.02
    // seconds, the first step reaches 73. A sudden jump in distance therefore shows up gradually.
    smoothedDistance = QE::Mathf::Lerp(smoothedDistance, distance, distanceSmoothing * delta);
    // Between near and far neither branch acts: at 90, a shown widget stays and a hidden one stays
    // hidden.
    if (smoothedDistance <= nearDistance)
    {
        if (!shown && cooldown <= 0.0f)
            SlideIn();
        if (smoothedDistance <= dangerDistance)
            Pulse(delta);
        else
            Approach(delta);
    }
    else if (smoothedDistance > farDistance && shown && cooldown <= 0.0f)
        SlideOut();
    // Reached only when a position was found, so the early returns leave the last usable one in
    // place.
    lastTracked = position;
}

MRT_CLASS(PursuerWarning, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PursuerWarning")
{
    using W = PursuerWarning;
    c.Field("hiddenPoint", &W::hiddenPoint);
    c.Field("shownPoint", &W::shownPoint);
    c.Field("slideDuration", &W::slideDuration);
    c.Field("farDistance", &W::farDistance);
    c.Field("nearDistance", &W::nearDistance);
    c.Field("dangerDistance", &W::dangerDistance);
    c.Field("nearScale", &W::nearScale);
    c.Field("dangerEdgeScale", &W::dangerEdgeScale);
    c.Field("pulseMinScale", &W::pulseMinScale);
    c.Field("pulseMaxScale", &W::pulseMaxScale);
    c.Field("pulseSpeed", &W::pulseSpeed);
    c.Field("warningObject", &W::warningObject, mrt::kFieldPublic, kNeeded);
    c.Field("trembleTarget", &W::trembleTarget, mrt::kFieldPublic, kNeeded);
    c.Field("jitter", &W::jitter);
    c.Field("spinJitter", &W::spinJitter);
    c.Field("scaleSmoothing", &W::scaleSmoothing);
    c.Field("distanceSmoothing", &W::distanceSmoothing);
    c.Field("slideCooldown", &W::slideCooldown);
    c.Field("startCooldown", &W::startCooldown);
    // Marks state that is built up while running and not saved with the settings above.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("lastTracked", &W::lastTracked, kRunTime);
    c.Field("smoothedDistance", &W::smoothedDistance, kRunTime);
    c.Field("reinitRequested", &W::reinitRequested, kRunTime);
    c.Field("shown", &W::shown, kRunTime);
    c.Field("inDanger", &W::inDanger, kRunTime);
    c.Field("pulseTime", &W::pulseTime, kRunTime);
    c.Field("warningMaterial", &W::warningMaterial, kRunTime);
    c.Field("cooldown", &W::cooldown, kRunTime);
    c.Field("hiddenWorld", &W::hiddenWorld, kRunTime);
    c.Field("shownWorld", &W::shownWorld, kRunTime);
    c.StaticField("Instance", &PursuerWarningStatics::Instance, mrt::kFieldPrivate);
    c.Method<&W::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&W::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&W::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&W::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&W::Update>("Update", mrt::kMethodPrivate);
    c.Method<&W::Place>("Place");
    c.Method<&W::Init>("Init");
    c.Method<&W::RequestInit>("RequestInit");
    c.Method<&W::SlideOut>("SlideOut");
    c.Method<&W::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
    c.Method<&W::set_Instance>("set_Instance", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodSpecialName);
}
} // namespace Game
