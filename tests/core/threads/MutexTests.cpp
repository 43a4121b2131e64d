/*
 * Checks that a Mutex its holder locked twice keeps other threads out after one unlock, and that
 * only the registered thread is taken for the main one.
 */
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include <gtest/gtest.h>
#include <thread>

TEST(Mutex, IsRecursiveForTheHolder)
{
    Mutex m;
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    m.Unlock();
    bool takenElsewhere = true;
    std::thread([&] { takenElsewhere = m.TryLock(); }).join();
    EXPECT_FALSE(takenElsewhere);
    m.Unlock();
}

TEST(ThreadID, MainThreadIsRecognised)
{
    SetMainThreadID(GetCurrentThreadID());
    EXPECT_TRUE(CurrentThreadIsMainThread());
    bool other = true;
    std::thread([&] { other = CurrentThreadIsMainThread(); }).join();
    EXPECT_FALSE(other);
}
