#pragma once
// A one-shot promotional popup: a short while after it starts its panel
// slides in; its first button closes it, its optional second button closes it
// and opens an address. Closing a shown popup hands control back to the popup
// controller so that the next due popup can appear; a button pressed before
// the panel came cancels the show.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct PromoPopup : QuarnEngine::MonoBehaviour
{
    MenuButton* firstButton;
    MenuButton* secondButton;
    mrt::String* url;
    MenuPanel* panel;

    void Constructor();
    void Start();
    void Show();
    void Close();
    void OnCloseButton() { Close(); }
    void OnOpenButton();
    // Never due by itself.
    static bool ShouldShow() { return false; }
};
} // namespace Game
