/*
 * Moves a panel between its hidden and shown viewport points and keeps its object's active state
 * in step. Show and Hide go through SlideTo, which replaces any running slide, and Hide also
 * schedules Deactivate by name for when the slide ends. IsShown flips as a move begins, so a
 * repeated Show or Hide returns early while the opposite call can still turn a running slide
 * round. When other code switches the object on, ResetShownState schedules ApplyStartMode for as
 * long as DeferredActionArmed is set; the show and hide methods disarm it first, and switching the
 * object off arms it again.
 */
#include "game/frontend/menus/MenuPanel.h"
#include "game/GameLiterals.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/SoundAsset.h"

namespace Game
{
namespace QE = QuarnEngine;

void MenuPanel::Constructor()
{
    ShowDuration = 1.0f;
    HideDuration = 1.0f;
    StartMode = kStartShown;
    // Armed from the start, because the first switch-on comes before any OnDisable could arm it.
    DeferredActionArmed = true;
}

QE::Vector3 MenuPanel::WorldPoint(QE::Vector3 viewportPoint)
{
    GameController* controller = GameController::get_Instance();
    // The main camera stands in only when there is no controller; a controller without an
    // interface camera ends in the null reference below.
    QE::Camera* camera = controller != nullptr ? controller->interfaceCamera : QE::Camera::get_main();
    if (camera == nullptr)
        mrt::RaiseNullReference();
    return camera->ViewportToWorldPoint(viewportPoint);
}

void MenuPanel::CancelDeferredAction()
{
    // Clearing the flag stops the next OnEnable from scheduling the action, and CancelInvoke drops
    // a call that is already waiting.
    DeferredActionArmed = false;
    CancelInvoke(mrt::StringNew(GameLiterals::kPanelDeferredAction));
}

void MenuPanel::CancelDeactivate() { CancelInvoke(mrt::StringNew(GameLiterals::kPanelDeactivate)); }

void MenuPanel::SlideTo(QE::Vector3 viewportPoint, float duration)
{
    QE::Transform* transform = get_transform();
    // Two tweens on one transform would both write its position, so the old slide ends before the
    // new one starts. The target is converted to world space once, here; a camera that moves later
    // does not shift it.
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, duration, TweenConfig::New()->Position(WorldPoint(viewportPoint), false));
}

void MenuPanel::Show()
{
    if (IsShown)
        return;
    // Must precede SetActive(true): that runs OnEnable, which would schedule the start mode over
    // this show if the flag were still set.
    CancelDeferredAction();
    PlayInterfaceSound(ShowSound);
    QE::GameObject* object = get_gameObject();
    if (!object->get_activeInHierarchy())
    {
        object->SetActive(true);
        // A panel that was switched off slides in from its hidden edge.
        if (StartMode != kStartShown)
            get_transform()->set_position(WorldPoint(HiddenPoint));
    }
    SlideTo(ShownPoint, ShowDuration);
    // Needed when a show interrupts a hide: with HideDuration 1.0 and a Show after 0.4 seconds,
    // the switch-off due 0.6 seconds later would take the panel away again.
    CancelDeactivate();
    // Set last, since OnEnable clears it when SetActive above switches the object on.
    IsShown = true;
}

void MenuPanel::ShowImmediate()
{
    if (IsShown)
        return;
    CancelDeferredAction();
    QE::GameObject* object = get_gameObject();
    if (!object->get_activeInHierarchy())
        object->SetActive(true);
    TweenManager::KillAllTweensWithTarget(get_transform());
    get_transform()->set_position(WorldPoint(ShownPoint));
    // A hide still sliding out must not switch off a panel that is shown now.
    CancelDeactivate();
    IsShown = true;
}

void MenuPanel::Hide()
{
    if (!IsShown)
        return;
    CancelDeferredAction();
    PlayInterfaceSound(HideSound);
    SlideTo(HiddenPoint, HideDuration);
    // The delay equals the slide's duration, so the object stays on until the panel has reached
    // its hidden point.
    Invoke(mrt::StringNew(GameLiterals::kPanelDeactivate), HideDuration);
    IsShown = false;
}

void MenuPanel::HideImmediate()
{
    // There is no IsShown test here, so the call also cuts short a hide that is still sliding.
    CancelDeferredAction();
    TweenManager::KillAllTweensWithTarget(get_transform());
    get_transform()->set_position(WorldPoint(HiddenPoint));
    Deactivate();
    IsShown = false;
}

void MenuPanel::MoveTo(float x, float y, float z)
{
    if (!IsShown)
        return;
    SlideTo(QE::Vector3(x, y, z), ShowDuration);
}

void MenuPanel::Reanchor()
{
    if (IsShown)
        get_transform()->set_position(WorldPoint(ShownPoint));
}

void MenuPanel::Deactivate()
{
    // Destruction takes precedence over KeepActive when both are set.
    if (DestroyOnHide)
    {
        QE::Object::Destroy(get_gameObject());
        return;
    }
    if (KeepActive)
        return;
    TweenManager::KillAllTweensWithTarget(get_transform());
    get_gameObject()->SetActive(false);
}

void MenuPanel::Start()
{
    // The start mode runs now: the deferred call scheduled when the panel
    // was first switched on would repeat it.
    CancelInvoke(mrt::StringNew(GameLiterals::kPanelDeferredAction));
    ApplyStartMode();
}

void MenuPanel::ApplyStartMode()
{
    // Without a controller the direct placements below are skipped, but SlideTo still runs and
    // converts its point through the main camera.
    const bool haveController = GameController::get_Instance() != nullptr;
    switch (StartMode)
    {
    case kStartHidden:
        if (haveController)
            get_transform()->set_position(WorldPoint(HiddenPoint));
        if (!KeepActive)
            get_gameObject()->SetActive(false);
        IsShown = false;
        break;
    case kStartShown:
        // A slide still running would carry the panel away from the point set next.
        TweenManager::KillAllTweensWithTarget(get_transform());
        if (haveController)
            get_transform()->set_position(WorldPoint(ShownPoint));
        IsShown = true;
        break;
    case kStartSlideIn:
        if (haveController)
            get_transform()->set_position(WorldPoint(HiddenPoint));
        SlideTo(ShownPoint, ShowDuration);
        IsShown = true;
        break;
    // An unknown mode leaves position, active state and IsShown untouched.
    default:
        break;
    }
}

void MenuPanel::ResetShownState()
{
    CancelDeactivate();
    IsShown = false;
    if (DeferredActionArmed)
        Invoke(mrt::StringNew(GameLiterals::kPanelDeferredAction), 0.0f);
}

MRT_CLASS(MenuPanel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "MenuPanel")
{
    c.Field("ShownPoint", &MenuPanel::ShownPoint);
    c.Field("HiddenPoint", &MenuPanel::HiddenPoint);
    c.Field("ShowDuration", &MenuPanel::ShowDuration);
    c.Field("HideDuration", &MenuPanel::HideDuration);
    c.Field("ShowSound", &MenuPanel::ShowSound);
    c.Field("HideSound", &MenuPanel::HideSound);
    c.Field("StartMode", &MenuPanel::StartMode);
    c.Field("DestroyOnHide", &MenuPanel::DestroyOnHide);
    c.Field("KeepActive", &MenuPanel::KeepActive);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("IsShown", &MenuPanel::IsShown, kRunTime);
    c.Field("DeferredActionArmed", &MenuPanel::DeferredActionArmed, kRunTime);
    c.Method<&MenuPanel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MenuPanel::get_IsShown>("get_IsShown");
    c.Method<&MenuPanel::Show>("Show");
    c.Method<&MenuPanel::ShowImmediate>("ShowImmediate");
    c.Method<&MenuPanel::Hide>("Hide");
    c.Method<&MenuPanel::HideImmediate>("HideImmediate");
    c.Method<&MenuPanel::MoveTo>("MoveTo");
    c.Method<&MenuPanel::Reanchor>("Reanchor");
    // Invoke and CancelInvoke find this method and Deactivate by these registered names, so both
    // sides take them from the same literals.
    c.Method<&MenuPanel::ApplyStartMode>(GameLiterals::kPanelDeferredAction);
    c.Method<&MenuPanel::Deactivate>(GameLiterals::kPanelDeactivate);
    c.Method<&MenuPanel::Start>("Start", mrt::kMethodPrivate);
    c.Method<&MenuPanel::ResetShownState>("ResetShownState");
    c.Method<&MenuPanel::ArmDeferredAction>("ArmDeferredAction");
    c.Method<&MenuPanel::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&MenuPanel::OnDisable>("OnDisable", mrt::kMethodPrivate);
}
} // namespace Game
