// The sliding panel: shows and hides as no-ops in their own state, reversal
// during a slide, the immediate forms, the deactivation step with its two
// flags, the start modes, and moves through the controller's interface
// camera or, without a controller, through the main camera.
#include "MenuTestSupport.h"
#include "game/frontend/menus/MenuPanel.h"

namespace menutest
{
namespace
{
// Viewport (0.5, 0.5) is the view's centre; a point one view height above
// it is off screen. The interface camera is centred on the origin with half
// height 5, so these are the world points (0, 0, 0) and (0, 10, 0).
const QE::Vector3 kShown = V(0.5f, 0.5f, 10.0f);
// The third number is the depth in front of the camera. The test cameras stand 10 units from the
// plane z = 0, so a depth of 10 puts the panel on that plane.
const QE::Vector3 kHidden = V(0.5f, 1.5f, 10.0f);

// One test may create several panels, but the fixture remembers only the latest. Active() and
// Alive() therefore answer for the last NewPanel call, while Position() takes its panel as an
// argument.
class MenuPanelTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_Controller = AddController();
    }
    // A panel with the start mode, started by one frame.
    MenuPanel* NewPanel(int32_t startMode, bool destroyOnHide = false, bool keepActive = false)
    {
        Quarn::GameObject& object = Track(NewGameObject("Panel"));
        m_PanelObject = &object;
        MenuPanel* panel = Script<MenuPanel>(object);
        panel->ShownPoint = kShown;
        panel->HiddenPoint = kHidden;
        panel->StartMode = startMode;
        panel->DestroyOnHide = destroyOnHide;
        panel->KeepActive = keepActive;
        m_PanelID = object.GetInstanceID();
        // Awake and OnEnable already ran when the script was added, and Start comes with this
        // frame. The points, the mode and the flags must all be set before it.
        RunFrame();
        return panel;
    }
    QE::Vector3 Position(MenuPanel* panel) { return panel->get_transform()->get_position(); }
    bool Active() const { return m_PanelObject->IsSelfActive(); }
    // Looks the object up by its ID, because m_PanelObject would dangle once the panel has been
    // destroyed.
    bool Alive() const { return FindObjectInInstanceIDMap(m_PanelID) != nullptr; }
    void RunFor(double seconds)
    {
        // Rounds to whole frames of 1/8 s: 0.5 s is 4 frames and 0.875 s is 7. Eighths are exact
        // in binary, so the steps add up without drift.
        for (int i = 0; i < int(seconds * 8.0 + 0.5); ++i)
            RunFrame(0.125);
    }

    GameController* m_Controller = nullptr;
    Quarn::GameObject* m_PanelObject = nullptr;
    int m_PanelID = 0;
};

TEST_F(MenuPanelTest, StartModesPlaceThePanelThroughTheInterfaceCamera)
{
    MenuPanel* shown = NewPanel(MenuPanel::kStartShown);
    EXPECT_TRUE(shown->get_IsShown());
    tweentest::ExpectNear(Position(shown), V(0, 0, 0));

    MenuPanel* hidden = NewPanel(MenuPanel::kStartHidden);
    EXPECT_FALSE(hidden->get_IsShown());
    EXPECT_FALSE(Active());
    tweentest::ExpectNear(Position(hidden), V(0, 10, 0));

    MenuPanel* kept = NewPanel(MenuPanel::kStartHidden, false, true);
    EXPECT_TRUE(Active()) << "a kept panel only moves away";
    tweentest::ExpectNear(Position(kept), V(0, 10, 0));

    MenuPanel* sliding = NewPanel(MenuPanel::kStartSlideIn);
    EXPECT_TRUE(sliding->get_IsShown());
    // The panel counts as shown from the start of its slide, while it is still on its way down
    // from y = 10.
    EXPECT_GT(Position(sliding).y, 0.1f);
    RunFor(1.0);
    tweentest::ExpectNear(Position(sliding), V(0, 0, 0));

    // A mode other than the three above: the panel does not count as shown, yet its object is left
    // switched on.
    MenuPanel* other = NewPanel(7);
    EXPECT_FALSE(other->get_IsShown());
    EXPECT_TRUE(Active());
}

TEST_F(MenuPanelTest, ShowingAShownPanelAndHidingAHiddenOneChangeNothing)
{
    // Sound is on only from the frame after this call. NewPanel runs that frame, so the audio has
    // to be added first for the sounds below to be counted.
    AddAudio();
    MenuPanel* panel = NewPanel(MenuPanel::kStartShown);
    panel->ShowSound = NewSound();
    panel->HideSound = NewSound();
    panel->Show();
    panel->ShowImmediate();
    EXPECT_EQ(Registered(), 0) << "no tween started";
    EXPECT_EQ(OneShots(), 0) << "no sound";
    panel->Hide();
    const int32_t tweens = Registered();
    EXPECT_EQ(tweens, 1);
    EXPECT_EQ(OneShots(), 1) << "the hide sound";
    // A panel on its way out already counts as hidden, so this second call adds neither a tween
    // nor a sound.
    panel->Hide();
    EXPECT_EQ(Registered(), tweens);
    EXPECT_EQ(OneShots(), 1);
    RunFor(1.0);
    EXPECT_FALSE(Active());
    EXPECT_FALSE(panel->get_IsShown());
    tweentest::ExpectNear(Position(panel), V(0, 10, 0));
    panel->Hide();
    panel->HideImmediate();
    EXPECT_EQ(Registered(), 0);
    EXPECT_EQ(OneShots(), 1);
    EXPECT_FALSE(Active());
    panel->Show();
    EXPECT_EQ(OneShots(), 2) << "the show sound";
}

TEST_F(MenuPanelTest, APanelSwitchedOnByOthersReturnsToItsStartStateUnlessAskedOtherwise)
{
    MenuPanel* panel = NewPanel(MenuPanel::kStartHidden);
    EXPECT_FALSE(Active());
    // Switches the object on directly, without going through Show, so the panel has no request to
    // be shown.
    m_PanelObject->Activate();
    RunFrame();
    EXPECT_FALSE(Active()) << "the start-hidden panel went out again";

    // An explicit request in that frame wins over the deferred action.
    m_PanelObject->Activate();
    panel->ShowImmediate();
    RunFrame();
    EXPECT_TRUE(Active());
    EXPECT_TRUE(panel->get_IsShown());
}

TEST_F(MenuPanelTest, HideThenShowReversesFromWhereThePanelIsAndItStaysActive)
{
    MenuPanel* panel = NewPanel(MenuPanel::kStartShown);
    panel->Hide();
    RunFor(0.5);
    // Four frames into the slide the panel must be strictly between y = 0 and y = 10. Otherwise
    // the reversal below would start from an end point and prove nothing.
    const float halfway = Position(panel).y;
    EXPECT_GT(halfway, 0.1f);
    EXPECT_LT(halfway, 9.9f);
    panel->Show();
    EXPECT_TRUE(panel->get_IsShown());
    RunFrame(0.125);
    EXPECT_LT(Position(panel).y, halfway) << "it turns back at once";
    RunFor(2.0);
    EXPECT_TRUE(Active()) << "the pending deactivation never ran";
    tweentest::ExpectNear(Position(panel), V(0, 0, 0));
}

TEST_F(MenuPanelTest, ShowImmediateAfterAHideIsNeverSwitchedOffByThatHide)
{
    MenuPanel* panel = NewPanel(MenuPanel::kStartShown);
    panel->Hide();
    RunFor(0.5);
    panel->ShowImmediate();
    tweentest::ExpectNear(Position(panel), V(0, 0, 0));
    // Runs well past the time at which the interrupted hide would have switched the panel off.
    RunFor(2.0);
    EXPECT_TRUE(panel->get_IsShown());
    EXPECT_TRUE(Active());
}

TEST_F(MenuPanelTest, ASwitchedOffPanelSlidesInFromItsHiddenEdgeUnlessItStartsShown)
{
    for (int32_t mode : {MenuPanel::kStartHidden, MenuPanel::kStartShown})
    {
        MenuPanel* panel = NewPanel(mode);
        panel->HideImmediate();
        EXPECT_FALSE(Active());
        // A place that is neither the shown nor the hidden point, so the check after Show can tell
        // whether the panel was put at its hidden edge first.
        panel->get_transform()->set_position(V(3, 3, 0));
        panel->Show();
        EXPECT_TRUE(Active());
        // No frame has run since Show, so this is where the slide begins: a start-shown panel
        // leaves from (3, 3, 0), a start-hidden one from (0, 10, 0).
        tweentest::ExpectNear(Position(panel), mode == MenuPanel::kStartShown ? V(3, 3, 0) : V(0, 10, 0));
        RunFor(1.0);
        tweentest::ExpectNear(Position(panel), V(0, 0, 0));
    }
}

TEST_F(MenuPanelTest, TheDeactivationStepDestroysOrKeepsByItsFlags)
{
    MenuPanel* doomed = NewPanel(MenuPanel::kStartHidden, true);
    EXPECT_FALSE(doomed->get_IsShown());
    doomed->HideImmediate();
    RunFrame();
    EXPECT_FALSE(Alive()) << "destroyed although it was never shown";

    MenuPanel* kept = NewPanel(MenuPanel::kStartShown, false, true);
    kept->Hide();
    RunFor(1.5);
    EXPECT_TRUE(Active());
    EXPECT_FALSE(kept->get_IsShown());
    tweentest::ExpectNear(Position(kept), V(0, 10, 0));

    MenuPanel* leaving = NewPanel(MenuPanel::kStartShown, true);
    leaving->Hide();
    // Seven frames, 0.875 s, leave the panel alive, and two more, 1.125 s in all, see it gone. The
    // destruction must fall between those times, not at the call to Hide.
    RunFor(0.875);
    EXPECT_TRUE(Alive());
    RunFor(0.25);
    EXPECT_FALSE(Alive()) << "destroyed once the slide out is over";
}

TEST_F(MenuPanelTest, MoveToSlidesOnlyAShownPanelAndReanchorReturnsToTheShownPoint)
{
    MenuPanel* panel = NewPanel(MenuPanel::kStartHidden, false, true);
    // Viewport x = 1 is the right edge. The square view is 10 units wide, so the point is (1 -
    // 0.5) * 10 = 5 in world x, as the shown panel reaches below.
    panel->MoveTo(1.0f, 0.5f, 10.0f);
    EXPECT_EQ(Registered(), 0);
    tweentest::ExpectNear(Position(panel), V(0, 10, 0));
    panel->Reanchor();
    tweentest::ExpectNear(Position(panel), V(0, 10, 0));

    panel->ShowImmediate();
    panel->MoveTo(1.0f, 0.5f, 10.0f);
    RunFor(1.0);
    tweentest::ExpectNear(Position(panel), V(5, 0, 0));
    // MoveTo leaves ShownPoint as it was, which is what gives Reanchor a place to return to.
    tweentest::ExpectNear(panel->ShownPoint, kShown);
    panel->Reanchor();
    tweentest::ExpectNear(Position(panel), V(0, 0, 0));
}

TEST_F(MenuPanelTest, WithoutAControllerMovesGoThroughTheMainCamera)
{
    AddCamera("Main Camera", 100.0f, 0.0f, true);
    // Cleared before the panel starts, so its first placement already has no controller. The
    // interface camera still exists at x = 0, and the main camera's x = 100 shows which of the two
    // was used.
    GameController::Statics().Instance = nullptr;
    MenuPanel* panel = NewPanel(MenuPanel::kStartSlideIn);
    EXPECT_TRUE(panel->get_IsShown());
    RunFor(1.0);
    tweentest::ExpectNear(Position(panel), V(100, 0, 0));
    panel->HideImmediate();
    tweentest::ExpectNear(Position(panel), V(100, 10, 0));
}
} // namespace
} // namespace menutest
