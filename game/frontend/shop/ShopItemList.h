#pragma once
// One shop category: a horizontal row of item views, grouped by item group
// behind optional headers, with the tab that selects it. The list keeps the
// selected entry, centres the row on it, stores or resets its group's choice
// and keeps the views and the tab's new badge current.
#include "game/frontend/menus/MenuButton.h"
#include "game/services/ItemManager.h"

namespace Game
{
struct TweenConfig;
struct TweenSequence;
} // namespace Game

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
    // The icon shows the shared texture named by the item (one reference
    // more) while its list is shown; hiding the list gives it back.
    void LoadTexture();
    void ReleaseTexture();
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
    // Touch scrolling: settings, then run-time state. Times are real time,
    // so the row also moves while the game is paused.
    float StepSpeed;
    float FlickSpeed;
    float ScaleTweenDuration;
    bool IsDragging;
    bool HasMoved;
    int32_t DragStartIndex;
    float Velocity;
    float Deceleration;
    float LastTime;
    TweenConfig* UnselectedScaleTween;
    TweenConfig* SelectedScaleTween;
    TweenSequence* PulseChain;

    void Constructor();
    void Awake();
    // The row rests on its selection when it comes back.
    void OnEnable();
    // A touch grabs the row, its movement drags it, its end lets it glide to
    // an entry; the row never clicks.
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnTouchMove(QuarnEngine::Vector3 worldDelta);
    void OnTouchUp();
    void OnPressed() { PulseSelected(); }
    void OnReleased() { StopPulseSelected(); }
    // Glides toward the target, keeps the row within its entries and follows
    // the entry under the middle with the selection.
    void Update();
    // Aims at an entry, never slowing a row already faster toward it.
    void SetTarget(int32_t index, float speed);
    void SelectIndex(int32_t index) { SetTarget(index, StepSpeed); }
    void StepBack() { SetTarget(std::max(0, selectedIndex - 1), StepSpeed); }
    void StepForward() { SetTarget(std::min(Count() - 1, selectedIndex + 1), StepSpeed); }
    bool get_CanStepBack() { return selectedIndex > 0; }
    bool get_CanStepForward() { return selectedIndex < Count() - 1; }
    // The entry at a row position: entries own half a spacing either side,
    // the last of a group also half the gap that follows it.
    int32_t IndexAt(float position, float halfWidth, float halfGap);
    void PulseSelected();
    void StopPulseSelected();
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
    // The selected entry is kept as its group's choice for the next launch
    // (ItemGroup::KeepChoice); the screen equips it later with StoreSelection.
    void KeepSelection();
    void CommitSelection() { StoreSelection(); }
    void SelectDefault();
    void RevertSelection() { SelectDefault(); }
    void SetLocked(bool flag);
    void set_Frozen(bool flag) { SetLocked(flag); }
    void SetShown(bool flag);
    void SetVisible(bool flag) { SetShown(flag); }
    void Refresh();
    bool get_Frozen() { return locked; }
    bool get_IsVisible() { return shown; }
    QuarnEngine::GameObject* get_Strip() { return container; }

    // The group of the entry at the index (none outside the row).
    ItemGroup* GroupOf(int32_t index);
};
} // namespace Game
