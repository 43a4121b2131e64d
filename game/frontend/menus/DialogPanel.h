#pragma once
// A full-panel button that shows a sliding panel and, when tapped, hides it
// and runs its completion callback once.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct DialogPanel : MenuButton
{
    // Settings.
    MenuPanel* panel;

    void Constructor() { MenuButton::Constructor(); }
    // Arms the callback (replacing one never run) and shows the panel.
    void Open(PanelCallback* callback);
    bool get_IsOpen();
    // A tap closes the dialog when a callback is armed; otherwise nothing.
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void Close();
};
} // namespace Game
