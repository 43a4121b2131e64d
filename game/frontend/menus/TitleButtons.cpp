/*
 * Implements four menu buttons that extend MenuButton's touch handling with an action of their
 * own: opening a menu, signing in to show a leaderboard, starting a run, and paging through
 * popups. Most act at once through a manager singleton. The leaderboard button works in two steps
 * instead, with the touch sending a request and the service's answer opening the board. Buttons
 * that animate first stop their running tweens and return to a resting pose, so quick repeated
 * taps don't add up.
 */
#include "game/frontend/menus/TitleButtons.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/SelectionScreen.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/ItemManager.h"
#include "game/services/SocialService.h"

namespace Game
{
namespace QE = QuarnEngine;

void ItemBadgeButton::Constructor()
{
    MenuButton::Constructor();
    NormalIconPosition = QE::Vector3(-1.5f, -1.5f, 0.0f);
    AltIconPosition = QE::Vector3(-2.0f, -2.0f, 0.0f);
}

void ItemBadgeButton::OnTouchDown(QE::Vector3)
{
    // The button is released and the menu marked open before Click, so whatever Click triggers
    // already sees the open menu.
    Release();
    Checked(GameController::get_Instance())->SetMenuOpen(true);
    Click();
}

void ItemBadgeButton::OnEnable()
{
    // The base runs first, so the icon position set below is the one that remains.
    MenuButton::OnEnable();
    ItemManager* items = Checked(ItemManager::get_Instance());
    // Badge visibility and icon position answer separate questions, owned and pending unlocks, so
    // either can change without the other. Both are read only on enable; a change while the button
    // is showing appears the next time it is enabled.
    Checked(Badge)->SetActive(items->HasOwnedUnlock());
    UseAltIconPosition = items->HasPendingUnlock();
    GetEffectTarget()->set_localPosition(UseAltIconPosition ? AltIconPosition : NormalIconPosition);
}

namespace
{
void Settle(QE::Transform* transform)
{
    // Tweens are stopped before the reset, as a live one would overwrite the rotation again on its
    // next update.
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_localRotation(QE::Quaternion::get_identity());
}
} // namespace

void LeaderboardButton::OnTouchDown(QE::Vector3)
{
    Click();
    SocialService* social = Checked(SocialService::get_Instance());
    // While an answer is awaited the handler is there already: one answer
    // opens one leaderboard.
    if (pendingHandler == nullptr)
    {
        // The delegate is kept in a field so that the very same object can be removed once the
        // answer arrives.
        pendingHandler = BoundDelegate<SocialResultHandler>(this, "OnSignInResult", 1);
        social->add_AuthenticationFinished(pendingHandler);
    }
    // The request goes out on every tap, and the leaderboard opens only from the answer, never
    // directly from the touch.
    social->Authenticate(true);
}

void LeaderboardButton::OnSignInResult(bool success)
{
    Settle(get_transform());
    SocialService* social = Checked(SocialService::get_Instance());
    if (success)
    {
        SelectionScreen* screen = SelectionScreen::get_Instance();
        // The board of the selected entry wins; with no selection screen or no selected entry, the
        // controller's general high score board is shown.
        SelectionEntry* entry = Exists(screen) ? screen->get_SelectedEntry() : nullptr;
        social->ShowLeaderboard(entry != nullptr ? entry->LeaderboardId
                                                 : Checked(GameController::get_Instance())->highScoreKey);
    }
    else
    {
        TweenManager::To(get_transform(), 0.3f, TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 25.0f), 4, 1, true));
        PlayInterfaceSound(ErrorSound);
    }
    if (pendingHandler != nullptr)
        social->remove_AuthenticationFinished(pendingHandler);
    // Clearing the field lets the next tap subscribe again. Without it, later answers would go
    // unheard.
    pendingHandler = nullptr;
}

void LeaderboardButton::OnEnable()
{
    MenuButton::OnEnable();
    // A button disabled in mid-shake would otherwise come back tilted.
    Settle(get_transform());
}

void PanelPlayButton::OnTouchDown(QE::Vector3)
{
    Click();
    Release();
    Checked(GameController::get_Instance())->StartRun();
    Checked(RunPanel)->StartMode = MenuPanel::kStartShown;
}

void StepButton::Constructor()
{
    MenuButton::Constructor();
    Step = true;
}

void StepButton::OnTouchDown(QE::Vector3)
{
    Click();
    QE::Transform* transform = get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    // Back to the resting scale before the punch starts, so a tap during a running punch doesn't
    // take a half-scaled size as its starting point.
    transform->set_localScale(RestingScale);
    TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(0.5f, true)->SetEaseType(EaseType::Punch));
    PopupManager* popups = Checked(PopupManager::get_Instance());
    // With Step true, page 2 becomes 3; with false, it becomes 1. ShowPage comes after the change
    // because it takes no argument and relies on Page.
    popups->Page += Step ? 1 : -1;
    popups->ShowPage();
}

namespace
{
// No new-slot flag here, so these methods replace MenuButton's entry and touches dispatched
// through the base type reach them.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(ItemBadgeButton, MenuButton, GameLiterals::kImage, "", "ItemBadgeButton")
{
    c.Field("NormalIconPosition", &ItemBadgeButton::NormalIconPosition);
    c.Field("AltIconPosition", &ItemBadgeButton::AltIconPosition);
    c.Field("Badge", &ItemBadgeButton::Badge, mrt::kFieldPublic, kNeeded);
    // Worked out afresh in OnEnable, so there is nothing to store.
    c.Field("UseAltIconPosition", &ItemBadgeButton::UseAltIconPosition, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&ItemBadgeButton::Constructor>(".ctor", kCtor);
    c.Method<&ItemBadgeButton::get_UseAltIconPosition>("get_UseAltIconPosition", kCtor);
    c.Method<&ItemBadgeButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&ItemBadgeButton::OnEnable>("OnEnable", mrt::kMethodFamily);
}

MRT_CLASS(LeaderboardButton, MenuButton, GameLiterals::kImage, "", "LeaderboardButton")
{
    c.Field("ErrorSound", &LeaderboardButton::ErrorSound);
    c.Field("pendingHandler", &LeaderboardButton::pendingHandler, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&LeaderboardButton::Constructor>(".ctor", kCtor);
    c.Method<&LeaderboardButton::OnTouchDown>("OnTouchDown", kOverride);
    // Bound by this name with one parameter in OnTouchDown; the two must change together.
    c.Method<&LeaderboardButton::OnSignInResult>("OnSignInResult");
    c.Method<&LeaderboardButton::OnEnable>("OnEnable", mrt::kMethodFamily);
}

MRT_CLASS(PanelPlayButton, MenuButton, GameLiterals::kImage, "", "PanelPlayButton")
{
    c.Field("RunPanel", &PanelPlayButton::RunPanel);
    c.Method<&PanelPlayButton::Constructor>(".ctor", kCtor);
    c.Method<&PanelPlayButton::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(StepButton, MenuButton, GameLiterals::kImage, "", "StepButton")
{
    c.Field("Step", &StepButton::Step);
    c.Field("RestingScale", &StepButton::RestingScale, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&StepButton::Constructor>(".ctor", kCtor);
    c.Method<&StepButton::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&StepButton::OnTouchDown>("OnTouchDown", kOverride);
}
} // namespace Game
