// Item groups and the item manager: selection with clamping and its stored
// preference, the live instance, cycling, failed content loads, lookups,
// counts, the consumables' run hooks and the item commits of a run.
#include "ItemTestSupport.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/UserDefaults.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace servicetest
{
namespace
{
std::vector<std::string> g_Events;

struct ItemEvents : mrt::Object
{
    static void Changed(Item* item) { g_Events.push_back("changed:" + (item != nullptr ? U(item->get_name()) : "none")); }
    static void Failed(Item* item, mrt::String* error) { g_Events.push_back("failed:" + U(item->get_name()) + ":" + U(error)); }
};
} // namespace

MRT_CLASS(ItemEvents, mrt::Object, "Game.dll", "", "ItemEvents")
{
    c.Method<&ItemEvents::Changed>("Changed");
    c.Method<&ItemEvents::Failed>("Failed");
}

namespace
{
class ItemGroupTest : public ItemTest
{
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        g_Events.clear();
        m_A = NewItem("Alpha");
        m_B = NewItem("Bravo");
        m_C = NewItem("Charlie");
        m_Group = NewGroup("Boards", {m_A, m_B, m_C});
        m_Manager = NewManager({m_Group});
        ItemManager::add_ItemChanged(static_cast<ItemChangedHandler*>(mrt::DelegateNew(
            mrt::GetClass<ItemChangedHandler>(), nullptr,
            mrt::ClassFindMethod(mrt::GetClass<ItemEvents>(), "Changed", 1, 0))));
        ItemManager::add_ItemFailed(static_cast<ItemFailedHandler*>(mrt::DelegateNew(
            mrt::GetClass<ItemFailedHandler>(), nullptr,
            mrt::ClassFindMethod(mrt::GetClass<ItemEvents>(), "Failed", 2, 0))));
    }
    mrt::String* Stored() { return QE::PlayerPrefs::GetString(m_Group->GetSelectionKey()); }
    std::string InstanceName() { return m_Group->Instance != nullptr ? U(m_Group->Instance->get_name()) : "none"; }

    Item* m_A = nullptr;
    Item* m_B = nullptr;
    Item* m_C = nullptr;
    ItemGroup* m_Group = nullptr;
    ItemManager* m_Manager = nullptr;
};

TEST_F(ItemGroupTest, SelectionClampsStoresAndKeepsOneLiveInstance)
{
    m_Group->LoadSelection();
    EXPECT_EQ(m_Group->get_SelectedItem(), m_A);
    EXPECT_EQ(InstanceName(), "Alpha");
    EXPECT_EQ(m_Group->Instance->get_transform()->get_parent(), m_Manager->get_transform());
    EXPECT_EQ(g_Events, (std::vector<std::string>{"changed:Alpha"}));

    m_Group->Select(7, false);
    EXPECT_EQ(m_Group->get_SelectedIndex(), 2);
    EXPECT_EQ(U(Stored()), "Charlie");
    EXPECT_EQ(InstanceName(), "Charlie");
    EXPECT_FALSE(m_C->IsNew()) << "selecting marks the item seen";

    // The current index again: nothing, whatever the announce flag.
    g_Events.clear();
    m_Group->Select(2, true);
    EXPECT_FALSE(m_Group->Announce);
    EXPECT_TRUE(g_Events.empty());

    m_Group->Select(-5, false);
    EXPECT_EQ(m_Group->get_SelectedIndex(), -1);
    EXPECT_EQ(m_Group->get_SelectedItem(), nullptr);
    EXPECT_FALSE(QE::PlayerPrefs::HasKey(m_Group->GetSelectionKey()));
    EXPECT_EQ(m_Group->Instance, nullptr);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"changed:none"}));

    // Two groups holding one item: it is selected.
    EXPECT_FALSE(m_Manager->IsItemSelected(m_B));
    m_Group->SelectItem(m_B);
    EXPECT_TRUE(m_Manager->IsItemSelected(m_B));
}

// The game stores the name of one of the group's items: a name it does not
// hold (or a value that is no text) is damage of the user defaults file,
// named once with the key and the value, and the default is selected.
TEST_F(ItemGroupTest, LoadSelectionTakesAStoredUsableItemOrTheDefault)
{
    m_Group->DefaultIndex = 1;
    struct Case
    {
        const char* name;
        ios::Value stored;  // null: no key
        int32_t expected;
        std::string damage; // what the note says of the file (empty: none)
    };
    const std::string none = ", which is none of the items of the group 'Boards': it reads as 'Bravo'";
    const Case cases[] = {
        {"an item", ios::Value::String("Charlie"), 2, ""},
        {"the first item", ios::Value::String("Alpha"), 0, ""},
        {"no key", ios::Value(), 1, ""},
        {"no item's name", ios::Value::String("Nobody"), 1, "holds the key 'SelectedItem_Boards' as 'Nobody'" + none},
        {"an empty name", ios::Value::String(""), 1, "holds the key 'SelectedItem_Boards' as ''" + none},
        {"bytes that are no text", ios::Value::String("\xFF\xFE"), 1,
         "holds the key 'SelectedItem_Boards' as '\\xFF\\xFE'" + none},
        {"a number", ios::Value::Integer(2), 1,
         "holds the key 'SelectedItem_Boards' as 2, which is no text: it reads as 'Bravo'"},
    };
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ios::ResetDamagedHomeFiles();
        defaults->SetObject(U(m_Group->GetSelectionKey()), c.stored);
        m_Group->LoadSelection();
        m_Group->LoadSelection();
        EXPECT_EQ(m_Group->get_SelectedIndex(), c.expected);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), c.damage.empty() ? 0u : 1u);
        if (!c.damage.empty())
        {
            EXPECT_EQ(noted[0].path, defaults->Path());
            EXPECT_EQ(noted[0].what, c.damage);
        }
    }
    // An item that is locked again leaves the default, and is no damage.
    ios::ResetDamagedHomeFiles();
    m_C->BasePrice = 100;
    m_C->Refresh();
    m_Group->DefaultIndex = 0;
    QE::PlayerPrefs::SetString(m_Group->GetSelectionKey(), S("Charlie"));
    m_Group->LoadSelection();
    EXPECT_EQ(m_Group->get_SelectedIndex(), 0);
    EXPECT_TRUE(ios::GetDamagedHomeFiles().empty());
}

TEST_F(ItemGroupTest, SelectNextSkipsUnusableItemsAndAnswersFalseWhenAloneUsable)
{
    m_Group->LoadSelection();
    m_B->BasePrice = 100;
    m_B->Refresh();
    EXPECT_TRUE(m_Group->SelectNext(false));
    EXPECT_EQ(m_Group->get_SelectedItem(), m_C);
    EXPECT_TRUE(m_Group->SelectNext(false));
    EXPECT_EQ(m_Group->get_SelectedItem(), m_A) << "wraps round";
    m_C->BasePrice = 100;
    m_C->Refresh();
    EXPECT_FALSE(m_Group->SelectNext(true));
    EXPECT_EQ(m_Group->get_SelectedItem(), m_A);
    ItemGroup* empty = NewGroup("Empty", {});
    EXPECT_FALSE(empty->SelectNext(false));
}

TEST_F(ItemGroupTest, AGroupThatDoesNotStoreOnlyAnnounces)
{
    m_Group->StoreSelection = false;
    m_Group->LoadSelection();
    m_Group->Select(1, true);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"changed:Bravo"}));
    EXPECT_EQ(m_Group->get_SelectedIndex(), 0);
    EXPECT_EQ(m_Group->Instance, nullptr);
    EXPECT_FALSE(QE::PlayerPrefs::HasKey(m_Group->GetSelectionKey()));
}

TEST_F(ItemGroupTest, FailedContentMovesOnAndTriesEachItemOncePerLoad)
{
    GameController* controller = New<GameController>("Controller");
    auto* broken1 = New<BrokenItem>("Broken1");
    auto* broken2 = New<BrokenItem>("Broken2");
    ItemGroup* group = NewGroup("Hats", {m_A, broken1, broken2});
    m_Manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 1);
    m_Manager->Groups->Items()[0] = group;
    group->LoadSelection();
    g_Events.clear();

    // Broken1 fails, the selection moves to Broken2, which fails too, and
    // back to Alpha; the live instance stays Alpha's throughout.
    group->Select(1, false);
    EXPECT_EQ(group->get_SelectedItem(), m_A);
    EXPECT_EQ(U(group->Instance->get_name()), "Alpha");
    EXPECT_EQ(g_Events, (std::vector<std::string>{"changed:Alpha", "failed:Broken2:no content",
                                                   "failed:Broken1:no content"}));
    EXPECT_EQ(ListCount(controller->pendingLoads), 0);

    // With only broken items left the selection stops instead of bouncing.
    m_A->BasePrice = 100;
    m_A->Refresh();
    group->LoadSelection();
    g_Events.clear();
    group->Select(1, false);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"failed:Broken2:no content", "failed:Broken1:no content"}));
    EXPECT_EQ(group->get_SelectedItem(), broken2);
}

// A failed load with no other usable item and none in force: the failed
// item goes in without its content, whether the load fails at once (a
// refused file name, no cache folder) or later (a download or a bundle load
// that fails), so that what waits for the group's item goes on.
TEST_F(ItemGroupTest, AFailedLoadWithNothingInForcePutsTheItemInWithoutItsContent)
{
    GameController* controller = New<GameController>("Controller");
    m_B->BasePrice = 100;
    m_B->Refresh();
    auto* broken = New<BrokenItem>("Broken");
    auto* late = New<LateItem>("Late");
    struct Case
    {
        const char* name;
        Item* failing;
    } cases[] = {{"at once", broken}, {"later", late}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The failing item is the default; the other one is locked.
        ItemGroup* group = NewGroup(c.name, {c.failing, m_B});
        m_Manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 1);
        m_Manager->Groups->Items()[0] = group;
        g_Events.clear();
        group->LoadSelection();
        if (c.failing == late)
        {
            EXPECT_EQ(group->Instance, nullptr) << "nothing goes in while the load runs";
            EXPECT_EQ(ListCount(controller->pendingLoads), 1);
            ASSERT_NE(late->Pending, nullptr);
            ContentCallback* pending = late->Pending;
            late->Pending = nullptr;
            pending->Invoke(false, S("no content"));
        }
        EXPECT_EQ(group->get_SelectedItem(), c.failing);
        ASSERT_NE(group->Instance, nullptr);
        EXPECT_EQ(U(group->Instance->get_name()), U(c.failing->get_name()));
        const std::string name = U(c.failing->get_name());
        EXPECT_EQ(g_Events, (std::vector<std::string>{"changed:" + name, "failed:" + name + ":no content"}));
        EXPECT_EQ(ListCount(controller->pendingLoads), 0);
        group->DestroyInstance();
    }
}

TEST_F(ItemGroupTest, LookupsCountsAndRunRecords)
{
    EXPECT_EQ(m_Manager->FindGroup(S("Boards")), m_Group);
    EXPECT_EQ(m_Manager->FindGroup(S("boards")), nullptr);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kItemGroupNotFound));

    m_B->BasePrice = 100;
    m_B->Refresh();
    auto* product = New<ProductItemB>("Product");
    product->BasePrice = 50;
    product->Refresh();
    ItemGroup* products = NewGroup("Products", {product});
    m_Manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 2);
    m_Manager->Groups->Items()[0] = m_Group;
    m_Manager->Groups->Items()[1] = products;
    m_Store->Coins = 150;
    EXPECT_TRUE(m_Manager->HasPendingUnlock());
    EXPECT_TRUE(m_Manager->HasOwnedUnlock());
    EXPECT_EQ(m_Manager->CountUnlockedPriced(), 0) << "the product kind is left out";
    m_B->SetUnlocked(true);
    EXPECT_EQ(m_Manager->CountUnlockedPriced(), 1);
    EXPECT_EQ(m_Group->CountNewUnlocked(), 3);

    m_Manager->StoreTotals();
    EXPECT_EQ(AppManager::GetInt(S(GameLiterals::kUnlockedItemsTotalKey)), 4);
    m_Manager->CommitItemStates();
    EXPECT_FALSE(m_A->IsNew());
    EXPECT_TRUE(m_A->IsUnlockSeen());
    EXPECT_EQ(m_Group->CountNewUnlocked(), 2);
    EXPECT_TRUE(product->IsUnlockSeen());
}

// Code that needs a group's selected item (the title's world, a run's
// character, the high-score screen's run) and finds none names the group's
// stored default when that names no item (-1, which the group allows) and
// nothing else is chosen: with the group's place in the manager's list and
// where the item is needed. A chosen item, a default of an item and a group
// of no items (whose list, not its default, names nothing) are no such
// damage. A world asked for its character while none is current names the
// characters group's default so.
TEST_F(ItemGroupTest, ADefaultOfNoItemIsNamedWhereTheGameNeedsTheSelection)
{
    ItemGroup* empty = NewGroup("Empty", {});
    ItemGroup* characters = NewGroup(GameLiterals::kCharactersGroupName, {m_A, m_B});
    m_Manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 3);
    m_Manager->Groups->Items()[0] = m_Group;
    m_Manager->Groups->Items()[1] = empty;
    m_Manager->Groups->Items()[2] = characters;
    const std::string damaged = "A value read in field Groups.Array[%].DefaultIndex is damaged: the value -1, which names "
                                "none of the group's items, where ";
    auto line = [&](int group, const std::string& where) {
        std::string text = damaged;
        text.replace(text.find('%'), 1, std::to_string(group));
        return text + where;
    };
    const struct
    {
        const char* name;
        ItemGroup* group;
        int32_t defaultIndex;
        int32_t selected;
        int named;  // the group's place, or -1: nothing named
    } cases[] = {
        {"a default of no item, nothing chosen", m_Group, -1, -1, 0},
        {"an item chosen", m_Group, -1, 1, -1},
        {"a default item", m_Group, 0, 0, -1},
        {"a group of no items", empty, -1, -1, -1},
        {"the characters group", characters, -1, -1, 2},
    };
    Messages();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.group->DefaultIndex = c.defaultIndex;
        c.group->SelectedIndex = c.selected;
        c.group->SelectedItem = c.group->ItemAt(c.selected);
        EXPECT_EQ(m_Manager->NameDefaultOfNoItem(c.group, "it is needed: none is there"), c.named >= 0);
        EXPECT_EQ(Messages(), c.named >= 0 ? std::vector<std::string>{line(c.named, "it is needed: none is there")}
                                           : std::vector<std::string>{});
    }

    WorldItem* world = New<WorldItem>("Alps");
    EXPECT_EQ(world->GetCharacterVariant(), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{line(
                              2, "a run starts with the character it names: the run has none to start with")}));
    characters->SelectedIndex = 1;
    EXPECT_EQ(world->GetCharacterVariant(), nullptr) << "chosen, but not taken up";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ItemGroupTest, ClearNotificationsCancelsThenSchedulesEveryGroupInOrder)
{
    ios::LocalNotification old;
    old.fireDate = 5.0;
    ios::Application::Shared()->ScheduleLocalNotification(old);
    auto sale = [&](Item* item, const char* title, int month) {
        item->BasePrice = 100;
        item->SalePrice = 50;
        item->Title = S(title);
        item->SaleStartMonth = item->SaleEndMonth = month;
        item->SaleStartDay = 1;
        item->SaleEndDay = 10;
    };
    sale(m_C, "C", 6);
    Item* other = NewItem("Other");
    sale(other, "O", 5);
    sale(m_A, "A", 7);
    m_Manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 2);
    m_Manager->Groups->Items()[0] = m_Group;
    m_Manager->Groups->Items()[1] = NewGroup("Others", {other});
    m_Manager->ClearNotifications();
    ASSERT_EQ(Scheduled().size(), 3u);
    EXPECT_EQ(Scheduled()[0].fireDate, FireSeconds(2027, 7, 1));
    EXPECT_EQ(Scheduled()[1].fireDate, FireSeconds(2027, 6, 1));
    EXPECT_EQ(Scheduled()[2].fireDate, FireSeconds(2027, 5, 1));
}

TEST_F(ItemGroupTest, StocksResetAtRunStartAndReportWhenTheRunIsLeft)
{
    GameController* controller = New<GameController>("Controller");
    New<KeptAnalytics>("Analytics");
    WorldItem::Statics().Current = New<WorldItem>("Alps");
    auto* first = New<CountedStock>("Boost");
    auto* second = New<CountedStock>("Boost");
    m_Manager->Stocks = mrt::ArrayNewOf<StockItem*>(mrt::GetClass<StockItem>(), 1);
    m_Manager->Stocks->Items()[0] = first;
    m_Manager->Start();

    first->set_Count(3);
    EXPECT_EQ(second->get_Count(), 3) << "one name, one count";
    second->set_Count(0);
    first->Use();
    EXPECT_EQ(first->UseCount, 0) << "nothing owned: no use";
    EXPECT_EQ(CountedStock::applied, 0);

    first->set_Count(5);
    first->UseCount = 7;
    controller->StateChanged->Invoke(GameController::kStateRunStart);
    EXPECT_EQ(first->UseCount, 0);
    for (int i = 0; i < 3; ++i)
        first->Use();
    EXPECT_EQ(first->get_Count(), 2);
    EXPECT_EQ(CountedStock::applied, 3);
    controller->StateChanged->Invoke(5);
    EXPECT_TRUE(KeptAnalytics::events.empty());
    controller->StateChanged->Invoke(GameController::kStateLeave);
    EXPECT_EQ(KeptAnalytics::events, (std::vector<std::string>{"StockUsed_Boost Uses=3 World=Alps"}));
    EXPECT_EQ(first->UseCount, 0);
    controller->StateChanged->Invoke(GameController::kStateLeave);
    EXPECT_EQ(KeptAnalytics::events.size(), 1u) << "no uses, no event";
}
} // namespace
} // namespace servicetest
