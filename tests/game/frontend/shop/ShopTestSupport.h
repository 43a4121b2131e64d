/*
 * Supplies the fixture and builders from which shop tests put together a small working shop. A
 * test makes items, joins them into groups, and then builds a list or a screen from the group
 * names. That order matters, because names are looked up in the one item manager the fixture owns.
 * Scene objects go through Track, and TearDown clears the shop's and the item manager's statics so
 * that tests stay independent.
 */
#pragma once
// The shop on the goals widgets' harness: a save store for the items' seen
// markers and the coins, an item manager whose groups the tests build from
// real items, an item view prefab with every part, tabs, list prefabs and a
// shop screen written in code, and an item kind whose content readiness the
// tests set.
#include "game/GameLiterals.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/services/ItemKinds.h"
#include "game/services/ItemManager.h"
#include "game/services/StockItem.h"
#include "platform/ios/Injection.h"
#include "platform/ios/SystemInfo.h"
#include "tests/game/frontend/goals/GoalsTestSupport.h"

namespace shoptest
{
using namespace Game;
using namespace menutest;
using goalstest::GoalsTest;

// An item whose content readiness is a flag; its download fails with a
// message while failDownload is set, and makes the content ready otherwise.
struct ContentItem : Item
{
    bool contentReady;
    bool failDownload;
    void Constructor() { Item::Constructor(); }
    bool DoIsContentAvailable() { return contentReady; }
    void DoDownloadContent(ContentCallback* callback)
    {
        // The flag changes before the callback runs, so a callback that asks about the content
        // already gets the new answer. The callback runs inside this call, with no frame in
        // between.
        contentReady = !failDownload;
        callback->Invoke(!failDownload, mrt::StringNew(failDownload ? "The download stopped" : ""));
    }
};

// A consumable always usable.
struct ShopStock : StockItem
{
    bool DoCanUse() { return true; }
    void DoApply() {}
};

// Common base of the shop fixtures. It owns the item manager and the view prefab, both made anew
// for each test.
class ShopTest : public GoalsTest
{
protected:
    void SetUp() override
    {
        GoalsTest::SetUp();
        // Tests start online, and one that needs to be offline overrides this itself. TearDown
        // hands the answer back by clearing the override.
        ios::Inject::SetReachabilityFlags(ios::kReachabilityFlagReachable);
        m_Items = Script<ItemManager>(Track(NewGameObject("Items")));
        m_ViewPrefab = NewViewPrefab();
    }
    void TearDown() override
    {
        ios::Inject::SetReachabilityFlags(std::nullopt);
        // These statics hold the shop instance and the item event handlers. Left in place, they
        // would lead the next test to objects of this one.
        ShopScreen::Statics() = ShopScreenStatics{};
        ItemManager::Statics() = ItemManagerStatics{};
        GoalsTest::TearDown();
    }

    QE::GameObject* Child(const char* name, QE::Component* parent, bool active = true)
    {
        QE::GameObject* object = NewChild(name, parent);
        object->SetActive(active);
        return object;
    }
    template<class T>
    T* NewItemOf(const char* name, int32_t price)
    {
        T* item = Script<T>(Track(NewGameObject(name)));
        // The price is written before Refresh, which brings the item's state in line with it. Code
        // that changes BasePrice later has to call Refresh again.
        item->BasePrice = price;
        item->Refresh();
        // The title equals the object's name, so a test can compare a label with the name it
        // passed in.
        item->Title = Str(name);
        return item;
    }
    Item* NewItem(const char* name, int32_t price = 100) { return NewItemOf<Item>(name, price); }
    // A group of the item manager that stores its choice (the first item).
    ItemGroup* AddGroup(const char* name, std::initializer_list<Item*> items)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = Str(name);
        // Lets the group keep a choice, which the tests of storing and equipping rely on.
        group->StoreSelection = true;
        group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), int64_t(items.size()));
        int64_t i = 0;
        for (Item* item : items)
            group->Items->Items()[i++] = item;
        group->SelectedIndex = 0;
        // Index and item are set together because both describe the same choice. The first item is
        // also what a reset returns to.
        group->SelectedItem = group->ItemAt(0);
        int64_t count = m_Items->Groups != nullptr ? int64_t(m_Items->Groups->Length()) : 0;
        // The manager's array has a fixed length, so each call copies it into one that is longer
        // by one. With two groups present the third call makes an array of three and fills slot 2.
        // On the first call there is no array yet and the count is 0.
        auto* groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), count + 1);
        for (int64_t g = 0; g < count; ++g)
            groups->Items()[g] = m_Items->Groups->Items()[g];
        groups->Items()[count] = group;
        m_Items->Groups = groups;
        return group;
    }
    // Every item of the groups seen.
    void SeeAll()
    {
        for (int32_t g = 0; g < m_Items->GroupCount(); ++g)
            for (int32_t i = 0; i < m_Items->Groups->Items()[g]->ItemCount(); ++i)
                m_Items->Groups->Items()[g]->ItemAt(i)->MarkSeen(false);
    }

    ShopItemView* NewViewPrefab()
    {
        QE::GameObject* object = NewObject("View", true, V(0, 50, 0));
        ShopItemView* view = object->AddComponent<ShopItemView>();
        view->newBadge = Child("New", view);
        view->priceTag = Child("Price Tag", view);
        view->priceLabel = NewShadowLabel("Price");
        // The label hangs under the tag, so hiding the tag hides the price with it.
        view->priceLabel->get_transform()->set_parent(view->priceTag->get_transform());
        view->lockedObject = Child("Locked", view);
        view->unlockedObject = Child("Unlocked", view);
        view->equippedMarker = Child("Equipped", view);
        view->downloadMarker = Child("Download", view);
        view->slotHint = Child("Slot Hint", view);
        view->trembleTransform = Child("Tremble", view)->get_transform();
        // Different from 1 on purpose, so that a test can tell the owned scale from the normal
        // one.
        view->ownedScale = V(0.9f, 0.9f, 0.9f);
        return view;
    }
    // Objects made inactive can be given components and fields before they are switched on. The
    // position is a world position, set before the active state.
    QE::GameObject* NewObject(const char* name, bool active = true, QE::Vector3 at = V(0, 0, 0))
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->get_transform()->set_position(at);
        wrapper->SetActive(active);
        return wrapper;
    }
    ShopTab* NewTab(const char* name)
    {
        ShopTab* tab = Script<ShopTab>(Track(NewGameObject(name)));
        tab->selectedObject = Child("Selected", tab);
        tab->unselectedObject = Child("Unselected", tab);
        tab->newBadge = Child("Tab New", tab);
        return tab;
    }
    // A list built in place for the tab and group names.
    ShopItemList* NewList(ShopTab* tab, std::initializer_list<const char*> names, QE::GameObject* header = nullptr)
    {
        ShopItemList* list = Script<ShopItemList>(Track(NewGameObject("List")));
        // Both prefabs are set before Init, which builds the views within the call. A list without
        // a header prefab simply gets no headers.
        list->itemViewPrefab = m_ViewPrefab;
        list->groupHeaderPrefab = header;
        list->Init(tab, Names(names));
        return list;
    }
    static mrt::ArrayOf<mrt::String*>* Names(std::initializer_list<const char*> names)
    {
        auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
        int64_t i = 0;
        for (const char* name : names)
            array->Items()[i++] = Str(name);
        return array;
    }
    // A panel that starts hidden and moves between two points in a quarter of a second, short
    // enough to be over within the waits the tests use.
    MenuPanel* NewPanel(const char* name)
    {
        MenuPanel* panel = Script<MenuPanel>(Track(NewGameObject(name)));
        panel->StartMode = MenuPanel::kStartHidden;
        panel->ShownPoint = V(0.5f, 0.5f, 10.0f);
        panel->HiddenPoint = V(0.5f, 1.5f, 10.0f);
        panel->ShowDuration = 0.25f;
        panel->HideDuration = 0.25f;
        return panel;
    }
    static bool Active(QE::GameObject* object)
    {
        // Reads the object's own flag and ignores its parents, so a child of a hidden list can
        // still count as active. The wrapper must still have its native object.
        return static_cast<Quarn::GameObject*>(object->m_CachedPtr)->IsSelfActive();
    }
    // Measured from the parent: for a view within the row, for the row within its list.
    static float X(QE::Component* component) { return component->get_transform()->get_localPosition().x; }

    ItemManager* m_Items = nullptr;
    // Shared by all lists of a test, so a change to it has to come before the list that should
    // show it.
    ShopItemView* m_ViewPrefab = nullptr;
};
} // namespace shoptest
