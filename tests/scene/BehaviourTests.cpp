/*
 * Checks the order in which the behaviour manager updates behaviours, and what happens when one is
 * enabled, disabled or destroyed, also from inside the running update. The tests attach
 * TestBehaviour components, run whole frames and compare the names of the update events logged.
 */
#include "LifecycleTestSupport.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"

using namespace scenetest;

namespace
{
class BehaviourTest : public LifecycleTest
{
protected:
    // Clears the shared event log before the update, so the result covers one frame only.
    std::vector<std::string> RunFrame()
    {
        Events().clear();
        GetBehaviourManager().Update();
        std::vector<std::string> events;
        // Searching backwards from position 0 can match only at the start, so this keeps the
        // entries that begin with "Update " and drops other events.
        for (const std::string& event : Events())
            if (event.rfind("Update ", 0) == 0)
                events.push_back(event);
        return events;
    }
};

typedef std::vector<std::string> Names;

TEST_F(BehaviourTest, QueuesRunInAscendingIndexWhateverTheJoinOrder)
{
    Quarn::GameObject* go = NewGameObject("go");
    AddTestBehaviour(go, "b50", 50);
    AddTestBehaviour(go, "a0", 0);
    AddTestBehaviour(go, "c-100", -100);
    AddTestBehaviour(go, "d0", 0);
    // Lower indices run first, and equal ones keep the order of joining: a0 before d0.
    EXPECT_EQ(RunFrame(), (Names{"Update c-100", "Update a0", "Update d0", "Update b50"}));
}

TEST_F(BehaviourTest, EnablingTwiceJoinsOnceAndInactiveObjectsWait)
{
    Quarn::GameObject* go = NewGameObject("go");
    TestBehaviour* b = AddTestBehaviour(go, "b");
    b->SetEnabled(true);
    EXPECT_EQ(RunFrame(), (Names{"Update b"}));
    b->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_TRUE(RunFrame().empty());

    go->Deactivate(Quarn::kNormalDeactivate);
    b->SetEnabled(true);
    // The enabled flag is set, but the behaviour joins the manager only once its object is active
    // again.
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_TRUE(RunFrame().empty());
    go->Activate();
    EXPECT_EQ(RunFrame(), (Names{"Update b"}));
}

// Joins and leaves from inside an update, each against the expected two frames.
TEST_F(BehaviourTest, ChangesDuringAnUpdateApplyAsSpecified)
{
    struct Case
    {
        const char* name;
        bool secondStartsDisabled;
        std::function<void(TestBehaviour& first, TestBehaviour& second)> duringFirst;
        Names frame1;
        Names frame2;
    };
    // A behaviour that joins during the pass waits for the next frame, while one that leaves is
    // skipped at once. Leaving and rejoining moves it to the end of the queue without a second
    // call in the same frame.
    const Case cases[] = {
        {"enable another: first update next frame", true,
         [](TestBehaviour&, TestBehaviour& second) { second.SetEnabled(true); }, {"Update first"},
         {"Update first", "Update second"}},
        {"disable the next one: skipped now", false,
         [](TestBehaviour&, TestBehaviour& second) { second.SetEnabled(false); }, {"Update first"}, {"Update first"}},
        {"disable and enable itself: goes last", false,
         [](TestBehaviour& first, TestBehaviour&) {
             first.SetEnabled(false);
             first.SetEnabled(true);
         },
         {"Update first", "Update second"}, {"Update second", "Update first"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quarn::GameObject* go = NewGameObject("go");
        TestBehaviour* first = AddTestBehaviour(go, "first");
        TestBehaviour* second = AddTestBehaviour(go, "second");
        if (c.secondStartsDisabled)
            second->SetEnabled(false);
        // The change happens in the first frame only, so the second frame shows its lasting
        // effect.
        bool once = true;
        first->onUpdate = [&] {
            if (once)
                c.duringFirst(*first, *second);
            once = false;
        };
        EXPECT_EQ(RunFrame(), c.frame1);
        EXPECT_EQ(RunFrame(), c.frame2);
        // The callback refers to locals of this loop pass, so the object is destroyed before they
        // go out of scope.
        DestroyObjectWithChecks(go, false);
    }
}

TEST_F(BehaviourTest, ABehaviourDestroyedDuringTheRunIsNotCalled)
{
    Quarn::GameObject* go = NewGameObject("go");
    TestBehaviour* first = AddTestBehaviour(go, "first");
    TestBehaviour* second = AddTestBehaviour(go, "second");
    AddTestBehaviour(go, "third");
    // The callback runs again in the second frame, when the object is already gone. Looking it up
    // by ID avoids touching the old pointer.
    const int secondID = second->GetInstanceID();
    first->onUpdate = [&] {
        if (Exists(secondID))
            DestroyObjectWithChecks(FindObjectInInstanceIDMap(secondID), false);
    };
    EXPECT_EQ(RunFrame(), (Names{"Update first", "Update third"}));
    EXPECT_EQ(RunFrame(), (Names{"Update first", "Update third"}));
}

} // namespace
