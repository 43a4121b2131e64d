/*
 * Each toggle reads and switches one part of the interface through a common pair, Value and SetTo.
 * Six of them stand for screens of the game controller and share SwitchScreen, which closes the
 * other five before opening their own; the popup toggle drives the popup manager and closes all
 * six. No toggle stores its state, so when one closes another's screen, the other reports it on
 * its next read.
 */
#include "game/frontend/menus/ScreenToggles.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include <initializer_list>

namespace Game
{
namespace
{
using Setter = void (GameController::*)(bool);

// Both helpers fetch the instance anew on each call, so no pointer is kept between calls.
GameController* Controller() { return Checked(GameController::get_Instance()); }
PopupManager* Popups() { return Checked(PopupManager::get_Instance()); }

// Turning a screen on closes the others in the given order and lets the
// viewer make way; in every case the screen's own setter follows.
void SwitchScreen(bool value, std::initializer_list<Setter> others, Setter own)
{
    GameController* controller = Controller();
    if (value)
    {
        // Turning a screen off skips this block: the other screens stay as they are and none is
        // reopened.
        for (Setter close : others)
            (controller->*close)(false);
        // The refresh comes after the other screens have closed and before the toggle's own screen
        // opens.
        Popups()->Refresh();
    }
    (controller->*own)(value);
}

using G = GameController;
} // namespace

bool RankScreenToggle::Value() { return Controller()->IsMenuScreenShown(); }
void RankScreenToggle::SetTo(bool value)
{
    // Saving happens only on opening, and before any screen changes.
    if (value)
        AppManager::SaveAll();
    SwitchScreen(value,
                 {&G::SetOverlayPanelAVisible, &G::SetOverlayPanelBVisible, &G::SetHudPanelVisible,
                  &G::SetOverlayPanelCVisible, &G::SetOverlayPanelDVisible},
                 &G::SetMenuScreenVisible);
}

bool ExtraScreenToggle::Value() { return Controller()->IsOverlayPanelDShown(); }
void ExtraScreenToggle::SetTo(bool value)
{
    // The list names the five other screens and leaves out its own. A screen added to the
    // controller would need an entry in each of these lists and in PopupToggle's.
    SwitchScreen(value,
                 {&G::SetOverlayPanelCVisible, &G::SetOverlayPanelAVisible, &G::SetOverlayPanelBVisible,
                  &G::SetHudPanelVisible, &G::SetMenuScreenVisible},
                 &G::SetOverlayPanelDVisible);
}

bool HighScoreToggle::Value() { return Controller()->IsHudPanelShown(); }
void HighScoreToggle::SetTo(bool value)
{
    // As with the rank screen, progress is saved before this one opens; the remaining toggles do
    // not save.
    if (value)
        AppManager::SaveAll();
    SwitchScreen(value,
                 {&G::SetMenuScreenVisible, &G::SetOverlayPanelAVisible, &G::SetOverlayPanelBVisible,
                  &G::SetOverlayPanelCVisible, &G::SetOverlayPanelDVisible},
                 &G::SetHudPanelVisible);
}

bool NewsToggle::Value() { return Controller()->IsOverlayPanelCShown(); }
void NewsToggle::SetTo(bool value)
{
    // The closing order differs between toggles, and SwitchScreen follows it exactly as listed.
    SwitchScreen(value,
                 {&G::SetOverlayPanelAVisible, &G::SetOverlayPanelBVisible, &G::SetHudPanelVisible,
                  &G::SetOverlayPanelDVisible, &G::SetMenuScreenVisible},
                 &G::SetOverlayPanelCVisible);
}

bool PanelToggle::Value() { return Controller()->IsOverlayPanelAShown(); }
void PanelToggle::SetTo(bool value)
{
    SwitchScreen(value,
                 {&G::SetOverlayPanelBVisible, &G::SetOverlayPanelCVisible, &G::SetHudPanelVisible,
                  &G::SetOverlayPanelDVisible, &G::SetMenuScreenVisible},
                 &G::SetOverlayPanelAVisible);
}

bool OverlayToggle::Value() { return Controller()->IsOverlayPanelBShown(); }
void OverlayToggle::SetTo(bool value)
{
    SwitchScreen(value,
                 {&G::SetMenuScreenVisible, &G::SetHudPanelVisible, &G::SetOverlayPanelAVisible,
                  &G::SetOverlayPanelCVisible, &G::SetOverlayPanelDVisible},
                 &G::SetOverlayPanelBVisible);
}

bool PopupToggle::Value() { return Popups()->get_IsOpen(); }
void PopupToggle::SetTo(bool value)
{
    // Closing returns before the controller is fetched, so this path needs only the popup manager
    // and leaves the screens alone.
    if (!value)
    {
        Popups()->CloseViewer();
        return;
    }
    GameController* controller = Controller();
    // The popups are not one of the controller's screens, so there is no own setter to leave out
    // and all six are closed before they open.
    for (Setter close : {&G::SetMenuScreenVisible, &G::SetHudPanelVisible, &G::SetOverlayPanelAVisible,
                         &G::SetOverlayPanelBVisible, &G::SetOverlayPanelCVisible, &G::SetOverlayPanelDVisible})
        (controller->*close)(false);
    Popups()->OpenAll();
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
// The special-name flag is how .NET metadata marks property accessors, matching the get_Value and
// set_Value names registered below.
constexpr uint16_t kAccessor = kOverride | mrt::kMethodSpecialName;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

// The macro turns the type's name into the registered class name, so renaming a toggle also
// changes the name the runtime knows it by.
#define SCREEN_TOGGLE_CLASS(T)                                                                                         \
    MRT_CLASS(T, ScreenToggle, GameLiterals::kImage, "", #T)                                                           \
    {                                                                                                                  \
        c.Method<&T::Constructor>(".ctor", kCtor);                                                                     \
        c.Method<&T::Value>("get_Value", kAccessor);                                                                   \
        c.Method<&T::SetTo>("set_Value", kAccessor);                                                                   \
    }

SCREEN_TOGGLE_CLASS(RankScreenToggle)
SCREEN_TOGGLE_CLASS(ExtraScreenToggle)
SCREEN_TOGGLE_CLASS(HighScoreToggle)
SCREEN_TOGGLE_CLASS(NewsToggle)
SCREEN_TOGGLE_CLASS(PanelToggle)
SCREEN_TOGGLE_CLASS(OverlayToggle)
#undef SCREEN_TOGGLE_CLASS

MRT_CLASS(PopupToggle, ScreenToggle, GameLiterals::kImage, "", "PopupToggle")
{
    c.Method<&PopupToggle::Constructor>(".ctor", kCtor);
    c.Method<&PopupToggle::Value>("get_Value", kAccessor);
    c.Method<&PopupToggle::SetTo>("set_Value", kAccessor);
    // This extra override is why the class is registered by hand instead of through the macro.
    c.Method<&PopupToggle::Refresh>("Refresh", kOverride);
}
} // namespace Game
