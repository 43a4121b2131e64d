// The rank-up celebration over the real rank, item and save classes, frame
// by frame: which reward lines a rank gives and where they sit, the counted
// bonus that is credited once at the end of its count, and when the panels
// slide away.
#include "AfterRunTestSupport.h"
#include "game/frontend/menus/RankUpScreen.h"
#include "game/services/ScoredItem.h"

namespace menutest
{
namespace
{
// Places the player at rank 2 with 1000 coins and builds a rank-up screen whose rewards each test
// chooses through items, rank records and bonus records. The screen collects those into lines,
// makes a row per line as time passes, counts a bonus up and credits it, then hides its panel.
// Rewards therefore have to be in place before the frames run, and the tests read the results from
// the rows, the coin balance and the stored paid rank.
class RankUpTest : public AfterRunTest
{
protected:
    void SetUp() override
    {
        AfterRunTest::SetUp();
        m_Ranks = AddRanks({1, 1, 1});
        // Set directly, with no goals claimed: the screen is tested for a rank already reached,
        // not for the way there.
        m_Ranks->Rank = 2;
        AppManager::AddCoins(1000);
    }
    RewardIcon* Icon(const char* name)
    {
        RewardIcon* icon = NewObject(name, true, V(100, 0, 0))->AddComponent<RewardIcon>();
        return icon;
    }
    // The defaults describe an item that qualifies for a line: free and with an icon. A test
    // breaks one condition at a time through the arguments.
    template<class T = Item>
    T* Unlocking(const char* name, int32_t rank, bool withIcon = true, int32_t price = 0)
    {
        T* item = NewItem<T>(name, price);
        item->MinRank = rank;
        if (withIcon)
            item->MenuIcon = Icon((std::string(name) + " Icon").c_str())->get_gameObject();
        return item;
    }
    // Makes an array with a single record, used for both the rank rewards and the bonus rewards.
    // For a bonus, the value is the number of coins.
    static mrt::ArrayOf<RankReward*>* Records(int32_t rank, int32_t value, QE::GameObject* icon)
    {
        auto* record = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
        record->MinRank = rank;
        record->Value = value;
        record->Prefab = icon;
        auto* records = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 1);
        records->Items()[0] = record;
        return records;
    }
    // The screen, which starts its sequence with the next frame.
    RankUpScreen* Screen()
    {
        QE::GameObject* object = NewObject("Rank Up", false);
        RankUpScreen* screen = object->AddComponent<RankUpScreen>();
        screen->backdrop = NewObject("Backdrop", false)->get_transform();
        screen->titleText = NewShadowText("Rank Up Title");
        screen->badgeParent = NewObject("Rank Up Badge")->get_transform();
        QE::GameObject* rowObject = NewObject("Reward Row");
        RankRewardRow* row = rowObject->AddComponent<RankRewardRow>();
        row->root = row->get_transform();
        row->iconParent = Child("Icon Parent", row)->get_transform();
        row->label = ChildText("Reward Label", row);
        row->counter = Child("Counter", row);
        row->counterText = ChildText("Counter Text", row);
        // Moved from the row to the counter, so that switching the counter off hides its number
        // too.
        row->counterText->get_transform()->set_parent(row->counter->get_transform());
        row->rowPanel = NewPanel("Row Panel");
        screen->rowPrefab = row;
        screen->panel = NewPanel("Rank Up Panel");
        screen->panel->get_gameObject()->SetActive(true);
        // The panel needs a frame of its own before it can be shown at once. The screen is still
        // inactive, so this frame takes nothing from its timed sequence.
        RunFrame(0.02);
        screen->panel->ShowImmediate();
        object->SetActive(true);
        return screen;
    }
    // The rows the screen made, from the top down.
    std::vector<RankRewardRow*> Rows(RankUpScreen* screen)
    {
        std::vector<RankRewardRow*> rows;
        for (QE::Object* found : FindAll<RankRewardRow>())
            if (found != screen->rowPrefab)
                rows.push_back(static_cast<RankRewardRow*>(found));
        std::sort(rows.begin(), rows.end(), [](RankRewardRow* a, RankRewardRow* b) {
            return a->root->get_localPosition().y > b->root->get_localPosition().y;
        });
        return rows;
    }
    template<class T>
    static std::vector<QE::Object*> FindAll()
    {
        std::vector<QE::Object*> out;
        auto* all = static_cast<mrt::ArrayOf<QE::Object*>*>(
            QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<T>())));
        for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
            out.push_back(all->Items()[i]);
        return out;
    }

    RankManager* m_Ranks = nullptr;
};

TEST_F(RankUpTest, LinesComeInTheOrderItemsRankBonusOnePerGroupAndOnlyFreeAvailableIconItems)
{
    // Alpha and Beta both qualify in one group, and just the first gets a line. Each item of the
    // second group fails a different test (price, hidden, no icon, rank 3), so that group gives no
    // line at all.
    Item* a = Unlocking("Alpha", 2);
    Item* b = Unlocking("Beta", 2);
    Item* priced = Unlocking("Priced", 2, true, 5);
    Item* hidden = Unlocking("Hidden", 2);
    hidden->Hidden = true;
    Item* bare = Unlocking("Bare", 2, false);
    Item* later = Unlocking("Later", 3);
    ScoredItem* scored = Unlocking<ScoredItem>("Slope", 2);
    AddItems({NewGroup("One", {a, b}), NewGroup("Two", {priced, hidden, bare, later}), NewGroup("Three", {scored})});
    m_Ranks->ExtraRewards = Records(2, 0, Icon("Rank Icon")->get_gameObject());
    m_Ranks->BonusRewards = Records(2, 0, Icon("Bonus Icon")->get_gameObject());
    RankUpScreen* screen = Screen();
    // Asked for directly, before the sequence has run a frame; the rows made later must show the
    // same texts in the same order.
    RankRewardLineList* lines = screen->CollectLines();
    std::vector<std::string> texts;
    for (int32_t i = 0; i < ListCount(lines); ++i)
        texts.push_back(Text(ListAt(lines, i)->text));
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", std::string("Slope") + GameLiterals::kRankUpScoredSuffix,
                                               GameLiterals::kRankUpRankText,
                                               std::string("0") + GameLiterals::kRankUpBonusSuffix}));
    EXPECT_NEAR(ListAt(lines, 2)->textOffsetX, 2.5f, 1e-6f);

    // Four lines take 1.5 + 0.5 + 4 * 1.5 = 8 s, and the panel hides 5 s later, at 13 s. After 9 s
    // all the rows are there and none has left.
    RunFor(9.0);
    std::vector<RankRewardRow*> rows = Rows(screen);
    ASSERT_EQ(rows.size(), 4u);
    const float expectedY[] = {0.0f, -3.0f, -6.0f, -9.0f};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        ASSERT_NE(rows[i], nullptr) << i;
        EXPECT_NEAR(rows[i]->root->get_localPosition().y, expectedY[i], 1e-4f) << i;
        EXPECT_EQ(Text(rows[i]->label->get_Text()), texts[i]);
    }
    EXPECT_FALSE(SelfActive(rows[3]->counter)) << "an amount of 0 has no counter";
    EXPECT_EQ(AppManager::get_Coins(), 1000);
    EXPECT_EQ(rows[0]->iconParent->get_childCount(), 1) << "the icon under its parent";
}

TEST_F(RankUpTest, TheBonusCountsUpWithinASecondThenIsCreditedOnce)
{
    AddItems({});
    m_Ranks->BonusRewards = Records(2, 250, Icon("Bonus Icon")->get_gameObject());
    RankUpScreen* screen = Screen();
    // 1.5 + 0.5 + 1.0 + 0.5 s before the count starts.
    RunFor(3.5);
    std::vector<RankRewardRow*> rows = Rows(screen);
    ASSERT_EQ(rows.size(), 1u) << "the bonus line";
    RankRewardRow* row = rows[0];
    std::vector<int> shown;
    // 12 frames are 1.5 s, enough to see the one-second count finish and then hold at 1000 + 250 =
    // 1250.
    for (int i = 0; i < 12; ++i)
    {
        RunFrame(0.125);
        shown.push_back(std::stoi(Text(row->counterText->get_Text())));
        EXPECT_LE(shown.back(), 1250);
        if (shown.back() < 1250)
        {
            EXPECT_EQ(AppManager::get_Coins(), 1000) << "credited only when the count ends";
        }
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.front(), 1000);
    auto reached = std::find(shown.begin(), shown.end(), 1250);
    ASSERT_NE(reached, shown.end());
    // Index 8 is the ninth frame, so the count is allowed one frame beyond its eight.
    EXPECT_LE(reached - shown.begin(), 8) << "within a second";
    EXPECT_EQ(AppManager::get_Coins(), 1250);
    EXPECT_EQ(AppManager::GetInt(mrt::StringNew(GameLiterals::kPaidRankKey)), 2) << "the rank is paid";
    // This brings the total to 12 s, past the 9.5 s at which a screen with one counted line hides,
    // so a second credit at the end of the sequence would show as well.
    RunFor(7.0);
    EXPECT_EQ(AppManager::get_Coins(), 1250) << "once";
}

// A rank already paid (at the start of the session that found it) counts
// its bonus on the screen but is not credited again; an unpaid one moves the
// mark of the rank paid with its credit.
TEST_F(RankUpTest, ARankAlreadyPaidIsNotCreditedAgain)
{
    AddItems({});
    m_Ranks->BonusRewards = Records(2, 250, Icon("Bonus Icon")->get_gameObject());
    mrt::String* paidKey = mrt::StringNew(GameLiterals::kPaidRankKey);
    // The paid rank equals the current rank before the screen starts, which is what marks this
    // bonus as already credited.
    AppManager::SetInt(paidKey, 2);
    RankUpScreen* screen = Screen();
    // The count starts at 3.5 s and lasts up to 1 s, so at 5 s it has finished while the row is
    // still up.
    RunFor(5.0);
    std::vector<RankRewardRow*> rows = Rows(screen);
    ASSERT_EQ(rows.size(), 1u) << "the bonus line";
    EXPECT_EQ(Text(rows[0]->counterText->get_Text()), "1250") << "counted on the screen";
    EXPECT_EQ(AppManager::get_Coins(), 1000);
    RunFor(6.0);
    EXPECT_EQ(AppManager::get_Coins(), 1000);
    EXPECT_EQ(AppManager::GetInt(paidKey), 2);
}

TEST_F(RankUpTest, ThePanelsHideAfterTheWaitsOfEveryLine)
{
    struct Case
    {
        int32_t bonus;
        // With no bonus there is no line: 1.5 + 0.5 + 5 = 7. A bonus of 0 adds a line without a
        // count, 8.5, and one of 100 adds the second of counting, 9.5.
        double hideAt; // 1.5 + 0.5 + 1.5 per line (+ 1 per count) + 5
    } cases[] = {{-1, 7.0}, {0, 8.5}, {100, 9.5}};
    for (const Case& c : cases)
    {
        AppManager::get_MainStore()->set_Coins(0);
        // Each case starts from an empty item manager and no coins, so nothing registered or
        // credited in the case before adds to this one.
        ItemManager::Statics() = ItemManagerStatics{};
        AddItems({});
        m_Ranks->BonusRewards = c.bonus >= 0 ? Records(2, c.bonus, Icon("Bonus Icon")->get_gameObject()) : nullptr;
        RankUpScreen* screen = Screen();
        double t = 0.0;
        // The limit of 20 s ends the loop if the panel stays up, and the time check then fails
        // instead of the test hanging.
        while (screen->panel->get_IsShown() && t < 20.0)
        {
            RunFrame(0.125);
            t += 0.125;
        }
        // Time is read in steps of 0.125 s, so the tolerance leaves room for about two frames.
        EXPECT_NEAR(t, c.hideAt, 0.3) << "bonus " << c.bonus;
        // Switched off so that this screen does not keep running beside the one of the next case.
        screen->get_gameObject()->SetActive(false);
    }
}
} // namespace
} // namespace menutest
