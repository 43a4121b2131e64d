// The collector: handles, finalisers, coroutine frames and the reachability walk.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtFinalizers.h"
#include <gc/gc.h>
#include <thread>
#include <vector>

using namespace rtt;

namespace
{
using Collector = RuntimeTest;

// Runs two collections back to back, because memory the first one still holds for a pending
// finaliser, or frees only indirectly, is left to the second.
void CollectFully()
{
    GC_gcollect();
    GC_gcollect();
}
} // namespace

// The objects are made on another thread because the collector scans stacks conservatively: a
// stale pointer left on the test's own stack could keep an object alive and spoil the checks on
// the weak handles.
TEST_F(Collector, StrongHandlesKeepObjectsAliveAndWeakOnesAreCleared)
{
    mrt::GCHandle strong = 0, weakOfStrong = 0, weakOnly = 0;
    OnTemporaryThread([&] {
        Animal* kept = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
        kept->legs = 3;
        kept->name = mrt::StringNew("kept"); // reachable only through kept
        strong = mrt::GCHandleNew(kept, false);
        weakOfStrong = mrt::GCHandleNewWeak(kept);
        weakOnly = mrt::GCHandleNewWeak(mrt::ObjectNew(mrt::GetClass<Animal>()));
    });
    CollectFully();
    // This handle was the last link to its object, so reading null shows that the collections
    // really reclaimed something. Without that, the survival of the strongly held object would
    // prove little.
    EXPECT_EQ(mrt::GCHandleGetTarget(weakOnly), nullptr);
    Animal* kept = static_cast<Animal*>(mrt::GCHandleGetTarget(strong));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(mrt::GCHandleGetTarget(weakOfStrong), kept);
    EXPECT_EQ(kept->legs, 3);
    // The name has no handle of its own, so reading it back shows that the collector follows the
    // fields of an object held by a handle.
    EXPECT_EQ(Utf8(kept->name), "kept");
    kept = nullptr;

    mrt::GCHandleFree(strong);
    // A freed handle, like the handle value 0 below, answers null. Whether the object itself is
    // reclaimed after the release is not asserted.
    EXPECT_EQ(mrt::GCHandleGetTarget(strong), nullptr);
    mrt::GCHandleFree(weakOfStrong);
    mrt::GCHandleFree(weakOnly);
    EXPECT_EQ(mrt::GCHandleGetTarget(0), nullptr);
}

TEST_F(Collector, FinalizersRunOnTheMainThreadWhenAsked)
{
    // What earlier tests left unreachable is finalised first, and counted from
    // nothing, so that only this test's objects are pending below.
    CollectFully();
    mrt::RunPendingFinalizers();
    g_TrackedFinalized = 0;
    g_TrackedFinalizedOffMain = false;
    mrt::GCHandle weak = 0;
    OnTemporaryThread([&] {
        for (int i = 0; i < 20; ++i)
            static_cast<Tracked*>(mrt::ObjectNew(mrt::GetClass<Tracked>()))->id = i;
        // One more object than the loop makes, 21 in total, watched by a weak handle so that the
        // test can see the collection reach it.
        weak = mrt::GCHandleNewWeak(mrt::ObjectNew(mrt::GetClass<Tracked>()));
    });
    CollectFully();
    EXPECT_EQ(mrt::GCHandleGetTarget(weak), nullptr); // weak links clear before finalisation
    EXPECT_EQ(g_TrackedFinalized, 0);                // nothing runs until asked

    // Starts at -1 so that the 0 checked below must come from the call on the other thread, not
    // from the initial value.
    int offMain = -1;
    // A request from another thread runs nothing and reports 0. The pending objects must stay
    // queued for the main thread's call that follows.
    std::thread([&] { offMain = mrt::RunPendingFinalizers(); }).join();
    EXPECT_EQ(offMain, 0);
    EXPECT_EQ(g_TrackedFinalized, 0);

    int ran = mrt::RunPendingFinalizers();
    // Not compared with 21: a conservative scan may still hold some of the objects. What must
    // agree exactly is the returned count and the number of finalisers that ran, which is why the
    // queue was drained at the start.
    EXPECT_GT(ran, 0);
    EXPECT_EQ(g_TrackedFinalized, ran);
    EXPECT_FALSE(g_TrackedFinalizedOffMain);
    mrt::GCHandleFree(weak);
}

// Six tracked objects are made: four dropped at once, one that was locked, and one held by a
// handle. Both the unreachable ones and the live one must be finalised, once.
TEST_F(Collector, RunAllFinalizersFinalizesLiveObjectsOnce)
{
    mrt::RunAllFinalizers(); // what earlier tests left
    g_TrackedFinalized = 0;
    mrt::GCHandle kept = 0;
    OnTemporaryThread([&] {
        for (int i = 0; i < 4; ++i)
            mrt::ObjectNew(mrt::GetClass<Tracked>());
        // A locked object's lock record is freed by the collector; its own
        // finaliser still runs.
        mrt::Object* locked = mrt::ObjectNew(mrt::GetClass<Tracked>());
        mrt::MonitorEnter(locked);
        mrt::MonitorExit(locked);
        kept = mrt::GCHandleNew(mrt::ObjectNew(mrt::GetClass<Tracked>()), false);
    });
    CollectFully();
    int offMain = -1;
    // As with the pending finalisers, a call off the main thread does nothing and returns 0, so
    // the full six are still there for the next call.
    std::thread([&] { offMain = mrt::RunAllFinalizers(); }).join();
    EXPECT_EQ(offMain, 0);

    // An exact count works here, unlike for the pending finalisers: an object that the
    // conservative scan happened to keep is finalised as a live one, so 4 + 1 + 1 is 6 either way.
    EXPECT_EQ(mrt::RunAllFinalizers(), 6) << "the collected ones and the one still reachable";
    EXPECT_EQ(g_TrackedFinalized, 6);
    EXPECT_NE(mrt::GCHandleGetTarget(kept), nullptr) << "a finalised live object stays managed memory";

    // Neither a collection of the finalised object nor a second clean-up runs
    // a finaliser again.
    mrt::GCHandleFree(kept);
    // With its handle gone the sixth object can be collected too, so its finaliser would run a
    // second time here if it were still registered.
    CollectFully();
    mrt::RunPendingFinalizers();
    EXPECT_EQ(mrt::RunAllFinalizers(), 0);
    EXPECT_EQ(g_TrackedFinalized, 6);
}

namespace
{
// Set by the first step of KeepInFrame and overwritten by each later coroutine started from it.
// Being weak, it observes the animal without keeping it alive.
mrt::GCHandle g_FrameOnlyWeak = 0;

// Yields null for the given number of rounds and then the animal. The local is used again after
// each suspension, so it has to live in the coroutine's frame, and between steps that frame holds
// the only strong reference to it. With rounds = 2, MoveNext answers true three times (null, null,
// animal) and then false.
mrt::Coroutine KeepInFrame(int32_t rounds)
{
    Animal* kept = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
    kept->legs = 7;
    g_FrameOnlyWeak = mrt::GCHandleNewWeak(kept);
    for (int32_t i = 0; i < rounds; ++i)
        co_yield nullptr;
    co_yield kept;
}

// Suspends once, so the first MoveNext succeeds and the second raises from inside the resumed
// body.
mrt::Coroutine Throwing()
{
    co_yield nullptr;
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "inside");
}
} // namespace

// The chain under test is strong handle, enumerator, frame, animal. The collector must find the
// last link inside the frame's memory, or the animal vanishes while the coroutine is suspended.
TEST_F(Collector, CoroutineFrameKeepsItsObjectsAlive)
{
    mrt::GCHandle enumerator = 0, control = 0;
    OnTemporaryThread([&] {
        mrt::Enumerator* e = KeepInFrame(2);
        EXPECT_TRUE(e->MoveNext()); // runs up to the first suspension
        enumerator = mrt::GCHandleNew(e, false);
        // The control has no strong reference. Its weak handle must be cleared by the same
        // collections that spare the animal in the frame.
        control = mrt::GCHandleNewWeak(mrt::ObjectNew(mrt::GetClass<Animal>()));
    });
    for (int i = 0; i < 3; ++i)
        CollectFully();
    EXPECT_EQ(mrt::GCHandleGetTarget(control), nullptr);
    EXPECT_NE(mrt::GCHandleGetTarget(g_FrameOnlyWeak), nullptr);

    auto* e = static_cast<mrt::Enumerator*>(mrt::GCHandleGetTarget(enumerator));
    // The first null was yielded on the temporary thread, so this step gives the second null and
    // the next one the animal.
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_Current(), nullptr);
    ASSERT_TRUE(e->MoveNext());
    Animal* kept = static_cast<Animal*>(e->get_Current());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->legs, 7);
    // Finishing releases the frame, and a further MoveNext has to keep answering false without
    // touching it.
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->frame, nullptr);

    // Through the interface, and an exception inside the coroutine.
    const mrt::MethodInfo* moveNext = mrt::ClassFindMethod(mrt::GetClass<mrt::corlib::IEnumerator>(), "MoveNext", 0, 0);
    mrt::Enumerator* t = Throwing();
    EXPECT_TRUE(mrt::CallVirtual<bool>(moveNext, t));
    mrt::Exception* exc = nullptr;
    // Invoke hands the exception out through its last argument and returns null instead of
    // throwing. Afterwards the coroutine counts as finished, so MoveNext gives false rather than
    // raising again.
    EXPECT_EQ(mrt::Invoke(mrt::ObjectGetVirtualMethod(t, moveNext), t, nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(Utf8(exc->message), "inside");
    EXPECT_FALSE(t->MoveNext());
    mrt::GCHandleFree(enumerator);
    mrt::GCHandleFree(control);
}

namespace
{
// Receives the results of one walk. Its address travels through the walk as the user pointer and
// comes back in Collect.
struct Found
{
    std::vector<mrt::Object*> objects;
    // Counts calls of the callback, not objects, to show that results arrive in portions.
    int batches = 0;
};

void Collect(mrt::Object** objects, int count, void* user)
{
    Found* found = static_cast<Found*>(user);
    found->objects.insert(found->objects.end(), objects, objects + count);
    ++found->batches;
}

bool Contains(const Found& f, mrt::Object* o)
{
    return std::find(f.objects.begin(), f.objects.end(), o) != f.objects.end();
}
} // namespace

// Builds one graph and walks it twice, first from the static fields and then from a given root,
// with a different class filter each time.
TEST_F(Collector, LivenessWalkFindsObjectsReachableFromStatics)
{
    AnimalStatics* statics = mrt::StaticFields<AnimalStatics>(mrt::GetClass<Animal>());
    Animal* fromStatic = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
    Dog* nested = static_cast<Dog*>(mrt::ObjectNew(mrt::GetClass<Dog>()));
    Animal* inArray = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
    Animal* notReachable = static_cast<Animal*>(mrt::ObjectNew(mrt::GetClass<Animal>()));
    // static keeper -> array -> (Dog, Animal); the Dog -> enumerator -> frame -> Animal.
    statics->keeper = fromStatic;
    auto* animals = mrt::ArrayNewOf<Animal*>(mrt::GetClass<Animal>(), 2);
    animals->Items()[0] = nested;
    animals->Items()[1] = inArray;
    fromStatic->extra = animals;
    // One step is needed: it creates the animal and leaves the coroutine suspended with the animal
    // in its frame.
    mrt::Enumerator* e = KeepInFrame(1);
    e->MoveNext();
    nested->extra = e;

    Found found;
    // The filter is Animal and the batch size 2, so the four matches need at least two calls of
    // Collect.
    mrt::LivenessState* state = mrt::LivenessBegin(mrt::GetClass<Animal>(), 2, &Collect, &found);
    mrt::LivenessFromStatics(state);
    mrt::LivenessEnd(state);
    EXPECT_TRUE(Contains(found, fromStatic));
    EXPECT_TRUE(Contains(found, nested));   // subclasses of the filter
    EXPECT_TRUE(Contains(found, inArray));
    // A local variable still points to this one, so its absence shows that the walk starts from
    // static fields and not from the stack.
    EXPECT_FALSE(Contains(found, notReachable));
    // The animal kept only in the coroutine's frame.
    ASSERT_EQ(found.objects.size(), 4u);
    EXPECT_GE(found.batches, 2);

    Found fromRoot;
    // With Dog as the filter, the array is walked but its plain Animal is not reported: a subclass
    // passes the filter of its base, not the other way round.
    state = mrt::LivenessBegin(mrt::GetClass<Dog>(), 10, &Collect, &fromRoot);
    mrt::LivenessFromRoot(animals, state);
    mrt::LivenessEnd(state);
    ASSERT_EQ(fromRoot.objects.size(), 1u);
    EXPECT_EQ(fromRoot.objects[0], nested);
    // The static field outlives the test, so it is cleared to stop the graph from staying
    // reachable in later tests.
    statics->keeper = nullptr;
}
