/*
 * Decides when the marker may be seen, stands it on the slope and moves its visual in and out.
 * UpdateMarker is the animated path: it places the marker, then passes CanShow to SetShown, which
 * slides the visual and spawns pooled effects. RefreshVisibility is the immediate path through
 * SetVisible. Both paths share IsShown and, when showing, apply the stored indicator and wobble
 * wishes through SetIndicatorState, which runs the wobble as a coroutine started and stopped by
 * name.
 */
#include "game/frontend/menus/SlopeMarker.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/slope/Slope.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

namespace
{
mrt::String* WobbleName() { return mrt::StringNew(L::kMarkerWobbleRoutine); }
// The pooled effect still lives.
bool Lives(PooledRef* effect) { return effect != nullptr && PooledRef::ToBool(effect); }

// Loops without end, so it has to be stopped from outside, by SetShown or SetIndicatorState. The
// wait stands at the head of the loop, which means the continue for a missing visual still waits
// before it looks again.
mrt::Coroutine WobbleBody(SlopeMarker* self)
{
    for (;;)
    {
        co_yield QE::WaitForSeconds::New(QE::Random::Range(1.0f, 2.0f));
        if (!Exists(self->Visual))
            continue;
        QE::Transform* visual = self->Visual->get_transform();
        // A wobble lasts 2 seconds but the next may start after 1 to 2, say 1.4, while the last is
        // still running. Ending that one and returning to the upright pose keeps leftover tilt
        // from building up.
        TweenManager::KillAllTweensWithTarget(visual);
        visual->set_localRotation(QE::Quaternion::get_identity());
        TweenManager::To(visual, 2.0f,
                         TweenConfig::New()->LocalEulerAngles(self->WobbleEuler, true)->SetEaseType(EaseType(31)));
    }
}
} // namespace

void SlopeMarker::Constructor()
{
    MenuButton::Constructor();
    HiddenLocalPosition = Vector3(0.0f, -10.0f, 0.0f);
    SwingEuler = Vector3(0.0f, 90.0f, 0.0f);
    WobbleEuler = Vector3(0.0f, 0.0f, 10.0f);
}

bool SlopeMarker::CanShow()
{
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller))
        return false;
    if (controller->IsMenuScreenShown() || controller->IsHudPanelShown())
        return false;
    PopupManager* popups = PopupManager::get_Instance();
    // A missing popup manager, like a missing goal review below, counts as nothing in the way;
    // only a missing controller forbids showing.
    if (Exists(popups) && (popups->get_IsOpen() || popups->get_IsShowing()))
        return false;
    if (controller->openMenuAfterReset)
        return false;
    if (controller->IsOverlayPanelCShown() || controller->IsOverlayPanelAShown() || controller->IsOverlayPanelBShown() ||
        controller->IsOverlayPanelDShown())
        return false;
    RankScreen* review = controller->goalReview;
    return !(Exists(review) && review->get_ResultsPending());
}

void SlopeMarker::PlaceOnSlope()
{
    // Cleared first, so each early return leaves the marker unplaced and the next UpdateMarker
    // tries again.
    IsPlaced = false;
    Slope* slope = Slope::GetSlope(0);
    if (!Exists(slope))
        return;
    QE::Transform* own = get_transform();
    const Vector3 at = own->get_position();
    float height = 0.0f;
    Vector3 normal(0.0f, 1.0f, 0.0f);
    if (!slope->TryGetSurfaceHeightBelow(at.x, at.y, height, normal))
        return;
    // Only the height changes; x and z stay as the scene has them.
    own->set_position(Vector3(at.x, height, at.z));
    // Forward stays on the world's z axis while up follows the normal, so the marker leans with
    // the slope without turning away.
    own->set_rotation(QE::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal));
    IsPlaced = true;
}

void SlopeMarker::SpawnEffect(QE::GameObject* prefab)
{
    if (!Exists(prefab))
        return;
    QE::Transform* own = get_transform();
    SetSpawnedEffect(ObjectPool::Spawn(prefab, own->get_position(), own->get_rotation()));
}

void SlopeMarker::SetShown(bool show)
{
    // UpdateMarker may ask for the same state again and again; without this return each call would
    // restart the slide and spawn another effect.
    if (show == IsShown)
        return;
    QE::Transform* visual = Exists(Visual) ? Visual->get_transform() : nullptr;
    if (visual != nullptr)
    {
        // Ends an opposite slide or a running wobble before the new slide starts, so that two
        // tweens do not pull on the same transform.
        TweenManager::KillAllTweensWithTarget(visual);
        TweenManager::To(visual, 0.5f,
                         TweenConfig::New()->LocalPosition(show ? Vector3(0.0f, 0.0f, 0.0f) : HiddenLocalPosition, false));
        visual->set_localRotation(QE::Quaternion::get_identity());
    }
    if (show)
    {
        // Must be set before SetIndicatorState, which only stores its arguments while the marker
        // is not shown.
        IsShown = true;
        SpawnEffect(ShowEffectPrefab);
        SetIndicatorState(IndicatorOn, Wobble);
        return;
    }
    HideIndicator();
    IsShown = false;
    SpawnEffect(HideEffectPrefab);
    StopCoroutine(WobbleName());
}

void SlopeMarker::SetVisible(bool value)
{
    // Unlike SetShown this does not return early on an unchanged value, spawns no effect and jumps
    // to the position; only the swing on showing is animated.
    IsShown = value;
    QE::Transform* visual = Exists(Visual) ? Visual->get_transform() : nullptr;
    if (value)
    {
        if (visual != nullptr)
        {
            visual->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
            TweenManager::From(visual, 0.5f, TweenConfig::New()->LocalEulerAngles(SwingEuler, false));
        }
        SetIndicatorState(IndicatorOn, Wobble);
        return;
    }
    if (visual != nullptr)
        visual->set_localPosition(HiddenLocalPosition);
    HideIndicator();
}

void SlopeMarker::SetIndicatorState(bool indicatorOn, bool wobble)
{
    // Stored even while hidden, so an owner may set them at any time; SetShown and SetVisible pass
    // them in again when the marker appears.
    IndicatorOn = indicatorOn;
    Wobble = wobble;
    if (!IsShown)
        return;
    // Stopping first keeps a repeated call from running two wobbles at once.
    StopCoroutine(WobbleName());
    if (Exists(Indicator))
        Indicator->SetActive(indicatorOn);
    // The indicator has priority: (true, true) shows it without a wobble, (false, true) wobbles,
    // and (false, false) leaves the marker still.
    if (!indicatorOn && wobble)
        StartCoroutine(WobbleName());
}

void SlopeMarker::UpdateMarker()
{
    if (!IsPlaced)
        PlaceOnSlope();
    GameController* controller = GameController::get_Instance();
    // Before the title state the marker is placed but its visibility is left alone.
    if (Exists(controller) && controller->get_State() >= GameController::kStateTitle)
        SetShown(CanShow());
}

void SlopeMarker::RefreshVisibility() { SetVisible(CanShow() && !IndicatorOn); }

void SlopeMarker::OnTouchDown(Vector3)
{
    GameController* controller = GameController::get_Instance();
    if (IsShown && Exists(controller) && controller->get_State() <= GameController::kStateTitle)
        Click();
}

QE::GameObject* SlopeMarker::get_SpawnedObject()
{
    return Lives(SpawnedEffect) ? PooledRef::ToGameObject(SpawnedEffect) : nullptr;
}

void SlopeMarker::SetSpawnedEffect(QE::GameObject* instance)
{
    // The pool may have taken the effect back by itself, so it is despawned only if the reference
    // still lives.
    if (Lives(SpawnedEffect))
        ObjectPool::Despawn(PooledRef::ToGameObject(SpawnedEffect));
    SpawnedEffect = PooledRef::New(instance);
}

void SlopeMarker::HideIndicator()
{
    if (Exists(Indicator))
        Indicator->SetActive(false);
}

void SlopeMarker::TearDown()
{
    Cancel();
    if (Exists(Visual))
        TweenManager::KillAllTweensWithTarget(Visual->get_transform());
    if (Lives(SpawnedEffect))
        ObjectPool::Despawn(PooledRef::ToGameObject(SpawnedEffect));
    // Dropping the reference keeps a second TearDown, such as the one from OnDestroy, from
    // despawning the effect again.
    SpawnedEffect = nullptr;
}

mrt::corlib::IEnumerator* SlopeMarker::WobbleRoutine()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(WobbleBody(this).Get());
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(SlopeMarker, MenuButton, GameLiterals::kImage, "", "SlopeMarker")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Visual", &SlopeMarker::Visual);
    c.Field("Indicator", &SlopeMarker::Indicator);
    c.Field("ShowEffectPrefab", &SlopeMarker::ShowEffectPrefab);
    c.Field("HideEffectPrefab", &SlopeMarker::HideEffectPrefab);
    c.Field("HiddenLocalPosition", &SlopeMarker::HiddenLocalPosition);
    c.Field("SwingEuler", &SlopeMarker::SwingEuler);
    c.Field("WobbleEuler", &SlopeMarker::WobbleEuler);
    c.Field("SpawnedEffect", &SlopeMarker::SpawnedEffect, kState);
    c.Field("IsShown", &SlopeMarker::IsShown, kState);
    c.Field("IndicatorOn", &SlopeMarker::IndicatorOn, kState);
    c.Field("Wobble", &SlopeMarker::Wobble, kState);
    c.Field("IsPlaced", &SlopeMarker::IsPlaced, kState);
    c.Method<&SlopeMarker::Constructor>(".ctor", kCtor);
    c.Method<&SlopeMarker::CanShow>("CanShow");
    c.Method<&SlopeMarker::PlaceOnSlope>("PlaceOnSlope");
    c.Method<&SlopeMarker::SetShown>("SetShown");
    c.Method<&SlopeMarker::SetVisible>("SetVisible");
    c.Method<&SlopeMarker::SetIndicatorState>("SetIndicatorState");
    c.Method<&SlopeMarker::UpdateMarker>("UpdateMarker");
    c.Method<&SlopeMarker::RefreshVisibility>("RefreshVisibility");
    c.Method<&SlopeMarker::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&SlopeMarker::get_IsShown>("get_IsShown", kCtor);
    c.Method<&SlopeMarker::get_SpawnedObject>("get_SpawnedObject", kCtor);
    c.Method<&SlopeMarker::SetSpawnedEffect>("SetSpawnedEffect");
    c.Method<&SlopeMarker::HideIndicator>("HideIndicator");
    c.Method<&SlopeMarker::TearDown>("TearDown");
    c.Method<&SlopeMarker::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    // Registered under the same literal that WobbleName hands to StartCoroutine and StopCoroutine;
    // the name must stay the same in both places.
    c.Method<&SlopeMarker::WobbleRoutine>(GameLiterals::kMarkerWobbleRoutine);
}

MRT_CLASS(SlopeMarkerAlt, SlopeMarker, GameLiterals::kImage, "", "SlopeMarkerAlt")
{
    c.Method<&SlopeMarkerAlt::Constructor>(".ctor", kCtor);
}
} // namespace Game
