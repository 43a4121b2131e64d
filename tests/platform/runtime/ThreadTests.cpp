// Thread attachment.
#include "RuntimeTestSupport.h"
#include <atomic>
#include <gc/gc.h>

using namespace rtt;

namespace
{
using Threads = RuntimeTest;
}

TEST_F(Threads, AttachAndDetach)
{
    ASSERT_NE(mrt::ThreadCurrent(), nullptr); // the starting thread is the main thread
    EXPECT_TRUE(mrt::ThreadIsMain());
    EXPECT_FALSE(mrt::ThreadDetach(mrt::ThreadCurrent())); // the main thread stays attached

    std::thread([] {
        EXPECT_FALSE(mrt::ThreadIsMain());
        EXPECT_EQ(mrt::ThreadCurrent(), nullptr);
        EXPECT_EQ(mrt::ObjectNew(mrt::GetClass<Animal>()), nullptr); // not attached: no managed objects
        mrt::Exception* exc = nullptr;
        int32_t a = 1, b = 2;
        void* args[] = {&a, &b};
        EXPECT_EQ(mrt::Invoke(mrt::ClassFindMethod(mrt::GetClass<Animal>(), "Add", 2, 0), nullptr, args, &exc), nullptr);
        ASSERT_NE(exc, nullptr); // and no managed code
        EXPECT_STREQ(exc->klass->name, "InvalidOperationException");

        mrt::ManagedThread* t = mrt::ThreadAttach(mrt::DomainGet());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(mrt::ThreadCurrent(), t);
        EXPECT_EQ(mrt::ThreadAttach(mrt::DomainGet()), t);
        EXPECT_GT(t->managedThreadId, 1);
        EXPECT_NE(mrt::ObjectNew(mrt::GetClass<Animal>()), nullptr);
        mrt::Object* sum = mrt::Invoke(mrt::ClassFindMethod(mrt::GetClass<Animal>(), "Add", 2, 0), nullptr, args, &exc);
        ASSERT_NE(sum, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(sum)), 3);
        EXPECT_TRUE(mrt::ThreadDetach(t));
        EXPECT_EQ(mrt::ThreadCurrent(), nullptr);
        EXPECT_FALSE(mrt::ThreadDetach(t));
    }).join();
}

TEST_F(Threads, AttachedThreadsAllocateWhileCollectionsRun)
{
#if defined(__SANITIZE_THREAD__)
    // The collector stops threads with signals; the thread sanitizer holds
    // signals back until a thread enters an intercepted call, so a thread busy
    // allocating is never stopped and the collector gives up.
    GTEST_SKIP() << "collections with running threads cannot stop them under the thread sanitizer";
#endif
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&done, i] {
            mrt::ManagedThread* t = mrt::ThreadAttach(mrt::DomainGet());
            Animal* head = nullptr;
            for (int n = 0; n < 2000; ++n)
            {
                Animal* a = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
                a->legs = n;
                a->extra = head;
                head = a;
                if (n % 500 == 0)
                    GC_gcollect();
            }
            int count = 0;
            for (Animal* a = head; a != nullptr; a = static_cast<Animal*>(a->extra))
                ++count;
            EXPECT_EQ(count, 2000) << i;
            mrt::ThreadDetach(t);
            ++done;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(done.load(), 4);
}
