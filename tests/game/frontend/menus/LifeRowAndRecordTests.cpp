// The life counter row, the distance label, and the small records ordered
// or matched by name.
#include "HudTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/DistanceLabel.h"
#include "game/frontend/menus/LifeCounterRow.h"
#include <algorithm>

namespace menutest
{
namespace
{
class LifeCounterRowTest : public HudTest
{
protected:
    // The row at the middle of the HUD camera's view (world origin), with
    // three icons going left.
    LifeCounterRow* NewRow(int32_t mode, int32_t lives)
    {
        m_Controller->worldMode = mode;
        m_Controller->step = lives;
        m_Count = NewGuiText("Lives Count");
        QE::GameObject* object = NewObject("Lives", false, V(0.5f, 0.5f, 10.0f));
        m_Row = object->AddComponent<LifeCounterRow>();
        m_Row->iconPrefab = NewObject("Life Icon");
        m_Row->countText = m_Count;
        m_Row->hudCamera = m_Controller->interfaceCamera;
        object->SetActive(true);
        RunFrame(0.125);
        for (int64_t i = 0; m_Row->icons != nullptr && i < int64_t(m_Row->icons->Length()); ++i)
            Track(*static_cast<Quarn::GameObject*>(m_Row->icons->Items()[i]->m_CachedPtr));
        return m_Row;
    }
    std::string Icons()
    {
        std::string shown;
        for (int64_t i = 0; i < int64_t(m_Row->icons->Length()); ++i)
            shown += SelfActive(m_Row->icons->Items()[i]) ? '1' : '0';
        return shown;
    }
    bool CountShown() { return SelfActive(m_Count->get_gameObject()); }

    QE::GUIText* m_Count = nullptr;
    LifeCounterRow* m_Row = nullptr;
};

TEST_F(LifeCounterRowTest, IconsForFewLivesOneIconAndTheNumberForMany)
{
    NewRow(0, 0);
    ASSERT_EQ(m_Row->icons->Length(), 3u);
    for (int i = 0; i < 3; ++i)
        tweentest::ExpectNear(m_Row->icons->Items()[i]->get_transform()->get_position(), V(-10.0f * float(i), 0, 0), 1e-3f);
    EXPECT_EQ(Icons(), "111") << "0 lives equal the first shown value: nothing changes";
    EXPECT_FALSE(CountShown());

    m_Controller->step = 2;
    RunFrame(0.125);
    EXPECT_EQ(Icons(), "110");
    EXPECT_FALSE(CountShown());
    m_Controller->step = 5;
    RunFrame(0.125);
    EXPECT_EQ(Icons(), "100");
    EXPECT_TRUE(CountShown());
    EXPECT_EQ(GuiText(m_Count), "5");
    m_Controller->step = 3;
    RunFrame(0.125);
    EXPECT_EQ(Icons(), "111");
    EXPECT_FALSE(CountShown());
}

TEST_F(LifeCounterRowTest, AWorldModeWithoutLivesHidesTheRowFromTheStart)
{
    for (int32_t mode : {1, 2})
    {
        NewRow(mode, 2);
        EXPECT_FALSE(SelfActive(m_Row->get_gameObject())) << mode;
        EXPECT_EQ(m_Row->icons, nullptr);
    }
}

TEST_F(HudTest, TheDistanceLabelShowsItsPlaceRoundedDownToItsStepOrTheStoredBestRoundedUp)
{
    const struct
    {
        float x;
        int32_t step;
        bool stored;
        const char* shown;
    } cases[] = {{1499.9f, 500, false, "1000 m"}, {-10.0f, 500, false, "-500 m"}, {500.0f, 500, false, "500 m"},
                 {1234.0f, 100, false, "1200 m"}, {0.0f, 500, true, "124 m"}};
    AppManager::SetFloat(Str(GameLiterals::kBestDistanceKey), 123.2f);
    for (const auto& c : cases)
    {
        QE::TextMesh* text = NewLabel("Distance Text");
        QE::GameObject* object = NewObject("Distance", false, V(c.x, 0, 0));
        auto* label = object->AddComponent<DistanceLabel>();
        EXPECT_EQ(label->step, 500);
        label->textMesh = text;
        label->step = c.step;
        label->showStored = c.stored;
        object->SetActive(true);
        RunFrame(0.125);
        EXPECT_EQ(Text(text->get_text()), c.shown) << c.x;
    }
}

TEST_F(HudTest, ObjectEntriesSortByNameWithDestroyedObjectsLast)
{
    auto entry = [&](const char* name) {
        auto* e = static_cast<ObjectEntry*>(mrt::ObjectNew(mrt::GetClass<ObjectEntry>()));
        e->object = NewObject(name);
        return e;
    };
    std::vector<ObjectEntry*> entries = {entry("beta"), entry("gone one"), entry("Alpha"), entry("alpha"),
                                         entry("gone two"), entry("Éclair"), entry("delta")};
    for (int gone : {1, 4})
        DestroyNow(*static_cast<Quarn::GameObject*>(entries[size_t(gone)]->object->m_CachedPtr));
    std::stable_sort(entries.begin(), entries.end(), [](ObjectEntry* a, ObjectEntry* b) { return a->CompareTo(b) < 0; });
    std::vector<std::string> names;
    for (ObjectEntry* e : entries)
        names.push_back(QE::Object::op_Implicit(e->object) ? Text(e->object->get_name()) : "<gone>");
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Alpha", "beta", "delta", "Éclair", "<gone>", "<gone>"}));
    EXPECT_EQ(entries[5]->CompareTo(entries[6]), 0);
    EXPECT_EQ(entries[0]->CompareTo(nullptr), 1);
    EXPECT_EQ(entries[0]->CompareTo(Str("another kind")), 1);
}

TEST_F(HudTest, NamedEntriesCompareTheirNamesAndNameMatchesAreOrdinal)
{
    auto named = [](const char* name) {
        auto* e = static_cast<NamedEntry*>(mrt::ObjectNew(mrt::GetClass<NamedEntry>()));
        e->name = name != nullptr ? Str(name) : nullptr;
        return e;
    };
    EXPECT_LT(named("apple")->CompareTo(named("Banana")), 0) << "culture order, not code units";
    EXPECT_GT(named("b")->CompareTo(named("A")), 0);
    EXPECT_EQ(named("same")->CompareTo(named("same")), 0);
    EXPECT_GT(named("x")->CompareTo(named(nullptr)), 0) << "a null name sorts first";
    EXPECT_THROW(named("x")->CompareTo(nullptr), mrt::ManagedException);
    auto* alt = static_cast<NamedEntryAlt*>(mrt::ObjectNew(mrt::GetClass<NamedEntryAlt>()));
    alt->name = Str("x");
    EXPECT_THROW(named("x")->CompareTo(alt), mrt::ManagedException) << "another kind";

    NameMatch* match = NameMatch::New(NewObject("Icon"));
    EXPECT_TRUE(match->Matches(NewObject("Icon")));
    EXPECT_FALSE(match->Matches(NewObject("icon")));
    EXPECT_THROW(match->Matches(nullptr), mrt::ManagedException);
}

TEST(FlagMaskTest, EveryBitOfTheMaskIsNeeded)
{
    FlagMask mask{};
    const struct
    {
        int32_t mask, flags;
        bool matches;
    } cases[] = {{0b101, 0b101, true}, {0b101, 0b111, true}, {0b101, 0b100, false}, {0b101, 0b010, false},
                 {0, 0, true},         {-1, -1, true},       {-1, 0x7fffffff, false}};
    for (const auto& c : cases)
    {
        mask.mask = c.mask;
        EXPECT_EQ(mask.Matches(c.flags), c.matches) << c.mask << " " << c.flags;
    }
}
} // namespace
} // namespace menutest
