#pragma once
// Buttons of the title that lead into the shop: a shortcut to one entry of
// one category, and the button that offers the priciest locked item on sale.
#include "game/frontend/shop/ShopItemList.h"

namespace Game
{
// Through its category's tab to one entry of that category's list; a touch
// while that category is current does nothing.
struct ItemShortcutButton : MenuButton
{
    ShopTab* TabButton;
    int32_t ItemIndex;
    QuarnEngine::GameObject* PreviewPrefab;
    QuarnEngine::GameObject* PulseObject;
    QuarnEngine::GameObject* PreviewInstance;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnEnable();
    void RespawnPreview();
};

// Shows the priciest item of its group that is on sale and still locked,
// and opens the shop on it; without one it hides itself.
struct SaleItemButton : MenuButton
{
    QuarnEngine::Renderer* IconRenderer;
    QuarnEngine::GameObject* NewMark;
    QuarnEngine::Vector3 NormalIconPosition;
    QuarnEngine::Vector3 AffordableIconPosition;
    Item* Item_;
    bool IsAffordable;

    void Constructor();
    bool get_IsAffordable() { return IsAffordable; }
    Item* get_Item() { return Item_; }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnEnable();
    void OnDisable() { MenuButton::OnDisable(); }
};
} // namespace Game
