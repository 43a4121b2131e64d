#pragma once
// Buttons with one fixed action on touch down (none enters the pressed state):
// hide a panel, open a web address, pass a touch on to another button while
// the game is paused, and leave the run for a restart; and the page dot of
// the popup viewer, which shows whether its page is the current one.
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
struct MenuPanel;

// Hides its panel; no sound, no callback.
struct PanelHideButton : MenuButton
{
    MenuPanel* panel;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// Clicks, then opens its address.
struct UrlButton : MenuButton
{
    mrt::String* url;

    void Constructor();
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// One dot of the popup viewer's page row. Becoming current pops it (a
// relative scale punch); it keeps the base's touch handling.
struct PageDotButton : MenuButton
{
    QuarnEngine::GameObject* currentObject;
    QuarnEngine::GameObject* otherObject;
    int32_t pageIndex;

    void Constructor() { MenuButton::Constructor(); }
    void SetCurrent(bool current);
    int32_t get_PageIndex() { return pageIndex; }
    void set_PageIndex(int32_t value) { pageIndex = value; }
    // The dot declares one operation that does nothing.
    void OnPageShown() {}
};

// Clicks; while the game is paused the touch goes on to the linked button.
struct PausedTouchButton : MenuButton
{
    MenuButton* linkedButton;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// Clicks, cancels its own pending calls, then leaves the run to restart it.
struct ExitRunButton : MenuButton
{
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};
} // namespace Game
