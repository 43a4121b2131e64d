// The goals panel: rows stacked one per call and sliding in, the new-goal
// badge on first sight, rows moving up when one goes, the completion objects
// when no goal is left; showing at the four anchors (rows built once per
// activation), hiding with the height kept, parking at start, and the row
// styling that stops while the game is paused.
#include "GoalsTestSupport.h"

namespace goalstest
{
namespace
{
const QE::Color kNormal(0.5f, 0.5f, 0.5f, 1.0f);
const QE::Color kHighlight(1.0f, 0.8f, 0.0f, 1.0f);
const QE::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

class GoalsPanelTest : public GoalsTest
{
protected:
    void SetUp() override
    {
        GoalsTest::SetUp();
        m_Panel = Script<GoalsPanel>(Track(NewGameObject("Goals")));
        ASSERT_EQ(GoalsPanel::get_Instance(), m_Panel);
        m_Panel->anchorPlay = V(0.5f, 0.8f, 10.0f);
        m_Panel->anchorPaused = V(0.2f, 0.5f, 10.0f);
        m_Panel->anchorMenu = V(0.8f, 0.5f, 10.0f);
        m_Panel->anchorMenuAlt = V(0.8f, 0.2f, 10.0f);
        m_Panel->hiddenPoint = V(1.5f, 0.5f, 10.0f);
        m_Panel->normalColour = kNormal;
        m_Panel->highlightColour = kHighlight;
        m_Panel->rowAnchor = NewChild("Row Anchor", m_Panel, V(0, 2, 0))->get_transform();
        m_Panel->emptyObject = NewChild("Empty", m_Panel);
        m_Panel->extraObjectA = NewChild("Extra A", m_Panel);
        m_Panel->extraObjectB = NewChild("Extra B", m_Panel);

        // The row prefab, out of the way.
        GoalRow* row = Script<GoalRow>(Track(NewGameObject("Row")));
        row->get_transform()->set_position(V(100, 0, 0));
        row->label = NewShadowLabel("Row Label");
        row->label->get_transform()->set_parent(row->get_transform());
        row->checkMark = NewChild("Check", row);
        row->newBadge = NewChild("New", row);
        m_Panel->rowPrefab = row;
        // The mission manager's panel, as if made from its prefab.
        m_Missions->Panel = m_Panel;

        // Start parks the panel.
        RunFrame();
        EXPECT_FALSE(m_Panel->get_gameObject()->get_activeInHierarchy());
        ExpectNear(m_Panel->get_transform()->get_position(), V(10, 0, 0));
    }
    GoalRow* Row(int32_t index) { return ListAt(m_Panel->get_Rows(), index); }
    static float RowY(GoalRow* row) { return row->get_transform()->get_localPosition().y; }
    static QE::Color LabelColour(GoalRow* row) { return MaterialOf(row->label)->get_color(); }
    static bool Active(QE::GameObject* object) { return object->get_activeInHierarchy(); }
    QE::Vector3 Position() { return m_Panel->get_transform()->get_position(); }

    GoalsPanel* m_Panel = nullptr;
};

TEST_F(GoalsPanelTest, RowsComeOnePerCallBelowTheAnchor)
{
    m_Panel->Show(GoalsPanel::kLayoutMenu, true);
    ShownGoal* first = AddGoal("Jump", "Jump 3 times");
    first->MarkSeen(false);
    ShownGoal* second = AddGoal("Spin");
    second->done = true;
    AddGoal("Crash");

    EXPECT_TRUE(m_Panel->AddNewGoal());
    RunFrame(0.01);
    EXPECT_LT(RowY(Row(0)), 2.0f - 5.0f) << "the row slides in from below";
    EXPECT_TRUE(m_Panel->AddNewGoal());
    EXPECT_TRUE(m_Panel->AddNewGoal());
    EXPECT_FALSE(m_Panel->AddNewGoal()) << "every goal has its row";
    RunFor(1.0);
    ASSERT_EQ(ListCount(m_Panel->get_Rows()), 3);
    EXPECT_FLOAT_EQ(RowY(Row(0)), 2.0f);
    EXPECT_FLOAT_EQ(RowY(Row(1)), 0.5f);
    EXPECT_FLOAT_EQ(RowY(Row(2)), -1.0f);
    EXPECT_EQ(LabelText(Row(0)), "Jump 3 times");
    EXPECT_FLOAT_EQ(Row(0)->label->get_transform()->get_localPosition().x, 0.7f) << "no icon: the plain place";

    // The badge marks goals never shown before; showing marks them seen.
    EXPECT_FALSE(Active(Row(0)->newBadge));
    EXPECT_TRUE(Active(Row(1)->newBadge));
    EXPECT_FALSE(Active(Row(0)->checkMark));
    EXPECT_TRUE(Active(Row(1)->checkMark));
    EXPECT_EQ(m_Panel->FindCompletedRow(), Row(1));
    EXPECT_FALSE(second->IsNew());
    EXPECT_FALSE(second->IsCompleted() && second->IsClaimed()) << "seen is not claimed";

    // Removing the top row moves the two others up one place each.
    GoalRow* spin = Row(1);
    m_Panel->RemoveRow(Row(0));
    RunFor(1.0);
    ASSERT_EQ(ListCount(m_Panel->get_Rows()), 2);
    EXPECT_EQ(Row(0), spin);
    EXPECT_FLOAT_EQ(RowY(Row(0)), 2.0f);
    EXPECT_FLOAT_EQ(RowY(Row(1)), 0.5f);

    // Shown again, the goal has no badge.
    EXPECT_TRUE(m_Panel->AddNewGoal());
    EXPECT_FALSE(Active(Row(2)->newBadge));
    EXPECT_EQ(LabelText(Row(2)), "Jump 3 times");
}

TEST_F(GoalsPanelTest, RowsFollowTheGoalList)
{
    m_Panel->Show(GoalsPanel::kLayoutMenu, true);
    AddGoal("A");
    AddGoal("B");
    AddGoal("C");
    while (m_Panel->AddNewGoal())
    {
    }
    RunFor(1.0);
    // B leaves the list and a new instance of A takes the old one's place.
    ListRemoveAt(m_Missions->Goals, 1);
    ListRemoveAt(m_Missions->Goals, 0);
    ShownGoal* newA = AddGoal("A", "A again");
    m_Panel->Refresh();
    RunFor(1.0);
    ASSERT_EQ(ListCount(m_Panel->get_Rows()), 2);
    EXPECT_EQ(Row(0)->get_Goal(), newA);
    EXPECT_EQ(Text(Row(1)->get_GoalName()), "C");
    EXPECT_FLOAT_EQ(RowY(Row(1)), 0.5f);
}

TEST_F(GoalsPanelTest, WithNoGoalLeftTheCompletionObjectsPopEachTime)
{
    SoundAsset* sound = NewSound();
    AddAudio();
    RunFrame();
    m_Panel->doneSound = sound;
    m_Panel->Show(GoalsPanel::kLayoutMenu, true);
    for (int call = 0; call < 2; ++call)
    {
        for (QE::GameObject* object : {m_Panel->emptyObject, m_Panel->extraObjectA, m_Panel->extraObjectB})
            object->SetActive(false);
        EXPECT_FALSE(m_Panel->AddNewGoal());
        for (QE::GameObject* object : {m_Panel->emptyObject, m_Panel->extraObjectA, m_Panel->extraObjectB})
            EXPECT_TRUE(Active(object)) << "call " << call;
        EXPECT_EQ(OneShots(), call + 1);
        RunFor(1.0);
        ExpectNear(m_Panel->extraObjectB->get_transform()->get_localScale(), V(1, 1, 1), 1e-3f);
    }

    // Every goal done: nothing pops.
    m_Missions->LimitGoals = true;
    m_Missions->ClaimedCount = m_Missions->GoalLimit;
    m_Panel->extraObjectA->SetActive(false);
    EXPECT_FALSE(m_Panel->AddNewGoal());
    EXPECT_FALSE(Active(m_Panel->extraObjectA));
    EXPECT_EQ(OneShots(), 2);
}

TEST_F(GoalsPanelTest, ShowMovesToTheLayoutsAnchorAndBuildsRowsOnce)
{
    // Not forced, with no goal: nothing at all, not even a move.
    m_Panel->Show(GoalsPanel::kLayoutPlay, false);
    RunFor(1.0);
    EXPECT_FALSE(Active(m_Panel->get_gameObject()));
    ExpectNear(Position(), V(10, 0, 0));
    m_Missions->ShowPanel(true);
    EXPECT_TRUE(m_Missions->get_PanelShown());
    EXPECT_FALSE(Active(m_Panel->get_gameObject())) << "the mission manager does not force it";

    // Forced: the empty object alone.
    m_Panel->Show(GoalsPanel::kLayoutMenu, true);
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_TRUE(Active(m_Panel->emptyObject));
    EXPECT_FALSE(Active(m_Panel->extraObjectA));
    EXPECT_FALSE(Active(m_Panel->extraObjectB));
    RunFor(1.0);
    ExpectNear(Position(), V(3, 0, 0));

    // Hidden: x and z travel to the hidden point, the height stays; the
    // object goes off after the move. A hidden empty panel takes its extra
    // objects down.
    m_Panel->extraObjectA->SetActive(true);
    m_Panel->Show(GoalsPanel::kLayoutMenuAlt, true);
    RunFor(1.0);
    ExpectNear(Position(), V(3, -3, 0));
    m_Panel->Hide(true);
    EXPECT_FALSE(Active(m_Panel->extraObjectA));
    RunFor(0.375);
    EXPECT_TRUE(Active(m_Panel->get_gameObject()));
    RunFor(0.25);
    EXPECT_FALSE(Active(m_Panel->get_gameObject()));
    ExpectNear(Position(), V(10, -3, 0));

    // With goals: rows built at activation, the panel starting at the
    // target's height; showing again while sliding out keeps the rows.
    AddGoal("A");
    AddGoal("B");
    m_Controller->State = GameController::kStatePaused;
    m_Missions->ShowPanel(true);
    EXPECT_FLOAT_EQ(Position().y, 0.0f) << "moved at once to the anchor's height";
    ASSERT_EQ(ListCount(m_Panel->get_Rows()), 2);
    EXPECT_FLOAT_EQ(RowY(Row(1)), 0.5f);
    EXPECT_FALSE(Active(m_Panel->emptyObject));
    RunFor(1.0);
    ExpectNear(Position(), V(-3, 0, 0));
    GoalRow* kept = Row(0);
    m_Missions->ShowPanel(false);
    EXPECT_FALSE(m_Missions->get_PanelShown());
    RunFor(0.25);
    m_Panel->Show(GoalsPanel::kLayoutPlay, false);
    RunFor(1.0);
    EXPECT_TRUE(Active(m_Panel->get_gameObject())) << "the pending switch-off was cancelled";
    EXPECT_EQ(Row(0), kept);
    EXPECT_EQ(ListCount(m_Panel->get_Rows()), 2);
    ExpectNear(Position(), V(0, 3, 0));
}

TEST_F(GoalsPanelTest, RowsAreRestyledEachFrameUnlessPaused)
{
    ShownGoal* jump = AddGoal("Jump");
    ShownGoal* locked = AddGoal("Locked");
    locked->MinRank = 9;
    jump->TextScale = 0.8f;
    m_Controller->State = GameController::kStateRunStart + 1;
    m_Panel->Show(GoalsPanel::kLayoutPlay, false);
    RunFrame();
    ExpectColor(LabelColour(Row(0)), kWhite);
    // A goal that cannot be offered now takes the normal colour.
    ExpectColor(LabelColour(Row(1)), kNormal);
    EXPECT_FLOAT_EQ(Row(0)->label->get_Scale(), 0.8f);

    // Completed during the run: highlighted at the next frame.
    jump->done = true;
    jump->Description = Str("Jumped");
    RunFrame();
    ExpectColor(LabelColour(Row(0)), kHighlight);
    EXPECT_EQ(LabelText(Row(0)), "Jumped");

    // Paused: no restyling at all.
    m_Controller->State = GameController::kStatePaused;
    ShownGoal* spin = static_cast<ShownGoal*>(Row(1)->get_Goal());
    spin->done = true;
    spin->Description = Str("Spun");
    RunFrame();
    EXPECT_EQ(LabelText(Row(1)), "Locked");

    // The paused layout does not highlight.
    m_Controller->State = GameController::kStateRunStart + 1;
    m_Panel->Show(GoalsPanel::kLayoutPaused, false);
    RunFrame();
    EXPECT_EQ(LabelText(Row(1)), "Spun");
    ExpectColor(LabelColour(Row(1)), kNormal);
}
} // namespace
} // namespace goalstest
