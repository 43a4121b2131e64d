/*
 * Turns a chosen item into an effect in force and keeps one such choice per group. Select records
 * the index and the stored name, ApplySelection starts the content load, and OnContentLoaded
 * either swaps the live instance or moves on to another usable item. SelectedIndex is what the
 * group wants and AppliedIndex is what it last began to apply; work starts only when they differ.
 * The manager walks its groups for lookups, counts and totals, and raises the changed and failed
 * events through handlers held in class statics. The tables at the end register fields and methods
 * under the names the runtime looks up.
 */
#include "game/services/ItemManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameLog.h"
#include "game/services/ItemKinds.h"
#include "game/services/StockItem.h"
#include "game/services/StoredPreferences.h"
#include "platform/ios/ShownText.h"
#include "platform/runtime/MrtAction.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/NotificationServices.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <algorithm>
#include <string>
#include <vector>

namespace Game
{
namespace L = GameLiterals;

namespace
{
// No new-slot flag here: Invoke takes over the inherited virtual slot instead of opening one of
// its own.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

bool Contains(ItemList* list, Item* item) { return list != nullptr && ListIndexOf(list, item) >= 0; }
} // namespace

void ItemChangedHandler::Invoke(Item* item)
{
    // The array holds the object references themselves, in parameter order, not the addresses of
    // the variables.
    void* args[1] = {item};
    mrt::InvokeDelegate(this, args);
}

void ItemFailedHandler::Invoke(Item* item, mrt::String* error)
{
    void* args[2] = {item, error};
    mrt::InvokeDelegate(this, args);
}

// ---------------------------------------------------------------------------
// Groups

void ItemGroup::Constructor()
{
    StoreSelection = true;
    // -1 means that nothing is applied yet, so a first selection of index 0 differs from it and is
    // loaded, while a first selection of no item has nothing to do.
    AppliedIndex = -1;
    FailedItems = NewList<Item>();
}

// The key depends on the group's name alone: renaming a group drops its stored choice, and two
// groups of the same name would share one.
mrt::String* ItemGroup::GetSelectionKey()
{
    return ManagedText(std::string(L::kItemSelectionPrefix) + ToUtf8(Name));
}

// Only a real change gets past the first test. For an item, the changed event comes later, from
// CreateInstance once the content is there; for no item it is raised here, because ApplySelection
// then only destroys the instance.
void ItemGroup::Select(int32_t index, bool announce)
{
    if (index == SelectedIndex)
        return;
    // With five items, 9 becomes 4 and -3 becomes -1, which selects no item. An empty group has
    // the range -1 to -1, so the bounds stay valid for the clamp.
    index = std::clamp(index, -1, ItemCount() - 1);
    Item* item = ItemAt(index);
    ItemManager* manager = ItemManager::get_Instance();
    if (!StoreSelection)
    {
        // A group that keeps no choice only reports the item: no index, preference or instance
        // changes.
        if (manager != nullptr)
            manager->RaiseItemChanged(item);
        return;
    }
    SelectedIndex = index;
    SelectedItem = item;
    if (item != nullptr)
    {
        item->MarkSeen(false);
        QuarnEngine::PlayerPrefs::SetString(GetSelectionKey(), item->get_name());
    }
    else
    {
        // Deleting the key lets the next LoadSelection fall back to the default item rather than
        // bring back the one just left.
        QuarnEngine::PlayerPrefs::DeleteKey(GetSelectionKey());
        if (manager != nullptr)
            manager->RaiseItemChanged(nullptr);
    }
    // Set before the load starts, since OnContentLoaded and CreateInstance read it when the load
    // ends.
    Announce = announce;
    ApplySelection();
}

// Unlike Select, this does not clamp: an index outside the items writes nothing. The name is read
// back by LoadSelection, which still demands that the item be unlocked and available.
void ItemGroup::KeepChoice(int32_t index)
{
    Item* item = ItemAt(index);
    if (StoreSelection && item != nullptr)
        QuarnEngine::PlayerPrefs::SetString(GetSelectionKey(), item->get_name());
}

// Selects silently. An item that is not in this group changes nothing, which lets the manager
// offer the same item to every group; if it is listed twice, the first place counts.
void ItemGroup::SelectItem(Item* item)
{
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (ItemAt(i) == item)
        {
            Select(i, false);
            return;
        }
}

// Steps forward from the selection, wrapping at the end, to the first item that is unlocked,
// available and not marked as failed. Answers false, with the selection unchanged, when there is
// none.
bool ItemGroup::SelectNext(bool announce)
{
    const int32_t count = ItemCount();
    for (int32_t step = 1; step <= count; ++step)
    {
        // With four items and index 3 selected, step 1 gives 0. From -1, step 1 also gives 0, so
        // the search covers the whole group. With no items the loop does not run, so nothing is
        // divided by zero.
        const int32_t index = ((SelectedIndex + step) % count + count) % count;
        // Back at the start: the other items have all been tried.
        if (index == SelectedIndex)
            return false;
        Item* item = ItemAt(index);
        if (item == nullptr || Contains(FailedItems, item))
            continue;
        if (item->IsUnlocked() && item->IsContentAvailable())
        {
            Select(index, announce);
            return true;
        }
    }
    return false;
}

// Restores the stored choice and puts it in force. It can be called repeatedly: while the
// resulting index equals AppliedIndex, no second load starts.
void ItemGroup::LoadSelection()
{
    // A fresh list gives items that failed earlier another chance when cycling.
    FailedItems = NewList<Item>();
    if (StoreSelection)
    {
        // The game stores the name of one of the group's items; another
        // stored value reads as the default item's name.
        std::vector<std::string> names;
        for (int32_t i = 0; i < ItemCount(); ++i)
            if (Item* item = ItemAt(i))
                names.push_back(ToUtf8(item->get_name()));
        Item* byDefault = ItemAt(DefaultIndex);
        const std::string whose = "the items of the group '" + ios::ShownText(ToUtf8(Name), true) + "'";
        const std::string name = StoredPreferenceName(ToUtf8(GetSelectionKey()), names, whose,
                                                      byDefault != nullptr ? ToUtf8(byDefault->get_name()) : "");
        // The default stands unless the loop finds a stored item that may be used, so a choice
        // that is now locked or has no content available falls back to it.
        SelectedIndex = DefaultIndex;
        for (int32_t i = 0; i < ItemCount(); ++i)
        {
            Item* item = ItemAt(i);
            if (item == nullptr || ToUtf8(item->get_name()) != name)
                continue;
            if (item->IsUnlocked() && item->IsContentAvailable())
                SelectedIndex = i;
            // The first item with the name decides, even when it is refused; a later one of the
            // same name is not tried.
            break;
        }
        SelectedItem = ItemAt(SelectedIndex);
        ApplySelection();
    }
    // Runs for groups that keep no choice as well, and after the selection is settled.
    for (int32_t i = 0; i < ItemCount(); ++i)
        Checked(ItemAt(i))->Refresh();
}

// Locks the items and moves the selection fields back to the default. The live instance,
// AppliedIndex and the stored name are left alone; the instance is exchanged when ApplySelection
// next runs, for example from LoadSelection.
void ItemGroup::ResetAll()
{
    for (int32_t i = 0; i < ItemCount(); ++i)
        Checked(ItemAt(i))->SetUnlocked(false);
    SelectedIndex = DefaultIndex;
    SelectedItem = ItemAt(SelectedIndex);
}

void ItemGroup::ScheduleNotifications()
{
    for (int32_t i = 0; i < ItemCount(); ++i)
        Checked(ItemAt(i))->UpdateSale();
}

int32_t ItemGroup::CountUnlocked()
{
    int32_t n = 0;
    for (int32_t i = 0; i < ItemCount(); ++i)
        n += Checked(ItemAt(i))->IsUnlocked() ? 1 : 0;
    return n;
}

// Counts items that are unlocked but whose unlocking has not been marked as seen; CommitItemStates
// sets that mark for the selected items.
int32_t ItemGroup::CountNewUnlocked()
{
    int32_t n = 0;
    for (int32_t i = 0; i < ItemCount(); ++i)
    {
        Item* item = Checked(ItemAt(i));
        n += item->IsUnlocked() && !item->IsUnlockSeen() ? 1 : 0;
    }
    return n;
}

// True when a locked item with a price can be paid for now. The limit is inclusive: a price of 300
// with 300 coins counts. Items with a price of zero are left out.
bool ItemGroup::HasPendingUnlock()
{
    for (int32_t i = 0; i < ItemCount(); ++i)
    {
        Item* item = Checked(ItemAt(i));
        if (item->Price > 0 && item->Price <= AppManager::get_Coins() && !item->IsUnlocked())
            return true;
    }
    return false;
}

// Differs from HasPendingUnlock in two ways: the item must still be new, and one that is already
// unlocked counts whatever the coins.
bool ItemGroup::HasOwnedUnlock()
{
    for (int32_t i = 0; i < ItemCount(); ++i)
    {
        Item* item = Checked(ItemAt(i));
        if (item->Price > 0 && item->IsNew() && (item->IsUnlocked() || item->Price <= AppManager::get_Coins()))
            return true;
    }
    return false;
}

void ItemGroup::ApplySelection()
{
    if (SelectedIndex == AppliedIndex)
        return;
    // Recorded before the load ends, so a further call for the same index does not start a second
    // load.
    AppliedIndex = SelectedIndex;
    if (SelectedItem == nullptr)
    {
        DestroyInstance();
        return;
    }
    // Registered before LoadContent, so that the name is already there for OnContentLoaded to take
    // off, however soon the callback comes.
    if (GameController* controller = GameController::get_Instance())
        controller->AddPendingLoad(SelectedItem->get_name());
    // The callback is found by name and parameter count, so both must match OnContentLoaded and
    // its entry in the class table.
    SelectedItem->LoadContent(BoundDelegate<ContentCallback>(this, "OnContentLoaded", 2));
}

void ItemGroup::OnContentLoaded(bool success, mrt::String* error)
{
    if (GameController* controller = GameController::get_Instance())
        controller->RemovePendingLoad(Checked(SelectedItem)->get_name());
    if (success)
    {
        // The old effect is removed before the new one is applied. Items of a group may change the
        // same state, and in the other order the old item's Remove could undo what the new one has
        // just set.
        DestroyInstance();
        CreateInstance();
        return;
    }
    LogError(std::string(L::kItemContentFailed) + ShownMessage(error));
    // Kept in a local because SelectNext can change SelectedItem before the failure is reported.
    Item* failed = SelectedItem;
    // Listed before SelectNext runs, so cycling cannot come back to it. Each failure shortens the
    // candidates, so a run of failing loads ends at the latest when every item has failed.
    ListAdd(FailedItems, failed);
    // With no other usable item and none in force, the failed item goes in
    // without its content: what waits for the group's item (the world the
    // title is built on) goes on instead of waiting for a load that ended.
    if (!SelectNext(Announce) && Instance == nullptr)
        CreateInstance();
    if (ItemManager* manager = ItemManager::get_Instance())
        manager->RaiseItemFailed(failed, error);
}

// Does nothing without an instance. Remove has to run while the instance still exists, and
// clearing the field makes a second call harmless.
void ItemGroup::DestroyInstance()
{
    if (Instance == nullptr)
        return;
    Instance->Remove();
    QuarnEngine::Object::Destroy(Instance->get_gameObject());
    Instance = nullptr;
}

void ItemGroup::CreateInstance()
{
    Item* prefab = Checked(SelectedItem);
    // Apply runs on the prefab and before the copy is made, whereas DestroyInstance later calls
    // Remove on the copy. An item kind must therefore not expect both calls on the same object.
    prefab->Apply();
    Item* instance = QuarnEngine::Object::Instantiate(prefab);
    instance->get_gameObject()->set_name(prefab->get_name());
    ItemManager* manager = ItemManager::get_Instance();
    if (manager != nullptr)
        instance->get_transform()->set_parent(manager->get_transform());
    // Stored before the event is raised, so a handler that looks at the group finds the new
    // instance.
    Instance = instance;
    if (Announce)
    {
        // Without an audio manager the item is selected silently.
        if (GameAudioManager* audio = GameAudioManager::get_Instance())
            audio->PlaySound(prefab->SelectSound);
    }
    if (manager != nullptr)
        manager->RaiseItemChanged(prefab);
}

// ---------------------------------------------------------------------------
// Manager

ItemManagerStatics& ItemManager::Statics()
{
    return *mrt::StaticFields<ItemManagerStatics>(mrt::GetClass<ItemManager>());
}

// Handlers live in the class statics, not in a manager object, so they can be added before any
// manager wakes and stay until they are removed.
void ItemManager::add_ItemFailed(ItemFailedHandler* handler)
{
    Statics().ItemFailed = static_cast<ItemFailedHandler*>(mrt::DelegateCombine(Statics().ItemFailed, handler));
}
void ItemManager::remove_ItemFailed(ItemFailedHandler* handler)
{
    Statics().ItemFailed = static_cast<ItemFailedHandler*>(mrt::DelegateRemove(Statics().ItemFailed, handler));
}
void ItemManager::add_ItemChanged(ItemChangedHandler* handler)
{
    Statics().ItemChanged = static_cast<ItemChangedHandler*>(mrt::DelegateCombine(Statics().ItemChanged, handler));
}
void ItemManager::remove_ItemChanged(ItemChangedHandler* handler)
{
    Statics().ItemChanged = static_cast<ItemChangedHandler*>(mrt::DelegateRemove(Statics().ItemChanged, handler));
}

void ItemManager::Awake()
{
    Statics().Instance = this;
    // A group's default item is an index into its items (-1: none).
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (ItemGroup* group = Groups->Items()[i])
        {
            const std::string field = "Groups.Array[" + std::to_string(i) + "].DefaultIndex";
            // A group of three items passes the range -1 to 2 with 0 as the last value; an empty
            // group passes -1 for all of them.
            CheckStoredInt(this, field.c_str(), group->DefaultIndex, -1, group->ItemCount() - 1,
                           group->ItemCount() > 0 ? 0 : -1);
        }
}

void ItemManager::Start()
{
    // Without a game controller no handler is added, and state changes then do not reset or report
    // the stocks.
    if (GameController* controller = GameController::get_Instance())
        controller->add_StateChanged(BoundDelegate<GameStateChangedHandler>(this, "OnGameStateChanged", 1));
}

// Compares the names as UTF-8 text, passes over empty places and returns the first match. A name
// that is not found is logged and gives null, so callers must test the result.
ItemGroup* ItemManager::FindGroup(mrt::String* name)
{
    const std::string wanted = ToUtf8(name);
    for (int32_t i = 0; i < GroupCount(); ++i)
    {
        ItemGroup* group = Groups->Items()[i];
        if (group != nullptr && ToUtf8(group->Name) == wanted)
            return group;
    }
    LogError(std::string(L::kItemGroupNotFound) + wanted);
    return nullptr;
}

// For a null item the answer is true as soon as one group has nothing selected.
bool ItemManager::IsItemSelected(Item* item)
{
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (Checked(Groups->Items()[i])->SelectedItem == item)
            return true;
    return false;
}

bool ItemManager::HasPendingUnlock()
{
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (Checked(Groups->Items()[i])->HasPendingUnlock())
            return true;
    return false;
}

bool ItemManager::HasOwnedUnlock()
{
    for (int32_t i = 0; i < GroupCount(); ++i)
        if (Checked(Groups->Items()[i])->HasOwnedUnlock())
            return true;
    return false;
}

int32_t ItemManager::CountUnlockedPriced()
{
    int32_t n = 0;
    for (int32_t g = 0; g < GroupCount(); ++g)
    {
        ItemGroup* group = Checked(Groups->Items()[g]);
        for (int32_t i = 0; i < group->ItemCount(); ++i)
        {
            Item* item = Checked(group->ItemAt(i));
            // The instance test also excludes classes derived from ProductItemB.
            if (item->Price > 0 && mrt::IsInstance(item, mrt::GetClass<ProductItemB>()) == nullptr && item->IsUnlocked())
                ++n;
        }
    }
    return n;
}

void ItemManager::SelectItem(Item* item)
{
    for (int32_t i = 0; i < GroupCount(); ++i)
        Checked(Groups->Items()[i])->SelectItem(item);
}

// Goes through Select, so the stored choices change too: a default of -1 deletes the group's key.
// A group already at its default is left as it is.
void ItemManager::ReselectDefaults()
{
    for (int32_t i = 0; i < GroupCount(); ++i)
    {
        ItemGroup* group = Checked(Groups->Items()[i]);
        group->Select(group->DefaultIndex, false);
    }
}

void ItemManager::RaiseItemChanged(Item* item)
{
    if (ItemChangedHandler* handler = Statics().ItemChanged)
        handler->Invoke(item);
}

void ItemManager::RaiseItemFailed(Item* item, mrt::String* error)
{
    if (ItemFailedHandler* handler = Statics().ItemFailed)
        handler->Invoke(item, error);
}

// Stock uses are counted per run: they are reset when a run starts and reported in the leave
// state. Other states are ignored.
void ItemManager::OnGameStateChanged(int32_t state)
{
    if (state != GameController::kStateRunStart && state != GameController::kStateLeave)
        return;
    // The null test belongs to the loop condition, so a manager without stocks passes through
    // without a step.
    for (int64_t i = 0; Stocks != nullptr && i < int64_t(Stocks->Length()); ++i)
    {
        StockItem* stock = Checked(Stocks->Items()[i]);
        if (state == GameController::kStateRunStart)
            stock->ResetUses();
        else
            stock->ReportUses();
    }
}

// Touches only the selected item of each group; groups with no selection are skipped.
void ItemManager::CommitItemStates()
{
    for (int32_t i = 0; i < GroupCount(); ++i)
    {
        Item* item = Checked(Groups->Items()[i])->SelectedItem;
        if (item == nullptr)
            continue;
        item->MarkSeen(false);
        item->SetUnlockSeen(true);
    }
}

// Reloads every group's selection before counting it, so this can also start content loads. The
// total includes items without a price, unlike CountUnlockedPriced: groups with 3 and 4 unlocked
// items store 7.
void ItemManager::StoreTotals()
{
    int32_t total = 0;
    for (int32_t i = 0; i < GroupCount(); ++i)
    {
        ItemGroup* group = Checked(Groups->Items()[i]);
        group->LoadSelection();
        total += group->CountUnlocked();
    }
    AppManager::SetInt(ManagedText(L::kUnlockedItemsTotalKey), total);
}

bool ItemManager::NameDefaultOfNoItem(ItemGroup* group, const char* where)
{
    // All of this must hold before the default is blamed: nothing is selected, the index is the
    // default of -1, and there are items it could have named. In an empty group -1 is the only
    // possible default.
    if (group == nullptr || group->SelectedItem != nullptr || group->SelectedIndex != group->DefaultIndex ||
        group->DefaultIndex != -1 || group->ItemCount() == 0)
        return false;
    for (int32_t g = 0; g < GroupCount(); ++g)
        if (Groups->Items()[g] == group)
        {
            const std::string field = "Groups.Array[" + std::to_string(g) + "].DefaultIndex";
            ReportDamagedObjectValue(GetInstanceID(), field.c_str(),
                                     "the value -1, which names none of the group's items, where " + std::string(where));
            return true;
        }
    return false;
}

bool ItemManager::NameDefaultOfNoItem(const char* groupName, const char* where)
{
    ItemManager* manager = get_Instance();
    // The engine's own test, since a static reference can outlast the object it points to.
    if (!QuarnEngine::Object::op_Implicit(manager))
        return false;
    for (int32_t g = 0; g < manager->GroupCount(); ++g)
        if (ItemGroup* group = manager->Groups->Items()[g]; group != nullptr && ToUtf8(group->Name) == groupName)
            return manager->NameDefaultOfNoItem(group, where);
    return false;
}

// Clearing comes first: done after the groups have updated their sales, it would also wipe out the
// notifications they had just scheduled.
void ItemManager::ClearNotifications()
{
    QuarnEngine::iOS::NotificationServices::CancelAllLocalNotifications();
    QuarnEngine::iOS::NotificationServices::ClearLocalNotifications();
    for (int32_t i = 0; i < GroupCount(); ++i)
        Checked(Groups->Items()[i])->ScheduleNotifications();
}

MRT_LIST_INSTANCE(Game::Item*)

MRT_CLASS(ItemChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ItemChangedHandler")
{
    c.Method<&ItemChangedHandler::Invoke>("Invoke", kOverride);
}

MRT_CLASS(ItemFailedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ItemFailedHandler")
{
    c.Method<&ItemFailedHandler::Invoke>("Invoke", kOverride);
}

MRT_CLASS(ItemGroup, mrt::Object, GameLiterals::kImage, "", "ItemGroup")
{
    // Selection state is private and not serialized: it is rebuilt at run time by LoadSelection
    // and Select instead of being saved with the group.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Name", &ItemGroup::Name);
    c.Field("MenuTab", &ItemGroup::MenuTab);
    c.Field("MenuIcon", &ItemGroup::MenuIcon);
    c.Field("Items", &ItemGroup::Items, mrt::kFieldPublic, kNeeded);
    c.Field("DefaultIndex", &ItemGroup::DefaultIndex);
    c.Field("StoreSelection", &ItemGroup::StoreSelection);
    c.Field("SelectedIndex", &ItemGroup::SelectedIndex, kState);
    c.Field("SelectedItem", &ItemGroup::SelectedItem, kState);
    c.Field("Announce", &ItemGroup::Announce, kState);
    c.Field("AppliedIndex", &ItemGroup::AppliedIndex, kState);
    c.Field("Instance", &ItemGroup::Instance, kState);
    c.Field("FailedItems", &ItemGroup::FailedItems, kState);
    c.Method<&ItemGroup::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemGroup::get_SelectedItem>("get_SelectedItem", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemGroup::get_SelectedIndex>("get_SelectedIndex", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemGroup::GetSelectionKey>("GetSelectionKey");
    c.Method<&ItemGroup::Select>("Select");
    c.Method<&ItemGroup::SelectItem>("SelectItem");
    c.Method<&ItemGroup::SelectNext>("SelectNext");
    c.Method<&ItemGroup::LoadSelection>("LoadSelection");
    c.Method<&ItemGroup::ResetAll>("ResetAll");
    c.Method<&ItemGroup::ScheduleNotifications>("ScheduleNotifications");
    c.Method<&ItemGroup::CountUnlocked>("CountUnlocked");
    c.Method<&ItemGroup::CountNewUnlocked>("CountNewUnlocked");
    c.Method<&ItemGroup::HasPendingUnlock>("HasPendingUnlock");
    c.Method<&ItemGroup::HasOwnedUnlock>("HasOwnedUnlock");
    c.Method<&ItemGroup::ApplySelection>("ApplySelection", mrt::kMethodPrivate);
    // ApplySelection binds its callback through this name, so renaming the entry means changing
    // the string there too.
    c.Method<&ItemGroup::OnContentLoaded>("OnContentLoaded", mrt::kMethodPrivate);
    c.Method<&ItemGroup::DestroyInstance>("DestroyInstance", mrt::kMethodPrivate);
    c.Method<&ItemGroup::CreateInstance>("CreateInstance", mrt::kMethodPrivate);
}

MRT_CLASS(ItemManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ItemManager")
{
    c.Field("Groups", &ItemManager::Groups);
    c.Field("Stocks", &ItemManager::Stocks);
    c.Field("MenuExtra", &ItemManager::MenuExtra);
    c.StaticField("Instance", &ItemManagerStatics::Instance, mrt::kFieldPrivate);
    c.StaticField("ItemFailed", &ItemManagerStatics::ItemFailed, mrt::kFieldPrivate);
    c.StaticField("ItemChanged", &ItemManagerStatics::ItemChanged, mrt::kFieldPrivate);
    c.Method<&ItemManager::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemManager::add_ItemFailed>("add_ItemFailed", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemManager::remove_ItemFailed>("remove_ItemFailed", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemManager::add_ItemChanged>("add_ItemChanged", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemManager::remove_ItemChanged>("remove_ItemChanged", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ItemManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ItemManager::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ItemManager::FindGroup>("FindGroup");
    c.Method<&ItemManager::IsItemSelected>("IsItemSelected");
    c.Method<&ItemManager::HasPendingUnlock>("HasPendingUnlock");
    c.Method<&ItemManager::HasOwnedUnlock>("HasOwnedUnlock");
    c.Method<&ItemManager::CountUnlockedPriced>("CountUnlockedPriced");
    c.Method<&ItemManager::SelectItem>("SelectItem");
    c.Method<&ItemManager::ReselectDefaults>("ReselectDefaults");
    c.Method<&ItemManager::RaiseItemChanged>("RaiseItemChanged");
    c.Method<&ItemManager::RaiseItemFailed>("RaiseItemFailed");
    // Start binds to this name in the same way.
    c.Method<&ItemManager::OnGameStateChanged>("OnGameStateChanged", mrt::kMethodPrivate);
    c.Method<&ItemManager::CommitItemStates>("CommitItemStates");
    c.Method<&ItemManager::StoreTotals>("StoreTotals");
    c.Method<&ItemManager::ClearNotifications>("ClearNotifications");
}
} // namespace Game
