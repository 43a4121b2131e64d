// Items: the unlock rules, the sale window and its notification, the seen
// markers, and the small kinds' effects.
#include "ItemTestSupport.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <optional>

namespace servicetest
{
namespace
{
using ItemsTest = ItemTest;

TEST_F(ItemsTest, UnlockRulesFollowFlagPriceRankAndRequiredItem)
{
    Item* priced = NewItem("Priced", 200);
    Item* ranked = NewItem("Ranked");
    ranked->MinRank = 4;
    Item* hidden = NewItem("Hidden");
    hidden->Hidden = true;
    Item* follower = NewItem("Follower");
    follower->RequiredItem = hidden;

    // Ranks 3 and 4 stand on either side of ranked's MinRank of 4, so the bound is shown to be
    // inclusive. Rank 99 shows that no rank, however high, makes up for a price or a locked
    // required item.
    for (int rank : {1, 3, 4, 99})
    {
        m_Rank->Rank = rank;
        EXPECT_FALSE(priced->IsUnlocked()) << "a priced item must be bought, rank " << rank;
        EXPECT_EQ(ranked->IsUnlocked(), rank >= 4) << rank;
        EXPECT_FALSE(follower->IsUnlocked()) << "its required item never unlocks, rank " << rank;
    }
    // The unlock flag opens the item, except a hidden one.
    follower->SetUnlocked(true);
    priced->SetUnlocked(true);
    hidden->SetUnlocked(true);
    // The follower's own flag is enough here: its required item is hidden and still locked, as the
    // third check shows.
    EXPECT_TRUE(follower->IsUnlocked());
    EXPECT_TRUE(priced->IsUnlocked());
    EXPECT_FALSE(hidden->IsUnlocked());
    // Clearing the flag removes the key, which is the object's name, instead of storing 0. With no
    // flag left, the price of 200 locks the item again.
    priced->SetUnlocked(false);
    EXPECT_FALSE(AppManager::HasKey(S("Priced")));
    EXPECT_FALSE(priced->IsUnlocked());
}

TEST_F(ItemsTest, ACycleOfRequiredItemsNeverUnlocks)
{
    Item* a = NewItem("A");
    Item* b = NewItem("B");
    Item* c = NewItem("C");
    a->RequiredItem = b;
    b->RequiredItem = c;
    c->RequiredItem = a;
    // Following the requirements from a leads to b, c and back to a, so the lookup has to notice
    // the loop and answer false instead of recursing without end.
    EXPECT_FALSE(a->IsUnlocked());
    EXPECT_FALSE(c->IsUnlocked());
    Item* self = NewItem("Self");
    // The shortest possible cycle: the item is its own requirement.
    self->RequiredItem = self;
    EXPECT_FALSE(self->IsUnlocked());
    // Breaking the cycle with an unlock flag opens the chain again.
    c->SetUnlocked(true);
    // With its flag set, c answers before its own requirement is followed. That opens b, which
    // requires c, and then a, which requires b.
    EXPECT_TRUE(a->IsUnlocked());
    EXPECT_TRUE(b->IsUnlocked());
}

TEST_F(ItemsTest, SaleWindowSetsThePriceOrSchedulesItsStart)
{
    // One row of the sale table. A year of -1 makes the window return every year, and an empty
    // notice means that no notification may be scheduled.
    struct Case
    {
        const char* what;
        int year, startMonth, startDay, endMonth, endDay;
        int64_t now;
        bool onSale;
        std::optional<double> notice;
    };
    // A window whose end comes before its start runs over new year: 2 January 2027 lies in the one
    // opened on 20 December 2026, while 10 January waits for 20 December 2027. Equal start and end
    // dates give an empty window that only announces its start. Dates out of range are pulled to
    // the nearest real one: 29 February 2027 becomes the 28th, month 13 with day 0 becomes 1
    // December.
    const Case cases[] = {
        {"winter sale, inside after new year", -1, 12, 20, 1, 5, DateTicks(2027, 1, 2), true, {}},
        {"winter sale, inside before new year", -1, 12, 20, 1, 5, DateTicks(2027, 12, 24), true, {}},
        {"winter sale, just after", -1, 12, 20, 1, 5, DateTicks(2027, 1, 10), false, FireSeconds(2027, 12, 20)},
        {"one-time sale that has passed", 2025, 3, 1, 3, 10, DateTicks(2027, 3, 20), false, {}},
        {"one-time sale ahead", 2028, 3, 1, 3, 10, DateTicks(2027, 3, 20), false, FireSeconds(2028, 3, 1)},
        {"start equal to end, ahead", -1, 6, 1, 6, 1, DateTicks(2027, 5, 15), false, FireSeconds(2027, 6, 1)},
        {"start equal to end, passed", -1, 6, 1, 6, 1, DateTicks(2027, 6, 2), false, FireSeconds(2028, 6, 1)},
        {"29 February of a common year", -1, 2, 29, 3, 5, DateTicks(2027, 1, 1), false, FireSeconds(2027, 2, 28)},
        {"31 April ends on the 30th", -1, 4, 1, 4, 31, DateTicks(2027, 4, 29), true, {}},
        {"month 13 and day 0", -1, 13, 0, 12, 31, DateTicks(2027, 11, 1), false, FireSeconds(2027, 12, 1)},
    };
    Item* item = NewItem("Board", 500);
    item->Title = S("Red board");
    item->SalePrice = 250;
    for (const Case& c : cases)
    {
        // All rows share one item, so a notification left by the row before would upset the count
        // below.
        ios::Application::Shared()->CancelAllLocalNotifications();
        item->SaleYear = c.year;
        item->SaleStartMonth = c.startMonth;
        item->SaleStartDay = c.startDay;
        item->SaleEndMonth = c.endMonth;
        item->SaleEndDay = c.endDay;
        // UpdateSale takes today's date from this clock, so it has to be set before the call.
        g_LocalNow = c.now;
        item->UpdateSale();
        EXPECT_EQ(item->get_Price(), c.onSale ? 250 : 500) << c.what;
        EXPECT_EQ(item->IsOnSale(), c.onSale) << c.what;
        // An assertion rather than an expectation, because the checks below index the first
        // notification.
        ASSERT_EQ(Scheduled().size(), c.notice ? 1u : 0u) << c.what;
        if (c.notice)
        {
            // Exact comparison of doubles works because the dates are whole days: 28 February 2027
            // is 9554 days after 1 January 2001, which is 825465600 seconds.
            EXPECT_EQ(Scheduled()[0].fireDate, *c.notice) << c.what;
            EXPECT_EQ(Scheduled()[0].alertBody, "Sale! Red board is on sale now.");
        }
    }

    // An unlocked item only gets its base price back.
    ios::Application::Shared()->CancelAllLocalNotifications();
    // Same date and window as the third row, which did schedule a notification. The unlock flag is
    // the only thing that prevents it now.
    item->SetUnlocked(true);
    g_LocalNow = DateTicks(2027, 1, 10);
    item->SaleYear = -1;
    item->SaleStartMonth = 12;
    item->SaleStartDay = 20;
    item->SaleEndMonth = 1;
    item->SaleEndDay = 5;
    // A wrong price is planted so that the 500 below can only come from UpdateSale writing the
    // base price.
    item->Price = 1;
    item->UpdateSale();
    EXPECT_EQ(item->get_Price(), 500);
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(ItemsTest, SeenMarkersFollowTheGoalList)
{
    Item* item = NewItem("Jacket");
    EXPECT_TRUE(item->IsNew()) << "never seen";
    // With no goals the mark stands for a count of zero, yet it must differ from having no mark at
    // all, or the item would still read as new.
    item->MarkSeen(false);
    EXPECT_FALSE(item->IsNew()) << "seen with no goals";
    // The slots are left unfilled, since only the length of the list matters to the marker.
    item->Goals = GoalSlots(2);
    EXPECT_TRUE(item->IsNew());
    item->MarkSeen(false);
    // The mark is the length of the list when it was seen. A list of 3 exceeds the stored 2, so
    // the item becomes new again.
    EXPECT_EQ(AppManager::GetInt(item->GetSeenKey()), 2);
    item->Goals = GoalSlots(3);
    EXPECT_TRUE(item->IsNew()) << "new again with a longer goal list";
    // Passing true takes the mark away: the key is deleted, not set to 0.
    item->MarkSeen(true);
    EXPECT_FALSE(AppManager::HasKey(item->GetSeenKey()));

    EXPECT_FALSE(item->IsUnlockSeen());
    item->SetUnlockSeen(true);
    EXPECT_TRUE(item->IsUnlockSeen());
    item->SetUnlockSeen(false);
    EXPECT_FALSE(item->IsUnlockSeen());
    // Clearing a mark that is already gone must do no harm.
    item->SetUnlockSeen(false);
    EXPECT_NE(item->GetSeenKey(), nullptr);
    // The two marks live in the same store, so equal keys would let one overwrite the other.
    EXPECT_NE(U(item->GetSeenKey()), U(item->GetUnlockSeenKey()));
}

TEST_F(ItemsTest, KindsReplaceTheirOperations)
{
    auto* pack = New<StockPackItem>("Pack");
    auto* skip = New<GoalSkipItem>("Skip");
    auto* free = New<FreeItem>("Free");
    auto* product = New<ProductItemB>("Product");
    // Nothing assigned these amounts: 5 and 8000 are what a newly added component starts with.
    EXPECT_EQ(pack->Amount, 5);
    EXPECT_EQ(New<CoinPackItem>("Coins")->Coins, 8000);
    for (Item* item : {static_cast<Item*>(pack), static_cast<Item*>(skip)})
    {
        // These kinds ignore the unlock: the item stays locked and no key under its name reaches
        // the store.
        item->SetUnlocked(true);
        EXPECT_FALSE(item->IsUnlocked()) << U(item->get_name());
        EXPECT_FALSE(AppManager::HasKey(item->get_name()));
    }
    // A price and the hidden mark would each keep a plain item locked; this kind is unlocked in
    // spite of both.
    free->BasePrice = 900;
    free->Hidden = true;
    free->Refresh();
    EXPECT_TRUE(free->IsUnlocked());
    EXPECT_TRUE(product->IsUnlocked());
    // Being unlocked and having the content at hand are separate answers: this kind says yes to
    // the first and no to the second.
    EXPECT_FALSE(product->IsContentAvailable());

    auto* flag = New<PreferenceFlagItem>("Flag");
    flag->PreferenceKey = S("snowfall");
    flag->Apply();
    EXPECT_EQ(QE::PlayerPrefs::GetInt(S("snowfall")), 1);
    flag->Remove();
    EXPECT_FALSE(QE::PlayerPrefs::HasKey(S("snowfall")));

    auto* form = New<FormFactorItem>("Wax");
    // The two factors differ from each other and from the neutral 1.0, so a swapped or skipped
    // write would show.
    form->Glide = 1.5f;
    form->Grip = 0.5f;
    form->Apply();
    EXPECT_EQ(PlayerSkier::Statics().GlideFactor, 1.5f);
    EXPECT_EQ(PlayerSkier::Statics().GripFactor, 0.5f);
    form->Remove();
    EXPECT_EQ(PlayerSkier::Statics().GlideFactor, 1.0f);
    EXPECT_EQ(PlayerSkier::Statics().GripFactor, 1.0f);
}

TEST_F(ItemsTest, ModeAndSlotItemsWriteTheController)
{
    auto* mode = New<ModeItem>("Mode");
    mode->BasePrice = 300;
    mode->Refresh(); // no controller: the price only
    EXPECT_EQ(mode->get_Price(), 300);

    GameController* controller = New<GameController>("Controller");
    mode->Refresh();
    EXPECT_EQ(controller->worldMode, 1);
    mode->SetUnlocked(true);
    // Unlocking alone does not reach the controller. Refresh writes worldMode, 1 while the item is
    // locked and 2 once it is unlocked.
    mode->Refresh();
    EXPECT_EQ(controller->worldMode, 2);

    auto* slot = New<ControllerSlotItem>("Slot");
    slot->SlotObject = slot;
    slot->Apply();
    EXPECT_EQ(controller->itemSlot, slot);
    slot->Remove();
    EXPECT_EQ(controller->itemSlot, nullptr);
}
TEST_F(ItemsTest, SwapAndTextureItemsGoThroughThePoolAndTheMaterialGroups)
{
    New<ObjectPool>("Pool");
    QE::GameObject* crate = NewObject("Crate");
    QE::GameObject* barrel = NewObject("Barrel");
    ObjectPool::Spawn(crate);
    auto* swap = New<PrefabSwapItem>("Swap");
    swap->StandardPrefab = crate;
    swap->ReplacementPrefab = barrel;
    auto* flag = New<FlagTextureItem>("Flag");
    flag->PreferenceKey = S("flag");
    flag->MaterialGroupName = S("Snow");
    flag->TextureName = S("snow_red");

    // Without a texture set switcher only the pool and the preference change.
    swap->Apply();
    flag->Apply();
    // The pool is still found by the standard prefab, though it now hands out the replacement.
    // This is how Remove can find it again and put crate back.
    EXPECT_EQ(ObjectPool::GetPool(crate)->get_Prefab(), barrel);
    EXPECT_EQ(QE::PlayerPrefs::GetInt(S("flag")), 1);
    EXPECT_TRUE(Messages().empty());
    swap->Remove();
    flag->Remove();
    EXPECT_EQ(ObjectPool::GetPool(crate)->get_Prefab(), crate);
    EXPECT_FALSE(QE::PlayerPrefs::HasKey(S("flag")));

    // With one, a named group is looked up (an empty name is not).
    New<TextureSetSwitcher>("Styles");
    swap->Apply();
    // swap was given no group name, so it looks nothing up. flag names the group Snow, which the
    // new switcher does not have, and that costs one message.
    EXPECT_TRUE(Messages().empty());
    flag->Apply();
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(GameLiterals::kMaterialGroupNotFound) + "Snow"}));
    swap->Remove();
    EXPECT_EQ(ObjectPool::GetPool(crate)->get_Prefab(), crate);
}

// A stored preload count sets how many instances the pool makes at once:
// past the most a pool holds ready (100), or below 0, it is named once with
// its place in the list and reads as 1.
TEST_F(ItemsTest, AStoredPreloadCountPastTheMostIsNamedAndReadsAsOne)
{
    // 0 and 100 are the two ends of the accepted range and are kept as they are. The other rows
    // lie outside it and fall back to 1, not to the nearest end.
    const struct
    {
        int32_t stored;
        int32_t made;
        const char* line;  // none when kept
    } cases[] = {
        {INT32_MAX, 1,
         "A value read in field preload.Array[1].count is damaged: the value 2147483647, which is none of its values 0 to "
         "100: it reads as 1"},
        {100000, 1,
         "A value read in field preload.Array[1].count is damaged: the value 100000, which is none of its values 0 to "
         "100: it reads as 1"},
        {-1, 1,
         "A value read in field preload.Array[1].count is damaged: the value -1, which is none of its values 0 to 100: it "
         "reads as 1"},
        {100, 100, nullptr},
        {0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Each row builds its own pool, so the one from the row before must stop being the current
        // instance.
        ObjectPool::Statics().Instance = nullptr;
        QE::GameObject* crate = NewObject("Crate");
        QE::GameObject* barrel = NewObject("Barrel");
        QE::GameObject* holder = NewObject("Pool");
        // The holder stays inactive while the list is filled, because the stored counts are read
        // when the object is activated below.
        holder->SetActive(false);
        ObjectPool* pool = holder->AddComponent<ObjectPool>();
        // The tested count comes second so that the message must give index 1, and the intact
        // first entry must still make its 2 instances.
        const struct
        {
            QE::GameObject* prefab;
            int32_t count;
        } entries[] = {{barrel, 2}, {crate, c.stored}};
        for (const auto& e : entries)
        {
            auto* entry = static_cast<PreloadEntry*>(mrt::ObjectNew(mrt::GetClass<PreloadEntry>()));
            entry->prefab = e.prefab;
            entry->count = e.count;
            ListAdd(pool->preload, entry);
        }
        scenetest::ClearLog();
        holder->SetActive(true);
        ASSERT_EQ(ObjectPool::Statics().Instance, pool);
        EXPECT_EQ(ObjectPool::GetPool(barrel)->get_AvailableCount(), 2);
        EXPECT_EQ(ObjectPool::GetPool(crate)->get_AvailableCount(), c.made);
        std::vector<std::string> lines;
        // Other log lines may appear during activation; only the damage reports are counted.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            if (entry.message.rfind("A value read", 0) == 0)
                lines.push_back(entry.message);
        ASSERT_EQ(lines.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(lines[0], c.line);
        }
    }
}
} // namespace
} // namespace servicetest
