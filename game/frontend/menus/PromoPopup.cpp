/*
 * Runs the popup around one delayed call: Start binds the buttons and schedules Show, and Close
 * cancels that call or hides the panel. Both buttons go through Close. The name "Show" ties
 * Invoke, CancelInvoke and the registration together, so the three must change as one.
 */
#include "game/frontend/menus/PromoPopup.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "scriptapi/app/Application.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// Adds to the handlers the button already has instead of replacing them.
void AddClick(MenuButton* button, PromoPopup* target, const char* method)
{
    Checked(button);
    button->onClick = PanelCallback::Combine(button->onClick, BoundDelegate<PanelCallback>(target, method, 0));
}
} // namespace

void PromoPopup::Constructor() { url = mrt::StringNew(GameLiterals::kPromoPopupUrl); }

void PromoPopup::Start()
{
    AddClick(firstButton, this, "OnCloseButton");
    if (Exists(secondButton))
        AddClick(secondButton, this, "OnOpenButton");
    // The delay is in seconds: 3 while the game is still before its menus, otherwise 1.
    Invoke(mrt::StringNew("Show"), Checked(GameController::get_Instance())->get_IsBeforeMenus() ? 3.0f : 1.0f);
}

void PromoPopup::Show() { Checked(panel)->Show(); }

void PromoPopup::Close()
{
    // Comes before the shown test, because a pending show means the panel is not up yet; returning
    // first would let it slide in after the close.
    CancelInvoke(mrt::StringNew("Show"));
    if (!Checked(panel)->get_IsShown())
        return;
    // The panel is told to hide before the manager looks for the next popup.
    panel->Hide();
    Checked(PopupManager::get_Instance())->CheckPopups();
}

void PromoPopup::OnOpenButton()
{
    // Closes first, since opening an address can send the game to the background.
    Close();
    QE::Application::OpenURL(url);
}

MRT_CLASS(PromoPopup, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PromoPopup")
{
    c.Field("firstButton", &PromoPopup::firstButton);
    c.Field("secondButton", &PromoPopup::secondButton);
    c.Field("url", &PromoPopup::url);
    c.Field("panel", &PromoPopup::panel);
    c.Method<&PromoPopup::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PromoPopup::Start>("Start", mrt::kMethodPrivate);
    c.Method<&PromoPopup::Show>("Show");
    c.Method<&PromoPopup::Close>("Close");
    c.Method<&PromoPopup::OnCloseButton>("OnCloseButton");
    c.Method<&PromoPopup::OnOpenButton>("OnOpenButton");
    c.Method<&PromoPopup::ShouldShow>("ShouldShow", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace Game
