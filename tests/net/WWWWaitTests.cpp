// Waiting for a request: the continuation runs once, from the next frame on,
// after the request is done; the wait's reference and clean-up always go.
#include "tests/scene/ManagerTestSupport.h"
#include "tests/support/HandFedWWW.h"
#include "scene/DelayedCallManager.h"
#include "scene/GameObject.h"
#include <string>
#include <vector>

namespace
{
// Checks how WWW::CallWhenDone hands a wait to the delayed call manager. The callbacks are plain
// functions, so they write to this shared list; TakeEvents empties it, and each check sees just
// what happened since the one before. Frame moves the clock and then runs the delayed calls, and
// hand-fed requests end when a test passes true to FeedWebStream. CountedWWW shows when the last
// reference has gone.
std::vector<std::string> g_Events;

void Continue(Object* behaviour, void* userData)
{
    // userData is a string literal that got here through const_cast, so it may be read but not
    // written.
    g_Events.push_back(std::string("continue ") + static_cast<const char*>(userData) +
                       (behaviour != nullptr ? " with behaviour" : ""));
}

void Clean(void* userData)
{
    g_Events.push_back(std::string("clean ") + static_cast<const char*>(userData));
}

// Counts its destruction.
class CountedWWW : public HandFedWWW
{
public:
    explicit CountedWWW(int* destroyed) : HandFedWWW("http://host/wait", false, 0, 0, 0), m_Destroyed(destroyed) {}
    ~CountedWWW() override { ++*m_Destroyed; }

private:
    // Not owned: it has to outlive the request, as the destructor writes through it.
    int* m_Destroyed;
};

class WWWWaitTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        g_Events.clear();
        m_Time = &InstallTimeManager();
        m_Calls = Produce<DelayedCallManager>();
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        m_Behaviour = Produce<Quarn::GameObject>();
    }

    // One frame as the player loop runs it: the clock moves, then the
    // delayed calls after Update.
    void Frame()
    {
        AdvanceFrame(*m_Time, 0.02);
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    static std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(g_Events);
        return events;
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Quarn::GameObject* m_Behaviour = nullptr;
    int m_Destroyed = 0;
};

using Events = std::vector<std::string>;

TEST_F(WWWWaitTest, AFinishedRequestContinuesOneFrameLaterAndReleasesTheWaitsReference)
{
    CountedWWW* request = QuarnNew<CountedWWW>(kMemNetwork, &m_Destroyed);
    request->FeedWebStream("done", 4, true);
    WWW::CallWhenDone(request, &Continue, m_Behaviour, const_cast<char*>("a"), &Clean);
    request->Release();
    EXPECT_EQ(m_Destroyed, 0) << "the wait holds a reference";
    // The clock has not moved, so this is still the frame in which the wait began.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(TakeEvents(), Events{}) << "not in the frame of the call";
    Frame();
    EXPECT_EQ(TakeEvents(), (Events{"continue a with behaviour", "clean a"}));
    EXPECT_EQ(m_Destroyed, 1);
    Frame();
    EXPECT_EQ(TakeEvents(), Events{}) << "once";
}

TEST_F(WWWWaitTest, ARunningRequestIsPolledEachFrameUntilDone)
{
    HandFedWWW* request = HandFedWWW::New("http://host/poll");
    WWW::CallWhenDone(request, &Continue, m_Behaviour, const_cast<char*>("b"), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(TakeEvents(), Events{});
    // Ends the request without any data; the next frame's poll finds it done.
    request->FeedWebStream(nullptr, 0, true);
    Frame();
    EXPECT_EQ(TakeEvents(), Events{"continue b with behaviour"});
    request->Release();
}

TEST_F(WWWWaitTest, AWaitWhoseBehaviourIsGoneIsDroppedWithItsCleanup)
{
    // The first pass destroys the behaviour while the wait is pending, the second starts with
    // none. The request is not finished in either, yet the next frame drops the wait: Clean runs,
    // Continue does not, and the wait's reference goes with it.
    for (bool noBehaviour : {false, true})
    {
        SCOPED_TRACE(noBehaviour);
        m_Destroyed = 0;
        CountedWWW* request = QuarnNew<CountedWWW>(kMemNetwork, &m_Destroyed);
        Quarn::GameObject* behaviour = noBehaviour ? nullptr : Produce<Quarn::GameObject>();
        WWW::CallWhenDone(request, &Continue, behaviour, const_cast<char*>("c"), &Clean);
        request->Release();
        if (behaviour != nullptr)
            Destroy(behaviour);
        Frame();
        EXPECT_EQ(TakeEvents(), Events{"clean c"});
        EXPECT_EQ(m_Destroyed, 1);
    }
}

TEST_F(WWWWaitTest, ReleaseOnTwoReferencesLeavesTheRequestUntilTheSecond)
{
    CountedWWW* request = QuarnNew<CountedWWW>(kMemNetwork, &m_Destroyed);
    // A new request starts with one reference, so this makes two.
    request->Retain();
    request->Release();
    EXPECT_EQ(m_Destroyed, 0);
    request->Release();
    EXPECT_EQ(m_Destroyed, 1);
}
} // namespace
