// Goal kinds on the run's events: the message sequence arms and counts once
// per showing and listens exactly once however often it is re-enabled; trigger
// uses by name; the belly-slide time while sliding; the upside-down time
// between 135 and 225 degrees of roll.
#include "GoalTestSupport.h"
#include "game/gameplay/triggers/MessageTrigger.h"

namespace worldtest
{
namespace
{
class EventGoalTest : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        // The message events are static and outlive a test. Assigning a fresh struct drops
        // handlers left by earlier tests, and TearDown does the same before the base takes its
        // world apart.
        MessageTrigger::Statics() = MessageTriggerStatics{};
    }
    void TearDown() override
    {
        MessageTrigger::Statics() = MessageTriggerStatics{};
        GoalTest::TearDown();
    }
    // Each call makes a new sign object, so a goal can recognise an entry only by its name. A goal
    // must be listening, because the event is null while it has no handlers.
    void Show(Player* player, const char* entry)
    {
        QE::GameObject* sign = Wrap<QE::GameObject>(&Track(NewGameObject(entry)));
        MessageTrigger::Statics().MessageShown->Invoke(player, sign);
    }
    static void Pass(Player* player) { MessageTrigger::Statics().NoMessage->Invoke(player); }
    // No obstacle is passed; the sequence goal is expected to react to the player alone.
    static void Break(Player* player) { Breakable::Statics().Broken->Invoke(player, nullptr); }
};

TEST_F(EventGoalTest, ASequenceGoalListensOnceAfterBeingReEnabledAndCountsOncePerShowing)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    SequenceGoal* goal = AddGoal<SequenceGoal>("Signs", [](SequenceGoal* g) {
        // Ten is more than this test ever counts. A goal that reached its target would be
        // deactivated and stop listening halfway through.
        g->Target = 10;
        g->targetName = mrt::StringNew("Sign");
    });
    for (int i = 0; i < 2; ++i)
    {
        goal->set_enabled(false);
        goal->set_enabled(true);
    }
    Show(player, "Sign");
    Pass(player);
    EXPECT_EQ(goal->get_Count(), 1) << "one handler of each kind";
    Pass(player);
    EXPECT_EQ(goal->get_Count(), 1) << "at most once per arming";

    // The earlier arming was used up by the first Pass, so a count here could only come from the
    // wrongly named sign.
    Show(player, "Other sign");
    Pass(player);
    EXPECT_EQ(goal->get_Count(), 1) << "another entry does not arm";

    Show(player, "Sign");
    Break(player);
    Pass(player);
    EXPECT_EQ(goal->get_Count(), 1) << "a broken obstacle disarms";

    // The filter is in force only while the sign is shown and is gone again before the pass. If it
    // were checked at the pass instead, the count would rise to 2.
    goal->playerFilter = mrt::StringNew("someone else");
    Show(player, "Sign");
    goal->playerFilter = nullptr;
    Pass(player);
    EXPECT_EQ(goal->get_Count(), 1) << "the filter applies to the arming";

    goal->set_enabled(false);
    // A delegate becomes null only when its last handler is removed. The goal has been enabled
    // three times by now, so a handler left over from any of them would show here.
    EXPECT_EQ(MessageTrigger::Statics().MessageShown, nullptr);
    EXPECT_EQ(MessageTrigger::Statics().NoMessage, nullptr);
    EXPECT_EQ(Breakable::Statics().Broken, nullptr);
}

TEST_F(EventGoalTest, ATriggerUseGoalCountsUsesOfTheNamedTriggerByTheNamedPlayer)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    auto* ramp = Add<PlayerInteractionTrigger>("Ramp", [](PlayerInteractionTrigger* t) { t->Name = mrt::StringNew("ramp"); });
    auto* sled = Add<PlayerInteractionTrigger>("Sled", [](PlayerInteractionTrigger* t) { t->Name = mrt::StringNew("sled"); });
    TriggerUseGoal* any = AddGoal<TriggerUseGoal>("Any", [](TriggerUseGoal* g) { g->Target = 10; });
    TriggerUseGoal* ramps = AddGoal<TriggerUseGoal>("Ramps", [](TriggerUseGoal* g) {
        g->Target = 10;
        g->triggerFilter = mrt::StringNew("ramp");
    });
    TriggerUseGoal* others = AddGoal<TriggerUseGoal>("Others", [](TriggerUseGoal* g) {
        g->Target = 10;
        g->playerFilter = mrt::StringNew("someone else");
    });
    // Read after the goals are added, since without a listener there is no delegate to invoke. The
    // three goals share it, so each use reaches all of them and only their filters make the counts
    // differ.
    InteractedHandler* raise = PlayerInteractionTrigger::Statics().Interacted;
    ASSERT_NE(raise, nullptr);
    raise->Invoke(ramp, player);
    raise->Invoke(sled, player);
    EXPECT_EQ(any->get_Count(), 2);
    EXPECT_EQ(ramps->get_Count(), 1);
    EXPECT_EQ(others->get_Count(), 0);
}

TEST_F(EventGoalTest, RollsFrom135To225DegreesAreUpsideDown)
{
    QE::GameObject* object = Wrap<QE::GameObject>(&Track(NewGameObject("Probe")));
    struct Case
    {
        float roll;
        bool expected;
    };
    // Both limits belong to the range: 135 and 225 count, 134 and 226 do not. Negative rolls are
    // taken around the circle, so -135 is 225 and counts, while -90 is 270 and does not.
    const Case cases[] = {{0.0f, false},   {134.0f, false}, {135.0f, true},  {180.0f, true},
                          {225.0f, true},  {226.0f, false}, {-135.0f, true}, {-90.0f, false}};
    for (const Case c : cases)
    {
        // The roll passes through a quaternion, so the cases exactly on a limit also have to
        // survive its rounding.
        object->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, c.roll));
        EXPECT_EQ(UpsideDownTimeGoal::IsUpsideDown(object->get_transform()), c.expected) << c.roll;
    }
}

TEST_F(EventGoalTest, TheUpsideDownGoalAddsTimeOnlyWhileThePlayerIsUpsideDown)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    UpsideDownTimeGoal* goal = AddGoal<UpsideDownTimeGoal>("Upside", [](UpsideDownTimeGoal* g) { g->Target = 100.0f; });
    // A quarter turn is well short of 135 degrees, so this frame must add nothing; the same frame
    // at 180 adds its full 0.1 s.
    player->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, 90.0f));
    Frame(0.1);
    EXPECT_FLOAT_EQ(goal->Total, 0.0f);
    player->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, 180.0f));
    Frame(0.1);
    EXPECT_NEAR(goal->Total, 0.1f, 1e-4f);
}

TEST_F(EventGoalTest, TheBellySlideGoalAddsTimeOnlyWhileSliding)
{
    auto* slider = AddStill<PlayerSkierBellyslide>("Slider", V(0.0f, 5.0f));
    // The player stands still, so with a minimum speed above zero the slide could end for lack of
    // speed before the goal sees it.
    slider->slideMinSpeed = 0.0f;
    BellyslideTimeGoal* goal = AddGoal<BellyslideTimeGoal>("Slide", [](BellyslideTimeGoal* g) { g->Target = 100.0f; });
    slider->slideTimer = 0.0f;
    Frame(0.1);
    EXPECT_FLOAT_EQ(goal->Total, 0.0f);
    // Much longer than the 0.1 s frame, so the slide is still running when the goal looks at it;
    // the assertion below confirms that before the total is judged.
    slider->slideTimer = 50.0f;
    Frame(0.1);
    ASSERT_TRUE(slider->get_IsSliding());
    EXPECT_NEAR(goal->Total, 0.1f, 1e-4f);
}
} // namespace
} // namespace worldtest
