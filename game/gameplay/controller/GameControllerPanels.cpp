// The game controller's panels and screens: panel arrays shown and hidden,
// the title object's panel, and the title menus' screens (the goal review,
// the HUD and the overlays).
#include "game/gameplay/controller/GameController.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/gameplay/controller/GameControllerInternal.h"

namespace Game
{
using namespace GameControllerInternal;

// ---------------------------------------------------------------------------
// Panels and screens

namespace
{
// Calls step on each panel of the array.
void EachPanel(MenuPanelArray* panels, void (MenuPanel::*step)())
{
    // Panels are stepped in array order and the length is read again on each pass; an empty array
    // calls nothing.
    for (int64_t i = 0; i < int64_t(Checked(panels)->Length()); ++i)
        (Checked(panels->Items()[i])->*step)();
}
} // namespace

void GameController::ShowPanels(MenuPanelArray* panels) { EachPanel(panels, &MenuPanel::Show); }
void GameController::HidePanels(MenuPanelArray* panels) { EachPanel(panels, &MenuPanel::Hide); }
void GameController::ShowPanelsImmediate(MenuPanelArray* panels) { EachPanel(panels, &MenuPanel::ShowImmediate); }
void GameController::HidePanelsImmediate(MenuPanelArray* panels) { EachPanel(panels, &MenuPanel::HideImmediate); }

// The panel and the shared panels swap places. On hiding, the shared panels come back only in
// states 0 to 2, so closing the HUD in the menu (3) or on leaving (11) does not bring them up.
void GameController::SetPanelVisible(MenuPanel* panel, bool visible)
{
    if (visible)
    {
        Checked(panel)->Show();
        HidePanels(sharedPanels);
        return;
    }
    Checked(panel)->Hide();
    if (State < kStateMenu)
        ShowPanels(sharedPanels);
}

void GameController::HideTitleObjectPanel(bool immediate)
{
    MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
    // The flag is set before the panel starts to go and stays set until RestoreTitle clears it,
    // just before it shows the panel again.
    panel->KeepActive = true;
    if (immediate)
        panel->HideImmediate();
    else
        panel->Hide();
}

void GameController::HideBonusPanels()
{
    // Both objects may be absent, and a bonus display that carries no MenuPanel is passed over.
    if (Exists(bonusDisplay))
        if (MenuPanel* panel = bonusDisplay->GetComponent<MenuPanel>())
            panel->Hide();
    if (Exists(bonusPanel))
        bonusPanel->Hide();
}

NewsScreen* GameController::get_NewsScreen()
{
    // Null both without overlay C and when the overlay carries no NewsScreen, so callers have to
    // test the result.
    return Exists(overlayC) ? overlayC->GetComponent<NewsScreen>() : nullptr;
}

bool GameController::IsMenuScreenShown() { return Exists(goalReview) && goalReview->get_IsOpen(); }
// The HUD and overlay A are required. The goal review and overlays B, C and D may be absent and
// then count as not shown.
bool GameController::IsHudPanelShown() { return Checked(Checked(hud)->panel)->get_IsShown(); }
bool GameController::IsOverlayPanelAShown() { return Checked(overlayA)->get_IsShown(); }
bool GameController::IsOverlayPanelBShown() { return Exists(overlayB) && overlayB->get_IsShown(); }

bool GameController::IsOverlayPanelCShown()
{
    // Only the overlay itself is optional: one that exists must carry a MenuPanel.
    return Exists(overlayC) && Checked(overlayC->GetComponent<MenuPanel>())->get_IsShown();
}

bool GameController::IsOverlayPanelDShown()
{
    return Exists(overlayD) && Checked(overlayD->GetComponent<MenuPanel>())->get_IsShown();
}

// Unlike SetPanelVisible, closing brings the shared panels back in whatever state the controller
// is. A caller that is leaving the title, such as StartRun, has to hide its panels after this
// call.
void GameController::SetMenuScreenVisible(bool visible)
{
    if (visible)
    {
        Checked(goalReview)->Open();
        HidePanels(sharedPanels);
        return;
    }
    Checked(goalReview)->Close();
    ShowPanels(sharedPanels);
}

void GameController::SetHudPanelVisible(bool visible) { SetPanelVisible(Checked(hud)->panel, visible); }
void GameController::SetOverlayPanelAVisible(bool visible) { SetPanelVisible(overlayA, visible); }

void GameController::SetOverlayPanelBVisible(bool visible)
{
    // Without the overlay the shared panels are left alone too; hiding them would leave nothing in
    // their place.
    if (Exists(overlayB))
        SetPanelVisible(overlayB, visible);
}

void GameController::SetOverlayPanelCVisible(bool visible)
{
    // The overlay is kept as a plain object, so its panel is looked up on each call.
    if (Exists(overlayC))
        SetPanelVisible(overlayC->GetComponent<MenuPanel>(), visible);
}

void GameController::SetOverlayPanelDVisible(bool visible)
{
    if (Exists(overlayD))
        SetPanelVisible(overlayD->GetComponent<MenuPanel>(), visible);
}

void GameController::HideTitlePanels() { HidePanels(sharedPanels); }
void GameController::ShowTitleFollowUpPanels() { ShowPanels(titleFollowUpPanels); }

void GameController::RestoreTitle()
{
    // The state is not tested here, so this is for callers that are really going back to the
    // title.
    ShowPanels(sharedPanels);
    MenuPanel* panel = Checked(Checked(titleObject)->get_Panel());
    panel->KeepActive = false;
    panel->Show();
    Checked(titleScreen)->SlideIn();
}
} // namespace Game
