/*
 * Offers a stock item as a button during a run. Refresh runs on enable and on every update, asks
 * Offered and then shows or hides the panel, so a change in the stock or the goals panel is picked
 * up without a notification. Use sets usedThisRun, a run start clears it and Offered reads it,
 * which keeps the button to one use a run.
 */
#include "game/frontend/menus/ItemButton.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/GameResourceManager.h"
#include "game/services/StockItem.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
QE::Renderer* RendererOf(QE::GameObject* object) { return Checked(Checked(object)->GetComponent<QE::Renderer>()); }
} // namespace

void ItemButton::Use()
{
    // A tap on the unusable face spends nothing, so it does not take the
    // run's one use either: the button stays for when the item can be used.
    if (usedThisRun || !Checked(item)->CanUse())
        return;
    item->Use();
    usedThisRun = true;
}

void ItemButton::OnGameStateChanged(int32_t state)
{
    if (state == GameController::kStateRunStart)
        usedThisRun = false;
}

void ItemButton::HookButton()
{
    MenuButton* target = Checked(button);
    // Added to the callbacks the button already has, not put in their place.
    target->onClick = PanelCallback::Combine(target->onClick, BoundDelegate<PanelCallback>(this, "Use", 0));
}

void ItemButton::HookGameState()
{
    GameController* controller = Checked(GameController::get_Instance());
    // The delegate is kept in a field so that OnDestroy can take off the same one that was added.
    // The 1 matches the handler's single parameter.
    stateHandler = BoundDelegate<GameStateChangedHandler>(this, "OnGameStateChanged", 1);
    controller->add_StateChanged(stateHandler);
}

void ItemButton::OnDestroy()
{
    GameController* controller = GameController::get_Instance();
    // The controller may already be gone at this point, and the handler is null if Start never
    // ran.
    if (Exists(controller) && stateHandler != nullptr)
        controller->remove_StateChanged(stateHandler);
}

bool ItemButton::Offered()
{
    if (usedThisRun)
        return false;
    GameController* controller = GameController::get_Instance();
    // The item is looked at only once a controller exists and the game is playing.
    if (!Exists(controller) || !controller->get_IsPlaying() || Checked(item)->get_Count() < 1)
        return false;
    GoalsPanel* goals = GoalsPanel::get_Instance();
    // A scene without a goals panel counts as one where it is not shown.
    return !Exists(goals) || !goals->get_IsShown();
}

void ItemButton::ShowIcons()
{
    MenuPanel* shownPanel = Checked(panel);
    // The choice of icon comes before the shown test, so it follows CanUse on each refresh while
    // the panel stays up.
    const bool usable = item->CanUse();
    Checked(usableIcon)->SetActive(usable);
    Checked(unusableIcon)->SetActive(!usable);
    if (shownPanel->get_IsShown())
        return;
    // Reached only on the change from hidden to shown, so the texture is loaded once for each
    // showing and not on every update.
    shownPanel->Show();
    QE::Texture* icon = GameResourceManager::Load<QE::Texture>(iconName);
    RendererOf(usableIcon)->get_material()->set_mainTexture(icon);
    RendererOf(unusableIcon)->get_material()->set_mainTexture(icon);
}

void ItemButton::HideIcons()
{
    MenuPanel* shownPanel = Checked(panel);
    if (!shownPanel->get_IsShown())
        return;
    shownPanel->HideImmediate();
    // One load served both icons, so there is one release, made through the usable icon's
    // renderer.
    GameResourceManager::ReleaseMaterialTexture(RendererOf(usableIcon));
}

void ItemButton::Refresh()
{
    if (Offered())
        ShowIcons();
    else
        HideIcons();
}

MRT_CLASS(ItemButton, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ItemButton")
{
    c.Field("item", &ItemButton::item, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &ItemButton::panel, mrt::kFieldPublic, kNeeded);
    c.Field("usableIcon", &ItemButton::usableIcon, mrt::kFieldPublic, kNeeded);
    c.Field("unusableIcon", &ItemButton::unusableIcon, mrt::kFieldPublic, kNeeded);
    c.Field("button", &ItemButton::button, mrt::kFieldPublic, kNeeded);
    c.Field("iconName", &ItemButton::iconName);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("usedThisRun", &ItemButton::usedThisRun, kRunTime);
    c.Field("stateHandler", &ItemButton::stateHandler, kRunTime);
    c.Method<&ItemButton::Use>("Use");
    c.Method<&ItemButton::OnGameStateChanged>("OnGameStateChanged");
    c.Method<&ItemButton::HookButton>("HookButton");
    c.Method<&ItemButton::HookGameState>("HookGameState");
    c.Method<&ItemButton::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ItemButton::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&ItemButton::Refresh>("Refresh");
    c.Method<&ItemButton::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ItemButton::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
