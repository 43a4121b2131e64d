// The goal-done banner: notices one after another (slide in, stay, slide
// out), the queue dropped by HideAll, a notice arriving during a slide-out
// waiting for it, and the mission manager announcing finished goals on it
// during a run.
#include "GoalsTestSupport.h"

namespace goalstest
{
namespace
{
class NoticeBannerTest : public GoalsTest
{
protected:
    void SetUp() override
    {
        GoalsTest::SetUp();
        m_Banner = Script<NoticeBanner>(Track(NewGameObject("Banner")));
        ASSERT_EQ(NoticeBanner::get_Instance(), m_Banner);
        m_Banner->label = NewShadowLabel("Banner Label");
        m_Banner->label->get_transform()->set_parent(m_Banner->get_transform());
        m_Banner->shownViewport = V(0.5f, 0.9f, 10.0f);
        m_Banner->hiddenViewport = V(0.5f, 1.5f, 10.0f);
        m_Banner->HideNow();
        ExpectNear(Position(), V(0, 10, 0));

        // The bonus display and panel that share the banner's place, shown.
        m_BonusDisplay = NewBonusPanel("Bonus Display");
        m_BonusPanel = NewBonusPanel("Bonus Panel");
        m_Controller->bonusDisplay = m_BonusDisplay->get_gameObject();
        m_Controller->bonusPanel = m_BonusPanel;
        RunFrame();
        ASSERT_TRUE(m_BonusDisplay->get_IsShown());
        ASSERT_TRUE(m_BonusPanel->get_IsShown());
    }
    MenuPanel* NewBonusPanel(const char* name)
    {
        MenuPanel* panel = Script<MenuPanel>(Track(NewGameObject(name)));
        panel->ShownPoint = V(0.5f, 0.9f, 10.0f);
        panel->HiddenPoint = V(0.5f, 1.5f, 10.0f);
        return panel;
    }
    QE::Vector3 Position() { return m_Banner->get_transform()->get_position(); }
    bool Active() { return m_Banner->get_gameObject()->get_activeInHierarchy(); }
    std::string Shown() { return Text(m_Banner->label->get_Text()); }
    ShownGoal* Notice(const char* text, float scale = 1.0f)
    {
        ShownGoal* goal = Script<ShownGoal>(Track(NewGameObject(text)));
        goal->Description = Str(text);
        goal->TextScale = scale;
        return goal;
    }

    NoticeBanner* m_Banner = nullptr;
    MenuPanel* m_BonusDisplay = nullptr;
    MenuPanel* m_BonusPanel = nullptr;
};

TEST_F(NoticeBannerTest, NoticesShowInOrderEachForItsTime)
{
    m_Banner->Enqueue(Notice("First", 1.5f));
    m_Banner->Enqueue(Notice("Second"));
    m_Banner->Enqueue(Notice("Third"));
    EXPECT_TRUE(Active());
    EXPECT_FALSE(m_BonusDisplay->get_IsShown()) << "the bonus panels make room";
    EXPECT_FALSE(m_BonusPanel->get_IsShown());
    EXPECT_EQ(Shown(), "First");
    EXPECT_FLOAT_EQ(m_Banner->label->get_Scale(), 1.5f);

    // Each stays 3.5 s after its slide-in started, then 0.5 s of slide-out.
    const char* expected[] = {"First", "Second", "Third"};
    for (int notice = 0; notice < 3; ++notice)
    {
        RunFor(0.5);
        ExpectNear(Position(), V(0, 4, 0));
        RunFor(2.875);
        EXPECT_TRUE(m_Banner->get_IsShowing()) << expected[notice];
        EXPECT_EQ(Shown(), expected[notice]);
        RunFor(0.125);
        EXPECT_FALSE(m_Banner->get_IsShowing()) << expected[notice];
        RunFor(0.375);
        EXPECT_EQ(Shown(), expected[notice]) << "still sliding out";
        EXPECT_GT(Position().y, 8.0f);
        RunFor(0.125);
    }
    EXPECT_FALSE(Active()) << "the queue is empty: the banner is off";
    EXPECT_FLOAT_EQ(m_Banner->label->get_Scale(), 1.0f);
}

TEST_F(NoticeBannerTest, HideAllDropsTheWaitingNotices)
{
    m_Banner->Enqueue(Notice("First"));
    m_Banner->Enqueue(Notice("Second"));
    RunFor(1.0);
    m_Banner->HideAll();
    EXPECT_FALSE(m_Banner->get_IsShowing());
    RunFor(0.375);
    EXPECT_TRUE(Active());
    RunFor(0.125);
    EXPECT_FALSE(Active());
    EXPECT_EQ(Shown(), "First");

    // A new notice gets its full time: the hide that the dropped notice had
    // scheduled does not cut it short.
    m_Banner->Enqueue(Notice("Later"));
    EXPECT_EQ(Shown(), "Later");
    RunFor(3.375);
    EXPECT_TRUE(m_Banner->get_IsShowing());
    RunFor(0.125);
    EXPECT_FALSE(m_Banner->get_IsShowing());
}

TEST_F(NoticeBannerTest, ANoticeDuringTheSlideOutFollowsIt)
{
    m_Banner->Enqueue(Notice("First"));
    RunFor(3.625);
    ASSERT_FALSE(m_Banner->get_IsShowing());
    m_Banner->Enqueue(Notice("Second"));
    EXPECT_EQ(Shown(), "First");
    EXPECT_FALSE(m_Banner->get_IsShowing());
    RunFor(0.375);
    EXPECT_TRUE(m_Banner->get_IsShowing());
    EXPECT_EQ(Shown(), "Second");
    RunFor(3.0);
    EXPECT_TRUE(Active());
    EXPECT_EQ(Shown(), "Second");
    RunFor(1.5);
    EXPECT_FALSE(Active());

    // At once: at the hidden point and off.
    m_Banner->Enqueue(Notice("Third"));
    RunFor(1.0);
    m_Banner->HideNow();
    EXPECT_FALSE(Active());
    EXPECT_FALSE(m_Banner->get_IsShowing());
    ExpectNear(Position(), V(0, 10, 0));
}

TEST_F(NoticeBannerTest, FinishedGoalsAreAnnouncedDuringARun)
{
    // The mission manager with its panel and banner made from prefabs.
    GoalsPanel* panelPrefab = Script<GoalsPanel>(Track(NewGameObject("Panel Prefab")));
    panelPrefab->emptyObject = NewChild("Empty", panelPrefab);
    panelPrefab->extraObjectA = NewChild("Extra A", panelPrefab);
    panelPrefab->extraObjectB = NewChild("Extra B", panelPrefab);
    QE::GameObject* holder = QE::GameObject::New(Str("Missions With Displays"));
    Track(*static_cast<Quarn::GameObject*>(holder->m_CachedPtr));
    holder->SetActive(false);
    auto* missions = holder->AddComponent<MissionManager>();
    missions->PanelPrefab = panelPrefab;
    missions->BannerPrefab = m_Banner;
    holder->SetActive(true);
    ASSERT_NE(missions->Banner, nullptr);
    ASSERT_NE(missions->Panel, nullptr);
    EXPECT_EQ(missions->Banner->get_transform()->get_parent(), holder->get_transform());
    EXPECT_EQ(GoalsPanel::get_Instance(), missions->Panel);

    // At the title a finished goal is not shown.
    ShownGoal* goal = Script<ShownGoal>(Track(NewGameObject("Jump")));
    goal->Description = Str("Jump 3 times");
    goal->set_Owner(missions);
    m_Controller->State = GameController::kStateTitle;
    goal->Complete();
    EXPECT_FALSE(missions->Banner->get_IsShowing());

    // During a run the goals panel slides away and the banner shows it.
    ShownGoal* spin = Script<ShownGoal>(Track(NewGameObject("Spin")));
    spin->Description = Str("Spin twice");
    spin->set_Owner(missions);
    m_Controller->State = GameController::kStateRunStart + 1;
    missions->Panel->Show(GoalsPanel::kLayoutMenu, true);
    ASSERT_TRUE(missions->Panel->get_IsShown());
    spin->Complete();
    EXPECT_FALSE(spin->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(missions->Panel->get_IsShown());
    EXPECT_TRUE(missions->Banner->get_IsShowing());
    EXPECT_EQ(Text(missions->Banner->label->get_Text()), "Spin twice");
    EXPECT_EQ(NoticeBanner::get_Instance(), missions->Banner);

    // Showing the panel again clears the banner away.
    missions->Panel->Show(GoalsPanel::kLayoutMenu, true);
    EXPECT_FALSE(missions->Banner->get_IsShowing());
}
} // namespace
} // namespace goalstest
