// The high-score screen over the real save store, item manager and rank
// manager: the rows of the shown item's table (at most five, one below the
// other, whole scores, the default name, a badge of the entry's rank), the
// highlight row of the last run's very entry, the arrows over owned items,
// the empty notice, and the shared picture it holds.
#include "AfterRunTestSupport.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include <limits>
#include "game/services/GameResourceManager.h"
#include "game/services/ScoredItem.h"
#include "game/services/SocialService.h"
#include "render/textures/Texture2D.h"

namespace menutest
{
namespace
{
class HighScoreTest : public AfterRunTest
{
protected:
    void SetUp() override
    {
        AfterRunTest::SetUp();
        m_Controller->State = GameController::kStateSummary;
        for (int i = 0; i < 5; ++i)
        {
            const std::string name = "run" + std::to_string(i);
            m_Items[i] = NewItem<ScoredItem>(name.c_str());
            m_Items[i]->HighScoreKey = Str(("key" + std::to_string(i)).c_str());
        }
        Own(m_Items[0]);
        m_Group = NewGroup(GameLiterals::kHighScoreGroupName, {m_Items[0], m_Items[1], m_Items[2], m_Items[3], m_Items[4]});
        AddItems({m_Group});
        AddRanks({2, 2, 2});
    }
    void TearDown() override
    {
        HighScoreScreen::Statics() = HighScoreScreenStatics{};
        AfterRunTest::TearDown();
    }
    HighScoreRow* RowPrefab(const char* name)
    {
        QE::GameObject* object = NewObject(name, true, V(50, 50, 0));
        HighScoreRow* row = object->AddComponent<HighScoreRow>();
        row->nameText = ChildText("Row Name", row);
        row->scoreText = ChildText("Row Score", row);
        row->badgeParent = Child("Badge", row)->get_transform();
        return row;
    }
    // The screen, started with a frame and then opened (enabled) again, as
    // the controller's panel does after its start.
    HighScoreScreen* Screen(HighScoreEntry* highlight = nullptr)
    {
        QE::GameObject* object = NewObject("Summary", false, V(0, 0, 0));
        HighScoreScreen* screen = object->AddComponent<HighScoreScreen>();
        screen->rowPrefab = RowPrefab("Row");
        screen->highlightRowPrefab = RowPrefab("Highlight");
        screen->nameText = NewShadowText("Item Name");
        screen->picture = Picture();
        screen->panel = NewPanel("Summary Panel");
        screen->runTotalGroup = NewObject("Run Total");
        screen->runTotalText = NewShadowText("Run Total Text");
        screen->previousButton = NewObject("Previous")->AddComponent<MenuButton>();
        screen->nextButton = NewObject("Next")->AddComponent<MenuButton>();
        screen->emptyNotice = NewObject("Empty");
        screen->serviceButton = NewObject("Service");
        screen->highlightEntry = highlight;
        object->SetActive(true);
        RunFrame(0.02);
        object->SetActive(false);
        object->SetActive(true);
        return screen;
    }
    // A renderer with a material of its own that has a main texture.
    QE::Renderer* Picture()
    {
        Quarn::GameObject& object = Track(CreateGameObjectWithComponents("Picture", "Transform", "MeshRenderer", nullptr));
        object.Activate();
        auto* renderer = object.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        Quarn::Material* material = Produce<Quarn::Material>();
        material->GetSavedProperties().m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(Str("_MainTex")))];
        renderer->SetMaterialID(0, material->GetInstanceID());
        return Wrap<QE::Renderer>(renderer);
    }
    static void AddScore(mrt::String* key, const char* name, int32_t rank, float score)
    {
        AppManager::get_MainStore()->AddHighScore(key, Str(name), rank, score);
    }
    static float RowY(HighScoreRow* row) { return row->get_transform()->get_localPosition().y; }
    static std::vector<HighScoreRow*> Rows(HighScoreScreen* screen)
    {
        std::vector<HighScoreRow*> rows;
        for (int32_t i = 0; i < ListCount(screen->rows); ++i)
            rows.push_back(ListAt(screen->rows, i));
        return rows;
    }
    static std::string BadgeOf(HighScoreRow* row)
    {
        QE::Transform* parent = row->badgeParent;
        return parent->get_childCount() == 0 ? "<none>" : NameOf(parent->GetChild(0)->get_gameObject());
    }

    ScoredItem* m_Items[5] = {};
    ItemGroup* m_Group = nullptr;
};

TEST_F(HighScoreTest, SevenEntriesShowFiveRowsOneBelowTheOther)
{
    mrt::String* key = m_Items[0]->HighScoreKey;
    const float scores[] = {1234.9f, 900, 800, 700, 600, 500, 400};
    for (int i = 0; i < 7; ++i)
        AddScore(key, i == 1 ? "" : "Ann", 1, scores[i]);
    HighScoreEntry* third = ListAt(AppManager::GetHighScores(key), 2);
    HighScoreScreen* screen = Screen(third);
    std::vector<HighScoreRow*> rows = Rows(screen);
    ASSERT_EQ(rows.size(), 5u);
    const float expectedY[] = {0.0f, -1.5f, -3.0f, -4.5f, -6.0f};
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_NEAR(RowY(rows[k]), expectedY[k], 1e-4f) << k;
    EXPECT_EQ(Text(rows[0]->scoreText->get_Text()), "1234");
    EXPECT_EQ(Text(rows[1]->nameText->get_Text()), GameLiterals::kHighScoreDefaultName);
    EXPECT_EQ(Text(rows[0]->nameText->get_Text()), "Ann");
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(NameOf(rows[k]->get_gameObject()).rfind(k == 2 ? "Highlight" : "Row", 0), 0u)
            << "only the very entry of the last run uses the highlight row: " << k;
    EXPECT_FALSE(Active(screen->emptyNotice));
    EXPECT_EQ(Text(screen->nameText->get_Text()), "run0");

    // An equal-looking entry is not the entry.
    screen->highlightEntry = HighScoreEntry::New(third->Name, third->Score, third->RankNumber);
    screen->Refresh();
    for (HighScoreRow* row : Rows(screen))
        EXPECT_EQ(NameOf(row->get_gameObject()).rfind("Row", 0), 0u);
}

// An entry whose name is blanks alone shows the default name, as one
// without a name does.
TEST_F(HighScoreTest, ANameOfBlanksAloneShowsTheDefaultName)
{
    mrt::String* key = m_Items[0]->HighScoreKey;
    AddScore(key, "   ", 1, 890);
    AddScore(key, "", 1, 800);
    AddScore(key, " Ann", 1, 700);
    std::vector<HighScoreRow*> rows = Rows(Screen(nullptr));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Text(rows[0]->nameText->get_Text()), GameLiterals::kHighScoreDefaultName);
    EXPECT_EQ(Text(rows[1]->nameText->get_Text()), GameLiterals::kHighScoreDefaultName);
    EXPECT_EQ(Text(rows[2]->nameText->get_Text()), " Ann");
}

TEST_F(HighScoreTest, RankBadgesAreClampedToTheRankList)
{
    mrt::String* key = m_Items[0]->HighScoreKey;
    AddScore(key, "a", 0, 50);
    AddScore(key, "b", -4, 40);
    AddScore(key, "c", 2, 30);
    AddScore(key, "d", 9, 20);
    HighScoreScreen* screen = Screen();
    std::vector<HighScoreRow*> rows = Rows(screen);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(BadgeOf(rows[0]).rfind("Small1", 0), 0u);
    EXPECT_EQ(BadgeOf(rows[1]).rfind("Small1", 0), 0u);
    EXPECT_EQ(BadgeOf(rows[2]).rfind("Small2", 0), 0u);
    EXPECT_EQ(BadgeOf(rows[3]).rfind("Small3", 0), 0u);
    EXPECT_NEAR(rows[0]->badgeParent->GetChild(0)->get_localScale().x, 0.5f, 1e-5f);

    // Without small badges the emblem; with no ranks at all no badge.
    RankManager* ranks = RankManager::get_Instance();
    ranks->Ranks->Items()[0]->SmallBadge = nullptr;
    screen->Refresh();
    EXPECT_EQ(BadgeOf(Rows(screen)[0]).rfind("Emblem1", 0), 0u);
    ranks->Ranks = mrt::ArrayNewOf<Rank*>(mrt::GetClass<Rank>(), 0);
    screen->Refresh();
    EXPECT_EQ(BadgeOf(Rows(screen)[0]), "<none>");
}

// A saved entry may hold any rank number and any finite score: the least
// rank number shows the first rank (its index once overflowed past the
// list), the greatest the last, and a score beyond every integer the most
// one there is.
TEST_F(HighScoreTest, ExtremeRankNumbersAndScoresShowTheNearestRankAndTheMostScore)
{
    mrt::String* key = m_Items[0]->HighScoreKey;
    AddScore(key, "least", std::numeric_limits<int32_t>::min(), 3e38f);
    AddScore(key, "most", std::numeric_limits<int32_t>::max(), -3e38f);
    std::vector<HighScoreRow*> rows = Rows(Screen());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(BadgeOf(rows[0]).rfind("Small1", 0), 0u) << BadgeOf(rows[0]);
    EXPECT_EQ(BadgeOf(rows[1]).rfind("Small3", 0), 0u) << BadgeOf(rows[1]);
    EXPECT_EQ(Text(rows[0]->scoreText->get_Text()), "2147483647");
    EXPECT_EQ(Text(rows[1]->scoreText->get_Text()), "-2147483648");
}

TEST_F(HighScoreTest, ArrowsStepOverUnownedItemsAndHideAtTheEnds)
{
    HighScoreScreen* screen = Screen();
    EXPECT_FALSE(Active(screen->previousButton->get_gameObject()));
    EXPECT_FALSE(Active(screen->nextButton->get_gameObject())) << "only the first item is owned";
    screen->ShowPrevious();
    EXPECT_EQ(screen->index, 0);
    EXPECT_TRUE(Active(screen->emptyNotice)) << "no table: the notice";
    EXPECT_TRUE(Rows(screen).empty());

    Own(m_Items[1]);
    Own(m_Items[4]);
    screen->Refresh();
    EXPECT_TRUE(Active(screen->nextButton->get_gameObject()));
    screen->nextButton->Click();
    EXPECT_EQ(screen->index, 1);
    screen->nextButton->Click();
    EXPECT_EQ(screen->index, 4) << "items 2 and 3 are not owned";
    EXPECT_TRUE(Active(screen->previousButton->get_gameObject()));
    EXPECT_FALSE(Active(screen->nextButton->get_gameObject()));
    screen->ShowNext();
    EXPECT_EQ(screen->index, 4);
    screen->previousButton->Click();
    EXPECT_EQ(screen->index, 1);
}

TEST_F(HighScoreTest, ThePreviousPictureIsReleasedOnEveryStepAndWhenDisabled)
{
    Script<GameResourceManager>(Track(NewGameObject("Resources")));
    auto count = [](ScoredItem* item) {
        SharedAssetEntry* entry = nullptr;
        return GameResourceManager::get_Instance()->SharedAssets->TryGetValue(item->TextureName, entry) ? entry->RefCount
                                                                                                        : 0;
    };
    for (ScoredItem* item : m_Items)
    {
        Texture2D* texture = Produce<Texture2D>();
        texture->SetName(Text(item->TextureName).c_str());
        GameResourceManager::AddReferences(Wrap<QE::Texture>(texture), nullptr, 1);
    }
    Own(m_Items[1]);
    HighScoreScreen* screen = Screen();
    EXPECT_EQ(count(m_Items[0]), 2);
    ASSERT_NE(screen->picture->get_material()->get_mainTexture(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        screen->ShowNext();
        screen->ShowPrevious();
    }
    EXPECT_EQ(count(m_Items[0]), 2);
    EXPECT_EQ(count(m_Items[1]), 1) << "released again on every step away";
    screen->get_gameObject()->SetActive(false);
    EXPECT_EQ(count(m_Items[0]), 1);
}

// The screen starts from its group's selected item, which is the group's
// stored default until the player chooses another: a default of no item (-1,
// which the group itself allows) with nothing chosen leaves the screen no
// item, and is named as damage of the item manager's stored group, with the
// group's place in the manager's list; the screen's failure to show an item
// is as before. A chosen item is shown whatever the default.
TEST_F(HighScoreTest, AGroupsDefaultOfNoItemIsNamedWhereTheScreenNeedsTheSelectedItem)
{
    AddItems({NewGroup("Other", {}), m_Group});
    m_Group->DefaultIndex = -1;
    m_Group->SelectedIndex = -1;
    Messages();
    HighScoreScreen* screen = Screen();
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "A value read in field Groups.Array[1].DefaultIndex is damaged: the value -1, which names none of "
                           "the group's items, where the high-score screen shows the item it names: the screen has none "
                           "to show");
    for (size_t i = 1; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].find("DefaultIndex"), std::string::npos) << "named once: " << messages[i];
    EXPECT_EQ(screen->get_CurrentItem(), nullptr);

    m_Group->SelectedIndex = 0;
    screen->get_gameObject()->SetActive(false);
    screen->get_gameObject()->SetActive(true);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Text(screen->nameText->get_Text()), "run0");
}
} // namespace
} // namespace menutest
