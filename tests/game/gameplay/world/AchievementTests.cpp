// The achievement conditions against the simulated game service, which logs
// every unlock and progress report it is sent.
#include "SpawnerTestSupport.h"
#include "game/services/AchievementConditions.h"
#include "game/services/StockItem.h"

namespace spawnertest
{
namespace
{
// A consumable with nothing to do.
struct HeldStock : StockItem
{
    // Both bodies are inert because the tests only use the count held, never the use of the item.
    bool DoCanUse() { return false; }
    void DoApply() {}
};

// The expected text is built from the same literals the service logs with, so the comparison
// covers the whole line and not only the id.
std::string Unlocked(const char* id) { return std::string(GameLiterals::kSimulatedUnlock) + id; }
std::string Progress(const char* id, int value)
{
    // For id gear and value 4 this is the progress prefix, gear, the separator and 4, with no
    // padding around the number.
    return std::string(GameLiterals::kSimulatedProgress) + id + GameLiterals::kSeparator + std::to_string(value);
}
} // namespace

MRT_CLASS(HeldStock, StockItem, "GameTests.dll", "WorldTests", "HeldStock")
{
    // The flags mark both methods as public virtual overrides; they are bound under the names
    // CanUse and Apply, not under their C++ names.
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&HeldStock::DoCanUse>("CanUse", kOverride);
    c.Method<&HeldStock::DoApply>("Apply", kOverride);
}

class AchievementTest : public SpawnerTest
{
protected:
    void SetUp() override
    {
        SpawnerTest::SetUp();
        m_Social = Add<SimulatedSocialService>("Social");
        m_Ranks = Add<RankManager>("Ranks");
        // Reading the messages also empties them, so what the setup logged cannot turn up in a
        // test's first Sent().
        Messages();
    }
    // The id and the fields are set inside Add's callback because a condition evaluates itself on
    // being enabled. A threshold set after Add returned would miss that first check.
    template<class T>
    T* Condition(const char* id, const std::function<void(T*)>& configure = {})
    {
        return Add<T>(id, [&](T* condition) {
            condition->set_Id(mrt::StringNew(id));
            if (configure)
                configure(condition);
        });
    }
    // The service's lines and the conditions' complaints.
    std::vector<std::string> Sent()
    {
        // Each call consumes the log: it returns only the lines since the last call, and lines
        // that fail the filter are lost as well. The search is case-sensitive, hence both
        // spellings, and a group that is not found is reported without either word.
        std::vector<std::string> sent;
        for (const std::string& line : Messages())
            if (line.find("achievement") != std::string::npos || line.find("Achievement") != std::string::npos ||
                line.find("Item group") != std::string::npos)
                sent.push_back(line);
        return sent;
    }
    static void RaiseRankChanged()
    {
        // The delegate is null while no condition is attached. The event carries no rank, so a
        // test sets Rank first and then raises it.
        if (RankChangedHandler* handler = RankManager::Statics().RankChanged)
            handler->Invoke();
    }
    // A negative stock gives a plain item without a HeldStock component, while 0 gives a
    // consumable of which none is held. The two are different cases for the group count.
    Item* NewItem(const char* name, int32_t price, int32_t stock = -1)
    {
        Item* item = Add<Item>(name, [&](Item* i) { i->BasePrice = price; });
        item->Refresh();
        if (stock >= 0)
            item->get_gameObject()->AddComponent<HeldStock>()->set_Count(stock);
        return item;
    }

    SimulatedSocialService* m_Social = nullptr;
    RankManager* m_Ranks = nullptr;
};

TEST_F(AchievementTest, ARankThresholdAlreadyMetUnlocksOnEnableAndOtherwiseOnTheRankThatMeetsIt)
{
    // Rank 5 against threshold 5 shows that the comparison includes equality.
    m_Ranks->Rank = 5;
    Condition<RankAchievement>("rank5", [](RankAchievement* a) { a->Threshold = 5; });
    EXPECT_EQ(Sent(), (std::vector<std::string>{Unlocked("rank5")}));

    Condition<RankAchievement>("rank6", [](RankAchievement* a) { a->Threshold = 6; });
    EXPECT_TRUE(Sent().empty());
    m_Ranks->Rank = 6;
    RaiseRankChanged();
    // The first condition stays attached after unlocking and sends its unlock again on the rank
    // change. The lines come in the order the conditions were created.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Unlocked("rank5"), Unlocked("rank6")}));
}

TEST_F(AchievementTest, HandlersAreAttachedOncePerEnableAndRemovedOnDisable)
{
    struct Case
    {
        const char* kind;
        std::function<AchievementInfo*()> make;
        // A getter rather than a stored pointer, since attaching and detaching change which
        // delegate the field holds, down to null.
        std::function<mrt::Delegate*()> event;
    };
    const Case cases[] = {
        {"rank", [&] { return Condition<RankAchievement>("rank"); }, [] { return RankManager::Statics().RankChanged; }},
        {"group", [&] { return Condition<ItemGroupAchievement>("group"); },
         [] { return ItemManager::Statics().ItemChanged; }},
        {"seen", [&] { return Condition<ItemSeenAchievement>("seen"); }, [&] { return m_Controller->PlayerSpawned; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        AchievementInfo* condition = c.make();
        EXPECT_EQ(mrt::DelegateEntryCount(c.event()), 1);
        condition->set_enabled(false);
        EXPECT_EQ(c.event(), nullptr);
        // Enabling, disabling and enabling again would leave two entries if disabling failed to
        // detach, and the handler would then run twice per event.
        condition->set_enabled(true);
        condition->set_enabled(false);
        condition->set_enabled(true);
        EXPECT_EQ(mrt::DelegateEntryCount(c.event()), 1);
        condition->set_enabled(false);
        EXPECT_EQ(c.event(), nullptr);
    }
}

TEST_F(AchievementTest, AGroupReportsTheSummedCountsOfItsQualifyingItemsOnEverySelectionChange)
{
    // Neither item qualifies: one has a price and no stock, the other is a consumable with 0 held.
    // The group is still reported, with a total of 0.
    Item* locked = NewItem("Locked", 200);
    Item* emptyStock = NewItem("Empty", 200, 0);
    ItemManager* items = AddItems("gear", {locked, emptyStock}, nullptr);
    Condition<ItemGroupAchievement>("gear", [](ItemGroupAchievement* a) { a->GroupName = mrt::StringNew("gear"); });
    EXPECT_EQ(Sent(), (std::vector<std::string>{Progress("gear", 0)})) << "no qualifying items";

    // A free item counts 1, a consumable its number held.
    Item* free = NewItem("Free", 0);
    Item* stock = NewItem("Stock", 200, 3);
    ItemGroup* group = items->Groups->Items()[0];
    // The array is replaced after the condition was enabled, so the total is only right if the
    // condition reads the group anew at each report.
    group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), 4);
    group->Items->Items()[0] = locked;
    group->Items->Items()[1] = emptyStock;
    group->Items->Items()[2] = free;
    group->Items->Items()[3] = stock;
    items->RaiseItemChanged(free);
    // The sum is 0 for the locked item, 0 for the empty stock, 1 for the free item and 3 for the
    // held stock, which makes 4.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Progress("gear", 4)}));
}

TEST_F(AchievementTest, SeenItemsAreCountedWheneverTheControllerSpawnsThePlayer)
{
    Item* a = NewItem("A", 0);
    Item* b = NewItem("B", 0);
    Item* c = NewItem("C", 0);
    AddItems("worlds", {a, b, c}, nullptr);
    // Marked before the condition exists, so the report made on enabling already counts 1.
    a->MarkSeen(false);
    Condition<ItemSeenAchievement>("seen", [](ItemSeenAchievement* s) { s->GroupName = mrt::StringNew("worlds"); });
    EXPECT_EQ(Sent(), (std::vector<std::string>{Progress("seen", 1)}));
    // Marking an item sends nothing by itself; the new total of 2 goes out only with the spawn
    // below. Item b is never marked and stays out of both counts.
    c->MarkSeen(false);
    m_Controller->PlayerSpawned->Invoke(StandIn(V(0.0f, 1.0f)));
    EXPECT_EQ(Sent(), (std::vector<std::string>{Progress("seen", 2)}));
}

TEST_F(AchievementTest, AConditionMissingItsManagerGroupOrServiceDoesNothingAndSaysSoOnce)
{
    // No item manager.
    ItemGroupAchievement* group =
        Condition<ItemGroupAchievement>("nogroup", [](ItemGroupAchievement* a) { a->GroupName = mrt::StringNew("x"); });
    // Enabling has already complained once. This second attempt must stay silent, which the single
    // expected line proves.
    group->Report();
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string(GameLiterals::kAchievementNoItemManager) + "nogroup"}));

    // A manager that does not know the group: its own line, once.
    AddItems("other", {}, nullptr);
    ItemSeenAchievement* seen =
        Condition<ItemSeenAchievement>("unknown", [](ItemSeenAchievement* a) { a->GroupName = mrt::StringNew("x"); });
    // The manager exists now, so the complaint names the group x instead of the condition's id,
    // and again the repeat adds no line.
    seen->Report();
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string(GameLiterals::kItemGroupNotFound) + "x"}));

    // No rank manager, then no game service.
    RankManager::Statics().Instance = nullptr;
    RankAchievement* rank = Condition<RankAchievement>("norank", [](RankAchievement* a) { a->Threshold = 1; });
    RaiseRankChanged();
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string(GameLiterals::kAchievementNoRankManager) + "norank"}));
    // Detached so that the next rank change reaches only the last condition; otherwise this one
    // could add a line of its own once the manager is back.
    rank->set_enabled(false);
    RankManager::Statics().Instance = m_Ranks;
    SocialService::Statics().Instance = nullptr;
    RankAchievement* lonely = Condition<RankAchievement>("lonely", [](RankAchievement* a) { a->Threshold = 1; });
    RaiseRankChanged();
    // The third attempt after enabling and the rank change, and still only one line is expected.
    lonely->Check();
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string(GameLiterals::kAchievementNoSocialService) + "lonely"}));
}

TEST_F(AchievementTest, TheServiceReEvaluatesItsConditionsThroughTheirOverrides)
{
    m_Ranks->Rank = 2;
    RankAchievement* rank = Condition<RankAchievement>("rank2", [](RankAchievement* a) { a->Threshold = 2; });
    // Enabling at rank 2 has already unlocked the achievement. Dropping that line here means the
    // one expected below can only come from CallEvaluate.
    Sent();
    // The call is made through the base type, yet it has to end in the rank check of the derived
    // class.
    AchievementInfo::CallEvaluate(rank);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Unlocked("rank2")}));
}
} // namespace spawnertest
