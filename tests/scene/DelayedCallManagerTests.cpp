/*
 * Exercises the delayed call manager by scheduling calls, moving a test clock and comparing the
 * exact order of what happened. The call and cleanup callbacks append to one global event list,
 * which TakeEvents empties, so each expectation covers just the events since the previous take.
 * Time moves only through AdvanceFrame, and calls run when Update is given a mask that shares a
 * bit with their mode. The order of scheduling, advancing and updating is therefore the substance
 * of each test.
 */
#include "ManagerTestSupport.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"

using namespace scenetest;

namespace
{
// What the calls did, in order: "run <tag>" and "clean <tag>".
std::vector<std::string> g_Events;

struct CallData
{
    std::string tag;
    // Optional work done inside the callback.
    std::function<void()> action;
};

// The manager takes plain function pointers, which cannot carry a fixture pointer, so the tag
// arrives through the user data and the result goes to the global list.
void RecordCall(Object*, void* userData)
{
    CallData* data = static_cast<CallData*>(userData);
    // The run is recorded before the action starts, so events caused by the action follow it in
    // the list.
    g_Events.push_back("run " + data->tag);
    if (data->action)
        data->action();
}

void RecordCleanup(void* userData)
{
    CallData* data = static_cast<CallData*>(userData);
    g_Events.push_back("clean " + data->tag);
}

void OtherCall(Object*, void*) {}

class DelayedCallManagerTest : public ManagerTest
{
protected:
    // The event list outlives a single test, so it is cleared here. The manager also has to be in
    // the table, because ScheduleObjectDestruction takes no manager argument and reports an error
    // when the slot is empty.
    void SetUp() override
    {
        ManagerTest::SetUp();
        g_Events.clear();
        m_Time = &InstallTimeManager();
        m_Calls = Produce<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        m_Object = Produce<Quarn::GameObject>();
    }

    // The manager holds a raw pointer to the returned data until the call is cleaned up. Each item
    // has its own allocation, so that pointer stays valid when m_Data grows and moves its
    // elements.
    CallData& Data(const std::string& tag)
    {
        m_Data.push_back(std::make_unique<CallData>());
        m_Data.back()->tag = tag;
        return *m_Data.back();
    }

    // With the default rate of 0 the call runs once; a rate other than 0, such as 0.1 or -1, makes
    // it repeat.
    void Schedule(const std::string& tag, int mode, float delay, float rate = 0.0f)
    {
        m_Calls->ScheduleCall(&RecordCall, m_Object->GetInstanceID(), &Data(tag), &RecordCleanup, mode, delay, rate);
    }

    static std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(g_Events);
        return events;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Quarn::GameObject* m_Object = nullptr;
    std::vector<std::unique_ptr<CallData>> m_Data;
};

using Events = std::vector<std::string>;

// A call runs when its mode and the update mask have a bit in common: 7 is 4 + 2 + 1 and so runs
// for mask 4, while 32 and mask 2 share nothing.
TEST_F(DelayedCallManagerTest, ADueCallRunsOnlyAtTheRunPointsItsModeAllows)
{
    const struct
    {
        int mode;
        int mask;
        bool runs;
    } cases[] = {
        {1, 1, true}, {1, 2, false}, {2, 2, true}, {2, 4, false}, {4, 4, true}, {16, 16, true},
        {32, 32, true}, {32, 2, false}, {7, 1, true}, {7, 4, true}, {67, 1, true}, {67, 64, true},
    };
    for (const auto& c : cases)
    {
        Schedule("call", c.mode, 0.0f);
        m_Calls->Update(c.mask);
        EXPECT_EQ(TakeEvents(), c.runs ? (Events{"run call", "clean call"}) : Events{}) << c.mode << "/" << c.mask;
        // Calls that did not run are still pending and would leak into later cases: the mode 1
        // call left from {1, 2} would run at {7, 1}. Events from the clearing itself are thrown
        // away as well.
        m_Calls->ClearAll();
        TakeEvents();
    }
}

TEST_F(DelayedCallManagerTest, CallsRunInTimeOrderOnceTheirTimeHasCome)
{
    Schedule("late", 2, 0.4f);
    Schedule("early", 2, 0.1f);
    Schedule("first-equal", 2, 0.2f);
    Schedule("second-equal", 2, 0.2f);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{});
    // At 0.25 the calls for 0.1 and 0.2 are due and the one for 0.4 is not; it follows after the
    // second step, at 0.5. The updates with masks 1 and 4 show that being due is not enough
    // without a matching mode.
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(1);
    m_Calls->Update(4);
    EXPECT_EQ(TakeEvents(), Events{});
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run early", "clean early", "run first-equal", "clean first-equal",
                                    "run second-equal", "clean second-equal"}));
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run late", "clean late"}));
}

TEST_F(DelayedCallManagerTest, ANextFrameCallWaitsForTheNextFrame)
{
    // Mode 10 is 8 + 2. It runs at the same point as mode 2, but the added 8 holds it back for the
    // current frame even though its delay is zero, however many updates that frame has.
    Schedule("next", 10, 0.0f);
    m_Calls->Update(2);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{});
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(4);
    EXPECT_EQ(TakeEvents(), Events{});
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run next", "clean next"}));
}

TEST_F(DelayedCallManagerTest, ARepeatingCallRunsOncePerUpdateWhateverItsRate)
{
    // Rate 0.1 behind by a quarter second, rate 0 and rate -1 (polled each
    // frame) all stay due; none runs twice in one update.
    Schedule("tenth", 2, 0.0f, 0.1f);
    Schedule("zero", 2, 0.0f, 0.0f);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run tenth", "run zero", "clean zero"}));
    Schedule("poll", 2, 0.0f, -1.0f);
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(2);
    // The next time counts from the previous due time, not from the current one. "tenth" ran for 0
    // and then for 0.1, so its next time is 0.2, which is still due at 0.25 in the following
    // update. Counted from 0.25 it would be 0.35 and would not run there. "poll" comes first
    // because its time of 0 is before 0.1.
    EXPECT_EQ(TakeEvents(), (Events{"run poll", "run tenth"}));
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run poll", "run tenth"}));
    EXPECT_EQ(m_Calls->GetCalls().size(), 2u);
}

// Records of calls that ran or were cancelled make room for later ones: a
// later call carries only its own time, frame, repeat and user data, and
// calls of an equal time keep the order they were scheduled in.
TEST_F(DelayedCallManagerTest, ALaterCallKeepsNothingOfAnEarlierOne)
{
    Schedule("repeating", 2, 0.0f, 0.1f);
    Schedule("once", 2, 0.0f);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run repeating", "run once", "clean once"}));
    // Null for the last two arguments means no filter, so every call of this object with this
    // callback goes. A cancelled call still gets its cleanup, without a run.
    m_Calls->CancelCalls(m_Object->GetInstanceID(), &RecordCall, nullptr, nullptr);
    EXPECT_EQ(TakeEvents(), Events{"clean repeating"});

    Schedule("first-equal", 2, 0.2f);
    Schedule("next-frame", 10, 0.0f);
    Schedule("second-equal", 2, 0.2f);
    Schedule("third-equal", 2, 0.2f);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{});
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run next-frame", "clean next-frame", "run first-equal", "clean first-equal",
                                    "run second-equal", "clean second-equal", "run third-equal", "clean third-equal"}));
    // A repeat rate of 0.1 carried over from the cancelled call would make one of the later calls
    // run again here, so an empty result proves that none was inherited.
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{});
    EXPECT_TRUE(m_Calls->GetCalls().empty());
}

TEST_F(DelayedCallManagerTest, ACallOfADestroyedObjectIsDroppedWithItsCleanupOnce)
{
    Schedule("repeat", 2, 0.1f, 0.1f);
    Destroy(m_Object);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{}); // not due yet
    // Destroying the object does not drop its call at once; the call stays until it comes due.
    // Then it is cleaned up without a run, and despite its rate it is not scheduled again, so the
    // second update adds nothing.
    AdvanceFrame(*m_Time, 0.25);
    m_Calls->Update(2);
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), Events{"clean repeat"});
    EXPECT_TRUE(m_Calls->GetCalls().empty());
}

TEST_F(DelayedCallManagerTest, CallsMadeOrCancelledInsideACallbackTakeEffectAtOnce)
{
    CallData& first = Data("first");
    first.action = [this] {
        Schedule("scheduled-inside", 2, -1.0f); // already due
        // "first" and "kept" have the same object and callback as "later", so the predicate on the
        // user data is what limits the cancelling to one call.
        m_Calls->CancelCalls(m_Object->GetInstanceID(), &RecordCall,
                             [](void* data, void*) { return int(static_cast<CallData*>(data)->tag == "later"); }, nullptr);
    };
    // Scheduled directly, because Schedule would create fresh data without the action.
    m_Calls->ScheduleCall(&RecordCall, m_Object->GetInstanceID(), &first, &RecordCleanup, 2, 0.0f, 0.0f);
    Schedule("later", 2, 0.0f);
    Schedule("kept", 2, 0.0f);
    m_Calls->Update(2);
    // "later" is cleaned up while "first" is still running, hence before the cleanup of "first".
    // The call added inside is already due, yet it waits for the next update instead of joining
    // the running one.
    EXPECT_EQ(TakeEvents(), (Events{"run first", "clean later", "clean first", "run kept", "clean kept"}));
    m_Calls->Update(2);
    EXPECT_EQ(TakeEvents(), (Events{"run scheduled-inside", "clean scheduled-inside"}));
}

TEST_F(DelayedCallManagerTest, CancelByCallbackRemovesOnlyThatObjectsMatchingCalls)
{
    Quarn::GameObject* other = Produce<Quarn::GameObject>();
    Schedule("mine", 2, 1.0f);
    // These two calls each differ from "mine" in one respect, the callback or the object, so a
    // cancel that ignored either would remove too much.
    m_Calls->ScheduleCall(&OtherCall, m_Object->GetInstanceID(), &Data("other-callback"), &RecordCleanup, 2, 1.0f, 0.0f);
    m_Calls->ScheduleCall(&RecordCall, other->GetInstanceID(), &Data("other-object"), &RecordCleanup, 2, 1.0f, 0.0f);
    m_Calls->CancelCallsByCallback(m_Object->GetInstanceID(), &RecordCall, nullptr);
    EXPECT_EQ(TakeEvents(), Events{"clean mine"});
    m_Calls->CancelCallsByCallback(m_Object->GetInstanceID(), nullptr, &OtherCall);
    EXPECT_EQ(TakeEvents(), Events{"clean other-callback"});
    EXPECT_EQ(m_Calls->GetCalls().size(), 1u);
}

TEST_F(DelayedCallManagerTest, TearingDownRunsTheCallsMarkedForItWhoseObjectsExist)
{
    Quarn::GameObject* gone = Produce<Quarn::GameObject>();
    // None of the calls is due at teardown. Mode 67 is 64 + 2 + 1 and mode 3 lacks the 64, so
    // "invoke" is cleaned up without running. "gone" has the 64, but its object no longer exists,
    // so it too gets just its cleanup.
    Schedule("destroy-later", 67, 5.0f);
    Schedule("invoke", 3, 5.0f);
    m_Calls->ScheduleCall(&RecordCall, gone->GetInstanceID(), &Data("gone"), &RecordCleanup, 67, 6.0f, 0.0f);
    Destroy(gone);

    Destroy(m_Calls);
    EXPECT_EQ(TakeEvents(), (Events{"run destroy-later", "clean destroy-later", "clean invoke", "clean gone"}));
    EXPECT_EQ(GetManagerPtrFromTable(kDelayedCallManagerSlot), nullptr);
}
TEST_F(DelayedCallManagerTest, ScheduledDestructionRunsWhenItsTimeHasCome)
{
    Quarn::GameObject* doomed = Produce<Quarn::GameObject>();
    Forget(doomed);
    // The id is kept because doomed must not be dereferenced once the destruction has run.
    const int id = doomed->GetInstanceID();
    ScheduleObjectDestruction(doomed, 0.5f);
    m_Calls->Update(2);
    EXPECT_NE(FindObjectInInstanceIDMap(id), nullptr);
    // The bound of 20 frames, about 2 seconds of test time, turns a destruction that does not come
    // into a failed expectation instead of an endless loop. Each pass first checks that an object
    // still present has not outlived its time.
    for (int frame = 0; frame < 20 && FindObjectInInstanceIDMap(id) != nullptr; ++frame)
    {
        EXPECT_LT(m_Time->GetCurTime(), 0.5);
        AdvanceFrame(*m_Time, 0.1);
        m_Calls->Update(2);
    }
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_GE(m_Time->GetCurTime(), 0.5);

    // Without a manager the request is reported, not lost silently.
    SetManagerInTable(kDelayedCallManagerSlot, nullptr);
    ClearLog();
    ScheduleObjectDestruction(m_Object, 0.0f);
    EXPECT_EQ(CountLog("There is no delayed call manager: the destruction of instance " +
                       std::to_string(m_Object->GetInstanceID()) + " was not scheduled"),
              1);
    // Puts the live manager back in its slot, so the fixture's teardown finds the table as SetUp
    // left it.
    SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
}
} // namespace
