#include "scene/ObjectRegistry.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

TEST(ObjectLock, NestsOnOneThreadAndExcludesTheOthers)
{
    // Every step takes the lock twice and updates plain counters inside: a
    // lost update would show a thread inside while another is.
    const int kThreads = 4;
    const int kSteps = 20000;
    int inner = 0;
    int outer = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int step = 0; step < kSteps; ++step)
            {
                ObjectCreationLock first;
                {
                    ObjectCreationLock nested;
                    inner = inner + 1;
                }
                // Still held after the nested unlock.
                outer = outer + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(inner, kThreads * kSteps);
    EXPECT_EQ(outer, kThreads * kSteps);
}

TEST(ObjectLock, AThreadWaitingForTheLockGetsItWhenTheHolderLetsGo)
{
    std::atomic<bool> started{false};
    std::atomic<bool> entered{false};
    LockObjectCreation();
    LockObjectCreation();
    std::thread waiter([&] {
        started.store(true);
        ObjectCreationLock lock;
        entered.store(true);
    });
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    UnlockObjectCreation();
    // One level is still held.
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    UnlockObjectCreation();
    waiter.join();
    EXPECT_TRUE(entered.load());
}
