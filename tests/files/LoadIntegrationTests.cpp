// The main-thread share of a load: how much of the queue one step integrates
// within its budget, measured on the engine's real clock.
#include "tests/scene/ManagerTestSupport.h"
#include "files/LoadSceneOperation.h"
#include "serialize/PersistentManager.h"
#include <gtest/gtest.h>

using namespace scenetest;

namespace
{
class LoadIntegration : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        CreatePersistentManager();
        s_Ticking = 0.0;
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        ManagerTest::TearDown();
    }

    // A real clock that moves 2 ms each time it is read, as a slow machine's
    // wall clock would between two integrated objects.
    static double s_Ticking;
    static double Ticking()
    {
        const double now = s_Ticking;
        s_Ticking += 0.002;
        return now;
    }
};
double LoadIntegration::s_Ticking = 0.0;

// A load whose queue holds objects the persistent manager no longer loads:
// integrating one takes it off the queue and does nothing else.
class QueuedLoad : public LoadOperation
{
public:
    explicit QueuedLoad(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Queue.Push(1000000 + i);
    }
    uint32_t Left() const { return m_Queue.GetQueuedBytes() / sizeof(int32_t); }
};
} // namespace

// On virtual time the clock stands still within a frame: one step
// integrates the whole queue, however long each object took on the wall
// clock. A clock that moves stops the step once the budget has passed; it is
// read before each batch of objects, so a step overshoots by at most one.
TEST_F(LoadIntegration, OneStepIntegratesWhatItsBudgetAllowsOnTheRealClock)
{
    struct Case
    {
        TimeManager::RealtimeClock clock;
        int budget;
        uint32_t left;
    };
    const uint32_t kBatch = uint32_t(LoadOperation::kObjectsPerBudgetCheck);
    const Case cases[] = {
        {&ManagerTest::Now, 2, 0},    // standing still: everything
        {&ManagerTest::Now, 50, 0},
        {&LoadIntegration::Ticking, 5, 300 - 2 * kBatch}, // read at 0, 2, 4 (a batch after each), then 6 ms
        {&LoadIntegration::Ticking, 3, 300 - kBatch},     // read at 0, 2 (one batch), then 4 ms
        {&LoadIntegration::Ticking, 1, 300},              // spent before the first object
    };
    for (const Case& c : cases)
    {
        TimeManager::SetRealtimeClock(c.clock);
        s_Ticking = 0.0;
        QueuedLoad* load = new QueuedLoad(300);
        EXPECT_FALSE(load->IntegrateWithinBudget(c.budget));
        EXPECT_EQ(load->Left(), c.left) << "budget " << c.budget;
        load->Release();
    }
    TimeManager::SetRealtimeClock(&ManagerTest::Now);
}
