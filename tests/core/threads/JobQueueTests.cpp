/*
 * Checks a job queue for running order, thread use, shutdown and dependencies. Jobs are plain
 * functions that get their state through a void pointer, and that state must stay alive until they
 * have run. Both tests call Shutdown with kShutdownFinishQueued before reading results, so every
 * accepted job has finished by then.
 */
#include "core/threads/JobQueue.h"
#include "core/threads/Thread.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared by all recorded jobs. They append under the lock; the test reads without it, after the
// queue is gone. Entry i of each vector belongs to the same job.
struct Recorder
{
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::string> threadNames;
    std::vector<pthread_t> threads;
};

struct Step
{
    Recorder* recorder;
    int index;
};

void RecordStep(void* userData)
{
    Step* step = static_cast<Step*>(userData);
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    // A little work, so that later jobs are queued while earlier ones run.
    if (step->index % 7 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Taken after the sleep, so the lock is held only while the three vectors grow together.
    std::lock_guard<std::mutex> guard(step->recorder->lock);
    step->recorder->order.push_back(step->index);
    step->recorder->threadNames.push_back(name);
    step->recorder->threads.push_back(pthread_self());
}

TEST(JobQueue, OneThreadRunsEveryJobInOrderAndShutdownFinishesThemFirst)
{
    Recorder recorder;
    // Sized once up front, because queued jobs hold pointers to the elements and a reallocation
    // would leave them dangling.
    std::vector<Step> steps(200);
    {
        JobQueue queue(1, -1, 3, "CloudJobScheduler::FileSystemJobQueue");
        queue.SetThreadPriority(kBelowNormalPriority);
        EXPECT_EQ(queue.GetName(), "CloudJobScheduler::FileSystemJobQueue");
        for (int i = 0; i < int(steps.size()); ++i)
        {
            steps[size_t(i)] = Step{&recorder, i};
            const JobQueue::JobHandle handle = queue.Schedule(&RecordStep, &steps[size_t(i)], 0);
            // A handle of 0 means the job was not accepted; passed as the last argument, 0 stands
            // for no dependency.
            EXPECT_NE(handle, 0u);
        }
        queue.Shutdown(JobQueue::kShutdownFinishQueued);
        // Shut down: no more jobs are taken.
        EXPECT_EQ(queue.Schedule(&RecordStep, &steps[0], 0), 0u);
    }
    ASSERT_EQ(recorder.order.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(recorder.order[i], int(i));
        EXPECT_TRUE(pthread_equal(recorder.threads[i], recorder.threads[0]));
    }
    // The system keeps 15 characters of the name.
    EXPECT_EQ(recorder.threadNames[0], "CloudJobSchedul");
}

TEST(JobQueue, AJobWaitsForItsDependencyOnSeveralThreads)
{
    // Repeated, since a missing wait shows only now and then.
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> stage{0};
        std::atomic<bool> sawFirstDone{false};
        // Declared before the queue, so the context and both atomics outlive its threads.
        struct Context
        {
            std::atomic<int>* stage;
            std::atomic<bool>* sawFirstDone;
        } context{&stage, &sawFirstDone};
        JobQueue queue(3, -1, 0, "DependencyQueue");
        const JobQueue::JobHandle first = queue.Schedule(
            [](void* userData) {
                Context* c = static_cast<Context*>(userData);
                // The delay gives the second job time to start on another thread; without the wait
                // it would read stage as 0.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                c->stage->store(1);
            },
            &context);
        queue.Schedule(
            [](void* userData) {
                Context* c = static_cast<Context*>(userData);
                c->sawFirstDone->store(c->stage->load() == 1);
            },
            &context, first);
        queue.Shutdown(JobQueue::kShutdownFinishQueued);
        // The flag starts false, so this also fails if the second job never ran.
        ASSERT_TRUE(sawFirstDone.load()) << "round " << round;
    }
}
} // namespace
