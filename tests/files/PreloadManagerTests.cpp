/*
 * Drives the preload queue, the queue that passes loaded ids between threads, and the ordering of
 * preload lists. Recording operations note their phases in a shared, locked event list while a
 * test steps the manager with UpdatePreloading, and the test then compares the events or the state
 * of the operation. An operation is performed, integrated in one or more budgeted steps and then
 * completed. Operations are reference counted: a test may let go of one after queueing it, or keep
 * its reference to look at it afterwards.
 */
#include "tests/scene/SceneTestSupport.h"
#include "core/threads/Thread.h"
#include "files/AssetBundleManager.h"
#include "files/FileSystem.h"
#include "files/LoadedIDQueue.h"
#include "files/PreloadManager.h"
#include "scene/ClassIDs.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <atomic>
#include <mutex>
#include <thread>

using namespace scenetest;

namespace
{
// Guards s_Events, because operations record their perform phase on the loading thread while the
// test thread records and takes events too.
std::mutex s_EventMutex;
std::vector<std::string> s_Events;

void Record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(s_EventMutex);
    s_Events.push_back(event);
}

// Swapping under the lock both returns and empties the list, so each call yields just the events
// since the previous one. Tests rely on this to check one stage at a time.
std::vector<std::string> TakeEvents()
{
    std::lock_guard<std::mutex> lock(s_EventMutex);
    std::vector<std::string> events;
    events.swap(s_Events);
    return events;
}

// An operation that records its phases; its integration needs a number of
// steps before it reports done.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const std::string& name, int priority = 0, int steps = 1) : m_Name(name), m_Steps(steps)
    {
        m_Priority = priority;
    }
    ~RecordingOperation() override { Record("destroyed " + m_Name); }

    void PerformOnLoadingThread() override { Record("perform " + m_Name); }
    // Counts down before comparing: with one step the first call already reports done, with three
    // the third does. The budget is kept so that a test can see which priority was in force.
    bool IntegrateWithinBudget(int budget) override
    {
        lastBudget = budget;
        return --m_Steps <= 0;
    }
    void CompleteOnMainThread() override { Record("complete " + m_Name); }
    bool GetAllowSceneActivation() override { return allowActivation; }
    bool RequiresImmediateCompletion() override { return immediate; }

    bool allowActivation = true;
    bool immediate = false;
    // Stays -1 until the first integration step, which no expected budget equals.
    std::atomic<int> lastBudget{-1};

private:
    std::string m_Name;
    int m_Steps;
};

// The user data is a string owned by the test, so that string has to live until the callback and
// the cleanup have run.
void OnComplete(Object*, void* userData)
{
    Record("callback " + *static_cast<std::string*>(userData));
}

void OnCleanup(void* userData)
{
    Record("cleanup " + *static_cast<std::string*>(userData));
}

class PreloadManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Drops events recorded after the previous test last took them, such as operations
        // destroyed during its tear-down.
        TakeEvents();
    }
    void TearDown() override
    {
        // The manager goes first, while the scene set-up it worked with still stands.
        CleanupPreloadManager();
        SceneTest::TearDown();
    }

    // Steps until the manager has nothing left (bounded).
    void StepUntilIdle(PreloadManager& manager)
    {
        // Gives up silently after 2000 rounds, so that a stuck operation can't hang the run.
        // Callers have to check the outcome themselves. The short sleep lets the loading thread
        // get on.
        for (int i = 0; i < 2000 && manager.IsLoadingOrQueued(); ++i)
        {
            manager.UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }
};
} // namespace

TEST_F(PreloadManagerTest, BudgetByThreadPriority)
{
    // Pairs of priority and expected budget. 3, 5 and -1 get 4, the same as priority 1, so numbers
    // outside the special cases are accepted and not refused.
    const int cases[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PreloadManager::BudgetForPriority(c[0]), c[1]) << c[0];
}

TEST_F(PreloadManagerTest, OperationsStartByPriorityThenQueueOrderAndCompleteInThatOrder)
{
    PreloadManager& manager = GetPreloadManager();
    // "c" is queued last but has priority 5, so it overtakes the others; "a" and "b" tie at 0 and
    // keep their queue order.
    std::vector<RecordingOperation*> operations = {new RecordingOperation("a"), new RecordingOperation("b"),
                                                   new RecordingOperation("c", 5)};
    for (RecordingOperation* operation : operations)
    {
        manager.AddToQueue(operation);
        // The manager holds its own reference from AddToQueue on, so the operation lives on, but
        // this pointer must not be used any more.
        operation->Release();
    }
    // Stepping begins after all three are queued. Otherwise "a" might be performed before the
    // manager knew of "c".
    StepUntilIdle(manager);
    std::vector<std::string> performs;
    std::vector<std::string> completes;
    // The phases of different operations may interleave, so performs and completes are compared as
    // separate lists. rfind with position 0 tests for a prefix.
    for (const std::string& event : TakeEvents())
    {
        if (event.rfind("perform", 0) == 0)
            performs.push_back(event);
        if (event.rfind("complete", 0) == 0)
            completes.push_back(event);
    }
    EXPECT_EQ(performs, (std::vector<std::string>{"perform c", "perform a", "perform b"}));
    EXPECT_EQ(completes, (std::vector<std::string>{"complete c", "complete a", "complete b"}));
}

TEST_F(PreloadManagerTest, ActivationWaitsUntilAllowedOrDrained)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* held = new RecordingOperation("held");
    held->allowActivation = false;
    manager.AddToQueue(held);
    // Leaves ample rounds for the operation to be performed, so that the checks below show it
    // being held back and not merely being late.
    for (int i = 0; i < 50; ++i)
    {
        manager.UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(held->GetState(), PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(held->IsDone());
    held->allowActivation = true;
    StepUntilIdle(manager);
    EXPECT_TRUE(held->IsDone());

    RecordingOperation* drained = new RecordingOperation("drained");
    drained->allowActivation = false;
    manager.AddToQueue(drained);
    // Draining finishes the operation even though it still refuses activation; waiting for
    // permission here could block for good.
    manager.DrainQueue();
    EXPECT_TRUE(drained->IsDone());
    // Both references are kept until now because the checks above read the operations after the
    // manager has finished with them.
    held->Release();
    drained->Release();
}

TEST_F(PreloadManagerTest, ImmediateCompletionDrainsAtHighPriorityThenRestores)
{
    PreloadManager& manager = GetPreloadManager();
    manager.SetThreadPriority(kBelowNormalPriority);
    // Needs three integration steps and stands ahead of the urgent one at equal priority, so the
    // single update below has to carry it through all of them.
    RecordingOperation* first = new RecordingOperation("first", 0, 3);
    RecordingOperation* urgent = new RecordingOperation("urgent");
    urgent->immediate = true;
    manager.AddToQueue(first);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    // 50 is the budget for priority 4 in the budget test, which shows that the drain ran at raised
    // priority. The next check shows that the caller's priority is back afterwards.
    EXPECT_EQ(first->lastBudget.load(), 50);
    EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
    first->Release();
    urgent->Release();
}

TEST_F(PreloadManagerTest, StopDropsUnstartedOperationsWithoutCallbacksAndCanRestart)
{
    PreloadManager& manager = GetPreloadManager();
    std::string name = "never";
    RecordingOperation* never = new RecordingOperation("never");
    never->SetCompletionCallback(&OnComplete, nullptr, &name, &OnCleanup);
    manager.AddToQueue(never);
    // Leaves the manager with the last reference, so that Stop destroys the operation and the
    // event shows it.
    never->Release();
    manager.Stop(); // the thread was never started
    // Neither a perform nor a callback appears, yet the cleanup still runs, and before the
    // destruction, so user data is released even for work that never began.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"cleanup never", "destroyed never"}));
    EXPECT_FALSE(manager.IsLoadingOrQueued());

    RecordingOperation* later = new RecordingOperation("later");
    // The same manager takes new work after Stop; no new one is created.
    manager.AddToQueue(later);
    StepUntilIdle(manager);
    EXPECT_TRUE(later->IsDone());
    later->Release();
    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, CompletionCallbackNeedsItsBehaviourAlive)
{
    std::string name = "op";
    RecordingOperation* operation = new RecordingOperation("op");
    // Stands in for the behaviour that waits on the operation. The callback depends on this object
    // still existing when it is run.
    Object* waiting = ProduceObject(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault);
    operation->SetCompletionCallback(&OnComplete, waiting, &name, &OnCleanup);
    operation->RunCompletionCallback();
    operation->RunCompletionCallback(); // cleared after the first run
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"callback op", "cleanup op"}));

    // Has to be set again, since the run above cleared it. With the object destroyed first, the
    // callback is skipped and the cleanup alone runs.
    operation->SetCompletionCallback(&OnComplete, waiting, &name, &OnCleanup);
    DestroySingleObject(waiting);
    operation->RunCompletionCallback();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"cleanup op"}));
    // This operation was never queued, so the test holds the only reference and the release
    // destroys it at once.
    operation->Release();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"destroyed op"}));
}

TEST(LoadedIDQueueTest, GrowsByDoublingAndKeepsOrderAcrossThreads)
{
    LoadedIDQueue queue(kMemFile);
    // 1024 ids of 4 bytes fill the first 4096-byte block exactly.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(queue.Push(i));
    // A full first block links a second one of the same size.
    EXPECT_EQ(queue.GetTotalCapacity(), 8192u);
    for (int i = 1024; i < 3100; ++i)
        ASSERT_TRUE(queue.Push(i));
    // 3100 ids take 12400 bytes. The first two blocks hold 8192 of them, so a third is linked,
    // twice the size, and has room left.
    EXPECT_EQ(queue.GetTotalCapacity(), 4096u + 4096u + 8192u);
    int32_t value = -1;
    for (int i = 0; i < 3100; ++i)
    {
        ASSERT_TRUE(queue.Pop(value));
        ASSERT_EQ(value, i);
    }
    EXPECT_FALSE(queue.Pop(value));
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);

    // One producer, one consumer.
    const int count = 20000;
    // Refusals are counted in the producer and checked once it has been joined.
    std::atomic<int> refused{0};
    std::thread producer([&] {
        for (int i = 0; i < count; ++i)
            if (!queue.Push(i))
                ++refused;
    });
    // Bounded by time, not by spins: on a loaded machine the producer may
    // not run for a while.
    int next = 0;
    // Gathers the result instead of asserting in the loop: a fatal assertion would return while
    // the producer is still joinable, and destroying a joinable std::thread ends the program.
    bool inOrder = true;
    const double deadline = GetTimeSinceStartup() + 20.0;
    while (next < count && GetTimeSinceStartup() < deadline)
    {
        if (queue.Pop(value))
        {
            inOrder = inOrder && value == next;
            ++next;
        }
        else
            std::this_thread::yield();
    }
    // Comes before the checks and before the queue goes out of scope, since the producer uses both
    // the queue and the counter.
    producer.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, count);
}

TEST_F(PreloadManagerTest, PreloadListPutsScriptsFirstThenFileAndLocalOrder)
{
    TempFolder folder;
    CreateFileSystem();
    CreatePersistentManager();
    PersistentManager& manager = *GetPersistentManager();
    // Writes one file holding new objects under the given local ids. The objects have to live
    // until the file is written and are then destroyed, so the ids used later come from path and
    // local id alone.
    auto write = [&](const std::string& name, std::vector<std::pair<int, int64_t>> objects) {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        for (const auto& [classID, localID] : objects)
        {
            Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
            writer.AddObject(*object, localID);
            made.push_back(object);
        }
        const std::string path = folder / name;
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        for (Object* object : made)
            DestroySingleObject(object);
        return path;
    };
    const std::string unused = write("unused.assets", {{ClassID::Material, 1}});
    const std::string assets = write("two.assets", {{ClassID::Material, 3}, {ClassID::Material, 5}});
    const std::string scripts = write("three.assets", {{ClassID::MonoScript, 1}});
    manager.InsertPathName(unused.c_str(), true);
    // Local id 5 is asked for before 3, and the script's file comes after the materials' file. The
    // expected order s, b, a therefore can't come from the order of these calls or from the files
    // alone.
    const int a = manager.InstanceIDForPathAndLocalID(assets.c_str(), 5);
    const int s = manager.InstanceIDForPathAndLocalID(scripts.c_str(), 1);
    const int b = manager.InstanceIDForPathAndLocalID(assets.c_str(), 3);

    std::vector<int> ids = {a, s, b};
    GetAssetBundleManager().CollectPreloadData({}, ids, false);
    EXPECT_EQ(ids, (std::vector<int>{s, b, a}));
    ids = {a, s, b};
    // With the last argument true just the scripts are kept, so a list without any, as below, ends
    // up empty.
    GetAssetBundleManager().CollectPreloadData({}, ids, true);
    EXPECT_EQ(ids, (std::vector<int>{s}));
    ids = {a, b};
    GetAssetBundleManager().CollectPreloadData({}, ids, true);
    EXPECT_TRUE(ids.empty());
    // With dependency names but no loaded bundles: the list itself, ordered.
    ids = {a, s, b};
    GetAssetBundleManager().CollectPreloadData({"missing"}, ids, false);
    EXPECT_EQ(ids, (std::vector<int>{s, b, a}));

    // Taken down in the reverse order of creation, and before the temporary folder goes at the end
    // of the scope.
    CleanupPersistentManager();
    DestroyFileSystem();
}
