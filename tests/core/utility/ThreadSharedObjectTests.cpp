/*
 * Checks the reference count that decides how long an object shared between threads lives: it
 * starts at one, and the release that takes it to zero destroys the object, once. Both helper
 * classes count destructor runs in one global, so a test sets it to zero before it makes its
 * object.
 */
#include "core/memory/MemoryLabels.h"
#include "core/utility/WeakPtrSharedData.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_Destroyed{0};

struct Shared : ThreadSharedObject
{
    explicit Shared(MemLabelIdentifier label) : ThreadSharedObject(label) {}
    ~Shared() override { g_Destroyed.fetch_add(1); }
};

struct Target
{
};

struct TargetSharedData : WeakPtrSharedData
{
    explicit TargetSharedData(MemLabelIdentifier label) : WeakPtrSharedData(label) {}
    ~TargetSharedData() override { g_Destroyed.fetch_add(1); }
    Target* target = nullptr;
};
}

TEST(ThreadSharedObject, TheLastReleaseOnAnyThreadDestroysOnce)
{
    InitializeMemoryLabelIDs();
    g_Destroyed = 0;
    // The first label goes to the allocation, the second to the constructor, which is how
    // GetMemoryLabel can answer it.
    Shared* shared = QuarnNew<Shared>(kMemDefault, kMemDefault);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->GetMemoryLabel(), kMemDefault);
    // The count goes to 4001, and four threads then take 1000 each. A lost update would leave
    // something other than the 1 checked after the joins.
    for (int i = 0; i < 4 * 1000; ++i)
        shared->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 1000; ++i)
                shared->Release();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_Destroyed.load(), 0);
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
    EXPECT_EQ(g_Destroyed.load(), 1);
}

TEST(WeakPtrSharedData, StartsWithOneReferenceAndItsLabel)
{
    InitializeMemoryLabelIDs();
    g_Destroyed = 0;
    TargetSharedData* data = QuarnNew<TargetSharedData>(kMemAudio, kMemAudio);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(data->GetMemoryLabel(), kMemAudio);
    data->AddRef();
    data->Release(kMemAudio);
    EXPECT_EQ(g_Destroyed.load(), 0);
    data->Release(kMemAudio);
    EXPECT_EQ(g_Destroyed.load(), 1);
    static_assert(std::is_abstract_v<WeakPtrSharedData>, "only derived shared data is made");
}
