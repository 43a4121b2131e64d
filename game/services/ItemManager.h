#pragma once
// Items organised in named groups, one per category. A group remembers its
// selected item, stores the choice in the player preferences, and keeps one
// live instance of the selected item so that its effect is in force. The
// item manager is the scene singleton that owns the groups and the counted
// consumables, answers lookups, raises the selection events, commits item
// states at run start and rebuilds the sale notifications.
#include "game/services/Item.h"

namespace Game
{
struct StockItem;
struct ItemManager;
using ItemList = mrt::corlib::List<Item*>;

struct ItemChangedHandler : mrt::MulticastDelegate
{
    void Invoke(Item* item);
};

struct ItemFailedHandler : mrt::MulticastDelegate
{
    void Invoke(Item* item, mrt::String* error);
};

struct ItemGroup : mrt::Object
{
    mrt::String* Name;
    // Read by the item menus only.
    QuarnEngine::Object* MenuTab;
    QuarnEngine::Object* MenuIcon;
    mrt::ArrayOf<Item*>* Items;
    int32_t DefaultIndex;
    bool StoreSelection;
    int32_t SelectedIndex;
    Item* SelectedItem;
    bool Announce;
    int32_t AppliedIndex;
    Item* Instance;
    // Items whose content failed to load since the last selection load:
    // cycling passes them over.
    ItemList* FailedItems;

    void Constructor();
    int32_t ItemCount() { return Items != nullptr ? int32_t(Items->Length()) : 0; }
    Item* ItemAt(int32_t index) { return index >= 0 && index < ItemCount() ? Items->Items()[index] : nullptr; }

    Item* get_SelectedItem() { return SelectedItem; }
    int32_t get_SelectedIndex() { return SelectedIndex; }
    mrt::String* GetSelectionKey();

    void Select(int32_t index, bool announce);
    // The item at the index is written as the group's choice for the next
    // launch, while the group goes on showing its selection until Select:
    // a choice made with a purchase is kept from the purchase on, whatever
    // the screen still animates. Nothing for a group that keeps no choice.
    void KeepChoice(int32_t index);
    void SelectItem(Item* item);
    bool SelectNext(bool announce);
    void LoadSelection();
    void ResetAll();
    void ScheduleNotifications();

    int32_t CountUnlocked();
    int32_t CountNewUnlocked();
    bool HasPendingUnlock();
    bool HasOwnedUnlock();

    void ApplySelection();
    void OnContentLoaded(bool success, mrt::String* error);
    void DestroyInstance();
    void CreateInstance();
};

struct ItemManagerStatics
{
    ItemManager* Instance;
    ItemFailedHandler* ItemFailed;
    ItemChangedHandler* ItemChanged;
};

struct ItemManager : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<ItemGroup*>* Groups;
    mrt::ArrayOf<StockItem*>* Stocks;
    // Read by the item menus only.
    QuarnEngine::Object* MenuExtra;

    static ItemManagerStatics& Statics();
    static ItemManager* get_Instance() { return Statics().Instance; }
    static void add_ItemFailed(ItemFailedHandler* handler);
    static void remove_ItemFailed(ItemFailedHandler* handler);
    static void add_ItemChanged(ItemChangedHandler* handler);
    static void remove_ItemChanged(ItemChangedHandler* handler);

    void Awake();
    void Start();

    int32_t GroupCount() { return Groups != nullptr ? int32_t(Groups->Length()) : 0; }
    ItemGroup* FindGroup(mrt::String* name);
    bool IsItemSelected(Item* item);
    bool HasPendingUnlock();
    bool HasOwnedUnlock();
    int32_t CountUnlockedPriced();
    void SelectItem(Item* item);
    void ReselectDefaults();
    void RaiseItemChanged(Item* item);
    void RaiseItemFailed(Item* item, mrt::String* error);
    void OnGameStateChanged(int32_t state);

    // Run records: the selected items are seen and seen unlocked; the total of
    // unlocked items is stored; the sale notifications are rebuilt.
    void CommitItemStates();
    void StoreTotals();
    void ClearNotifications();

    // For code that needs the selected item of a group (the world the title
    // is built in, the character a run starts with, the run whose scores
    // are shown) and finds none: a selection that is the group's stored
    // default of no item (-1, which the group itself allows) while the group
    // has items is damage of this manager's stored group, named once with
    // the group's place and where the item is needed. Answers whether it is.
    bool NameDefaultOfNoItem(ItemGroup* group, const char* where);
    // The same for the group of the name, when the scene has an item manager
    // and the group (no group is looked up with a line).
    static bool NameDefaultOfNoItem(const char* groupName, const char* where);
};
} // namespace Game
