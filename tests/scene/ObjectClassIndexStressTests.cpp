#include "ObjectClassIndexTestSupport.h"
#include "SceneTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "scene/ObjectClassIndex.h"
#include "scene/ObjectRegistry.h"
#include "scene/RectTransform.h"
#include "scene/Transform.h"
#include "render/mesh/MeshRenderer.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <chrono>
#include <thread>
#include <vector>

using namespace scenetest;

namespace indexstress
{
class ObjectClassIndexStressTest : public SceneTest
{
};

// The map at a step of a loop, compared with the index.
void ExpectAgrees(const char* step, int round)
{
    SCOPED_TRACE(round);
    ExpectIndexAgreesWithMap(step);
}

char s_Classes[4];
ScriptingClassPtr ClassN(int n) { return reinterpret_cast<ScriptingClassPtr>(&s_Classes[n]); }

std::vector<int> BehavioursOf(ScriptingClassPtr klass)
{
    dynamic_array<int> ids(kMemDefault);
    CollectIndexedBehaviours([](ScriptingClassPtr wrapperClass, void* data) { return wrapperClass == data; }, klass,
                             &ids);
    return std::vector<int>(ids.begin(), ids.end());
}

// What a walk of the map says the behaviours of the wrapper class are.
std::vector<int> BehavioursInMap(ScriptingClassPtr klass)
{
    std::vector<int> ids;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object->GetClassIDFromBits() == ClassID::MonoBehaviour && object->GetCachedScriptingObject() != nullptr &&
            ScriptingObjectGetClass(object->GetCachedScriptingObject()) == klass)
            ids.push_back(object->GetInstanceID());
    });
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace indexstress

using namespace indexstress;

// Random churn of fixed and run-time IDs far beyond the prune slack: IDs
// reused by objects of the same class (often at the same address) and of
// another class, displacement, class bits rewritten while registered,
// objects made unregistered and registered later, batches; collections now
// and then.
TEST_F(ObjectClassIndexStressTest, RandomChurnAgreesWithTheMap)
{
    std::mt19937 random(1234);
    std::vector<Object*> live;
    std::vector<Object*> unregistered;
    std::vector<Object*> pendingBits;
    for (int step = 0; step < 60000; ++step)
    {
        const int what = int(random() % 100);
        if (what < 30)
        {
            // A fixed ID in a small range: often one freed just now.
            const int id = 2 * int(random() % 64) + 2;
            Object* object = (random() % 2) ? static_cast<Object*>(Produce<Transform>(id))
                                            : static_cast<Object*>(Produce<MeshRenderer>(id));
            live.push_back(object);
        }
        else if (what < 45)
            live.push_back(Produce<Transform>());
        else if (what < 50)
        {
            Object* object = Produce<Transform>(1000 + 2 * int(random() % 32), kCreateObjectFromNonMainThread);
            unregistered.push_back(object);
        }
        else if (what < 53 && !unregistered.empty())
        {
            Object* object = unregistered.back();
            unregistered.pop_back();
            object->InsertIntoIDMap();
            live.push_back(object);
        }
        else if (what < 56)
        {
            // Registered before its class bits are written, sometimes under
            // an ID just freed; the bits written now or later.
            Transform* late = QuarnNew<Transform>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
            Track(late);
            late->SetInstanceID(random() % 2 ? 2 * int(random() % 64) + 2 : AllocateRunTimeInstanceID());
            late->InsertIntoIDMap();
            if (random() % 2)
                late->WriteClassIDBits();
            else
                pendingBits.push_back(late);
            live.push_back(late);
        }
        else if (what < 57 && !pendingBits.empty())
        {
            pendingBits.back()->WriteClassIDBits();
            pendingBits.pop_back();
        }
        else if (what < 58)
        {
            ObjectCreationLock lock;
            ObjectClassIndexBatch batch;
            batch.ExpectObjects(ClassID::Transform, 8);
            for (int i = 0; i < 8; ++i)
                live.push_back(Produce<Transform>(2 * int(random() % 64) + 2));
            if (!live.empty())
            {
                const size_t at = random() % live.size();
                Object* object = live[at];
                live.erase(live.begin() + long(at));
                pendingBits.erase(std::remove(pendingBits.begin(), pendingBits.end(), object), pendingBits.end());
                Destroy(object);
            }
        }
        else if (!live.empty())
        {
            const size_t at = random() % live.size();
            Object* object = live[at];
            live.erase(live.begin() + long(at));
            pendingBits.erase(std::remove(pendingBits.begin(), pendingBits.end(), object), pendingBits.end());
            Destroy(object);
        }
        if (step % 5000 == 4999)
        {
            ExpectAgrees("churn", step);
            if (HasFatalFailure())
                return;
        }
    }
    ExpectAgrees("end", 0);
}

// Behaviours whose wrappers are attached, detached and replaced at random,
// destroyed and made again under the same IDs.
TEST_F(ObjectClassIndexStressTest, RandomWrapperChurnAgreesWithTheMap)
{
    std::mt19937 random(99);
    std::vector<FakeWrapper> wrappers(4 * 200);
    std::map<int, MonoBehaviour*> behaviours;
    for (int step = 0; step < 40000; ++step)
    {
        const int id = 2 * int(random() % 200) + 2;
        auto found = behaviours.find(id);
        const int what = int(random() % 10);
        if (found == behaviours.end())
        {
            behaviours[id] = Produce<MonoBehaviour>(id);
            continue;
        }
        MonoBehaviour* behaviour = found->second;
        if (what < 6)
        {
            const int klass = int(random() % 4);
            FakeWrapper& wrapper = wrappers[size_t(klass) * 200 + size_t(id / 2 - 1)];
            wrapper.klass = ClassN(klass);
            behaviour->AttachManagedWrapper(wrapper.AsScriptingObject());
        }
        else if (what < 8)
            behaviour->AttachManagedWrapper(nullptr);
        else
        {
            behaviour->AttachManagedWrapper(nullptr);
            Destroy(behaviour);
            behaviours.erase(found);
        }
        if (step % 4000 == 3999)
            for (int klass = 0; klass < 4; ++klass)
            {
                SCOPED_TRACE(step);
                ASSERT_EQ(BehavioursOf(ClassN(klass)), BehavioursInMap(ClassN(klass)));
            }
    }
    for (auto& entry : behaviours)
        entry.second->AttachManagedWrapper(nullptr);
}

// Another thread collects while the main thread makes, destroys and wraps
// behaviours (for the thread sanitizer).
TEST_F(ObjectClassIndexStressTest, CollectionOnAnotherThreadWhileTheMainThreadChanges)
{
    std::atomic<bool> stop{false};
    std::atomic<int> collections{0};
    std::thread collector([&] {
        while (!stop.load())
        {
            dynamic_array<int> ids(kMemDefault);
            CollectInstanceIDsOfClass(ClassID::Transform, &ids, true);
            dynamic_array<int> behaviourIDs(kMemDefault);
            CollectIndexedBehaviours([](ScriptingClassPtr, void*) { return true; }, nullptr, &behaviourIDs);
            GetObjectClassIndexSize();
            collections.fetch_add(1);
        }
    });
    std::vector<FakeWrapper> wrappers(64);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<Object*> made;
        for (int i = 0; i < 8; ++i)
            made.push_back(Produce<Transform>());
        MonoBehaviour* behaviour = Produce<MonoBehaviour>();
        FakeWrapper& wrapper = wrappers[size_t(round) % wrappers.size()];
        wrapper.klass = ClassN(round % 4);
        {
            // Wrappers are bound and replaced under the object lock, as
            // the scripting layer does.
            ObjectCreationLock lock;
            behaviour->AttachManagedWrapper(wrapper.AsScriptingObject());
            behaviour->AttachManagedWrapper(nullptr);
            behaviour->AttachManagedWrapper(wrapper.AsScriptingObject());
        }
        {
            ObjectCreationLock lock;
            behaviour->AttachManagedWrapper(nullptr);
        }
        Destroy(behaviour);
        for (Object* object : made)
            Destroy(object);
    }
    // On a loaded machine the other thread may not have run yet.
    for (int wait = 0; wait < 5000 && collections.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    collector.join();
    EXPECT_GT(collections.load(), 0) << "the other thread collected while the map changed";
    ExpectAgrees("after threads", 0);
}

// A loading thread makes objects (class bits written there, filed under the
// index's lock, not registered) while the main thread collects, registers
// what was made and destroys it.
TEST_F(ObjectClassIndexStressTest, ObjectsMadeOnAnotherThreadWhileTheMainThreadCollects)
{
    // A list for Object exists, so the loading thread's class bits file its
    // objects (as stale entries).
    Transform* bare = QuarnNew<Transform>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    Track(bare);
    bare->SetInstanceID(AllocateRunTimeInstanceID());
    bare->InsertIntoIDMap();
    std::vector<Object*> made;
    std::mutex madeLock;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 4000; ++i)
        {
            Object* object = ProduceObject(ClassID::Transform, 5000 + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread);
            std::lock_guard<std::mutex> hold(madeLock);
            made.push_back(object);
        }
        done.store(true);
    });
    size_t registered = 0;
    while (!done.load() || registered < 4000)
    {
        std::vector<Object*> ready;
        {
            std::lock_guard<std::mutex> hold(madeLock);
            ready.swap(made);
        }
        for (Object* object : ready)
        {
            Track(object);
            object->InsertIntoIDMap();
            ++registered;
        }
        dynamic_array<int> ids(kMemDefault);
        CollectInstanceIDsOfClass(ClassID::Transform, &ids, true);
    }
    loader.join();
    ExpectAgrees("after the loader", 0);
}
