#pragma once
// One shop category: a horizontal row of item views, grouped by item group
// behind optional headers, with the tab that selects it. The list keeps the
// selected entry, centres the row on it, stores or resets its group's choice
// and keeps the views and the tab's new badge current.
#include "game/frontend/menus/MenuButton.h"
#include "game/services/ItemManager.h"

namespace Game
{
struct ShadowText;
struct ShopItemList;

// The tab of a category: selected and unselected looks, a new badge while
// its hidden list holds a new item, and the index of its list in the shop.
struct ShopTab : MenuButton
{
    QuarnEngine::GameObject* selectedObject;
    QuarnEngine::GameObject* unselectedObject;
    QuarnEngine::GameObject* newBadge;
    int32_t index;

    void Constructor() { MenuButton::Constructor(); }
    void SetSelected(bool selected);
    int32_t get_Index() { return index; }
    void set_Index(int32_t value) { index = value; }
    // A touch on the tab of another list than the shop's current one shows
    // that list and clicks; on the current one it does nothing at all.
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// One item of a list: its icon, new badge, price tag and the locked,
// unlocked, equipped and download looks.
struct ShopItemView : QuarnEngine::MonoBehaviour
{
    Item* item;
    QuarnEngine::Renderer* icon;
    QuarnEngine::GameObject* newBadge;
    QuarnEngine::GameObject* priceTag;
    ShadowText* priceLabel;
    QuarnEngine::GameObject* lockedObject;
    QuarnEngine::GameObject* unlockedObject;
    QuarnEngine::GameObject* equippedMarker;
    QuarnEngine::GameObject* downloadMarker;
    QuarnEngine::GameObject* slotHint;
    QuarnEngine::Transform* trembleTransform;
    QuarnEngine::Renderer* dissolveRenderer;
    QuarnEngine::Vector3 equippedScale;
    QuarnEngine::Vector3 ownedScale;

    void Constructor();
    Item* get_Item() { return item; }
    void set_Item(Item* value) { item = value; }
    // False stores the item as seen, true forgets that it was seen.
    void SetNew(bool isNew);
    void MarkSeen() { SetNew(false); }
    // Shows the item's state; chosen is its group's chosen item.
    void Refresh(Item* chosen);
};

using ItemGroupList = mrt::corlib::List<ItemGroup*>;

struct ShopItemList : MenuButton
{
    // Settings.
    ShopTab* tab;
    ShopItemView* itemViewPrefab;
    QuarnEngine::GameObject* groupHeaderPrefab;
    float itemSpacing;
    float groupSpacing;
    QuarnEngine::Vector3 normalViewScale;
    QuarnEngine::Vector3 selectedViewScale;
    float scrollSpeed;
    // Run-time state.
    ItemGroupList* groups;
    mrt::ArrayOf<Item*>* items;
    QuarnEngine::GameObject* container;
    mrt::ArrayOf<ShopItemView*>* views;
    int32_t selectedIndex;
    ItemGroup* mainGroup;
    bool shown;
    bool locked;
    float scrollPosition;
    float scrollTarget;

    void Constructor();
    // Builds the row of the named groups' items for the tab.
    void Init(ShopTab* categoryTab, mrt::ArrayOf<mrt::String*>* groupNames);
    void Setup(ShopTab* categoryTab, mrt::ArrayOf<mrt::String*>* groupNames) { Init(categoryTab, groupNames); }
    int32_t Count() { return items != nullptr ? int32_t(items->Length()) : 0; }
    // The x of the entry in the row (relative to the container).
    float EntryPosition(int32_t index);
    // Selects the entry at once: the row is centred on it and only it has
    // the selected scale; its item is seen.
    void Select(int32_t index);
    void SelectIndexImmediate(int32_t index) { Select(index); }
    bool SelectItem(Item* item);
    bool ContainsItem(Item* item) { return SelectItem(item); }
    int32_t FindFirstNew();
    int32_t IndexOfFirstNew() { return FindFirstNew(); }
    Item* GetSelectedItem();
    ShopItemView* GetSelectedView();
    int32_t get_SelectedIndex() { return selectedIndex; }
    ItemGroup* get_Group() { return mainGroup; }
    // The selected entry's index within its own group.
    int32_t IndexInGroup();
    int32_t get_IndexInGroup() { return IndexInGroup(); }
    void StoreSelection();
    void CommitSelection() { StoreSelection(); }
    void SelectDefault();
    void RevertSelection() { SelectDefault(); }
    void SetLocked(bool flag);
    void set_Frozen(bool flag) { SetLocked(flag); }
    void SetShown(bool flag);
    void SetVisible(bool flag) { SetShown(flag); }
    void Refresh();

    // The group of the entry at the index (none outside the row).
    ItemGroup* GroupOf(int32_t index);
};
} // namespace Game
