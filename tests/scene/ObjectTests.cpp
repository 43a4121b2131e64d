/*
 * Tests the base object: how it gets its instance ID, how the ID map finds it, its event
 * callbacks, the link to a managed wrapper, its packed flag bits and the order of steps when it is
 * destroyed. Objects come from the fixture's Produce or, where the test must watch destruction
 * from inside, from NewProbe. A probe's release hook records what it can still see, and the test
 * compares that with the state before and after. The ID counter, the map and the destroy flag are
 * shared across the process, so the exact IDs expected here rely on a counter that starts at -10.
 */
#include "SceneTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <string>
#include <thread>
#include <vector>

using namespace scenetest;

namespace
{
class ObjectTest : public SceneTest
{
};

// A plain object class for observing the destruction prelude.
class ProbeObject : public Object
{
public:
    ProbeObject() : Object(kMemBaseObject, kCreateObjectDefault) {}
    void ReleaseBeforeDelete() override
    {
        // Looks up the ID saved at creation, so the answer does not depend on whether the object's
        // own ID has been cleared yet.
        sawIDInMap = FindObjectInInstanceIDMap(idBefore) != nullptr;
        idDuringRelease = GetInstanceID();
        // Passes the same function and null user data that the test registers, because an entry
        // matches only on both.
        callbacksLeft = HasEventCallback(callback, nullptr);
        order.push_back("release");
    }

    int idBefore = 0;
    // This flag and callbacksLeft start at the wrong answer, so the checks fail if the release
    // hook never ran.
    bool sawIDInMap = true;
    int idDuringRelease = 0;
    bool callbacksLeft = true;
    ObjectEventCallback callback = nullptr;
    std::vector<std::string> order;
};

// Builds a probe without Produce, so the caller has to destroy it: either with DestroySingleObject
// or step by step. The ID is assigned by hand and copied into idBefore for the release hook.
ProbeObject* NewProbe()
{
    ProbeObject* probe = QuarnNew<ProbeObject>(kMemBaseObject);
    probe->AssignNewInstanceID();
    probe->idBefore = probe->GetInstanceID();
    return probe;
}

TEST_F(ObjectTest, RunTimeInstanceIDsStepDownByTwoFromMinusTwelve)
{
    EXPECT_EQ(GetRunTimeInstanceIDCounter(), -10);
    Transform* first = Produce<Transform>();
    Quarn::GameObject* second = Produce<Quarn::GameObject>();
    // The counter holds the last ID given out and is lowered before use: -10 gives -12, then -14,
    // then -16 for the probe.
    EXPECT_EQ(first->GetInstanceID(), -12);
    EXPECT_EQ(second->GetInstanceID(), -14);

    ProbeObject* probe = NewProbe();
    EXPECT_EQ(probe->GetInstanceID(), -16);
    EXPECT_EQ(probe->GetClassIDFromBits(), 0);
    DestroySingleObject(probe);
    // IDs are never reused.
    EXPECT_EQ(Produce<Transform>()->GetInstanceID(), -18);
}

TEST_F(ObjectTest, ReservingLowIDsMovesOnlyAHigherCounter)
{
    Produce<Transform>();
    Produce<Transform>();
    Produce<Transform>();
    Produce<Transform>();
    Produce<Transform>();
    // Five objects at two apiece: -10 - 5 * 2 = -20.
    EXPECT_EQ(GetRunTimeInstanceIDCounter(), -20);
    ReserveLowInstanceIDs();
    // The reservation moved the counter from -20 to -10000, and the next object takes the step
    // below it.
    EXPECT_EQ(Produce<Transform>()->GetInstanceID(), -10002);

    {
        ObjectCreationLock lock;
        // Burns IDs without creating objects. From -10002 in steps of two the loop stops exactly
        // at -20000, after 4999 allocations.
        while (GetRunTimeInstanceIDCounter() > -20000)
            AllocateRunTimeInstanceID();
    }
    ReserveLowInstanceIDs();
    // The counter was already below the reserved range, so the second reservation left it alone.
    // Raising it back to -10000 would hand out IDs that were used before.
    EXPECT_EQ(Produce<Transform>()->GetInstanceID(), -20002);
}

TEST_F(ObjectTest, TheIDMapFindsAndForgetsObjects)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    ASSERT_NE(map, nullptr);
    EXPECT_GE(map->bucket_count(), size_t(kInstanceIDMapInitialBuckets));
    // The map reserves these two keys to mark empty and deleted slots, so no object may ever have
    // them as its ID. Run-time IDs start at -12 and go down, which keeps clear of both. The
    // lookups of -1 and -2 below must give null instead of a marker slot.
    EXPECT_EQ(map->empty_key(), -1);
    EXPECT_EQ(map->deleted_key(), -2);

    Transform* transform = Produce<Transform>();
    const int id = transform->GetInstanceID();
    EXPECT_EQ(FindObjectInInstanceIDMap(id), transform);
    for (int missing : {0, -1, -2, -10, 12345})
        EXPECT_EQ(FindObjectInInstanceIDMap(missing), nullptr) << missing;

    EXPECT_TRUE(IsObjectLoadedOrLoadable(id));
    EXPECT_FALSE(IsObjectLoadedOrLoadable(12345));
    // Loaded IDs are overwritten with 0 in place and the others keep their value and position.
    // Only the first entry has an object, so {id, 12345, 0, -40} becomes {0, 12345, 0, -40}.
    int ids[] = {id, 12345, 0, -40};
    FilterUnloadedInstanceIDs(ids, 4);
    EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{0, 12345, 0, -40}));

    Destroy(transform);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_EQ(GetInstanceIDMapSize(), 0u);
}

// Runs the prelude by hand instead of through a destroy call, so the object's memory is still
// there to inspect between the prelude and the destructor.
TEST_F(ObjectTest, DestructionPreludeRunsInOrder)
{
    FakeWrapper wrapper;
    ProbeObject* probe = NewProbe();
    const int id = probe->GetInstanceID();
    wrapper.instanceID = id;
    wrapper.cachedPtr = probe;
    const ScriptingGCHandle handle = probe->AttachManagedWrapper(wrapper.AsScriptingObject());
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(ScriptingGCHandleGetTarget(handle), wrapper.AsScriptingObject());
    EXPECT_EQ(probe->GetCachedScriptingObject(), wrapper.AsScriptingObject());

    struct Seen
    {
        bool inMap = false;
        int id = 0;
        int event = -1;
        int calls = 0;
    } seen;
    // Kept in the probe because the release hook needs this exact pointer to ask whether the entry
    // is still listed. The lambda captures nothing, as it must to convert to a plain function
    // pointer; it reaches the probe through sender.
    probe->callback = [](void* userData, Object* sender, int event) {
        (void)userData;
        ProbeObject* p = static_cast<ProbeObject*>(sender);
        p->order.push_back("event " + std::to_string(event));
    };
    ObjectEventCallback recorder = [](void* userData, Object* sender, int event) {
        Seen* s = static_cast<Seen*>(userData);
        // Checked inside the callback, since the map entry is gone once the prelude returns.
        s->inMap = FindObjectInInstanceIDMap(sender->GetInstanceID()) == sender;
        s->id = sender->GetInstanceID();
        s->event = event;
        ++s->calls;
    };
    probe->AddEventCallback(probe->callback, nullptr);
    probe->AddEventCallback(recorder, &seen);

    {
        ObjectCreationLock lock;
        probe->ReleaseInstanceBeforeDelete();
    }
    // 1. callbacks with event 2 while the object is whole and registered
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.event, 2);
    EXPECT_TRUE(seen.inMap);
    EXPECT_EQ(seen.id, id);
    // then the entries are gone; 2. out of the map before 3. ReleaseBeforeDelete
    EXPECT_FALSE(probe->callbacksLeft);
    EXPECT_FALSE(probe->sawIDInMap);
    EXPECT_EQ(probe->idDuringRelease, id);
    // One entry of each kind also proves that neither step ran twice.
    EXPECT_EQ(probe->order, (std::vector<std::string>{"event 2", "release"}));
    // 4. ID 0; 5. the wrapper loses ID and pointer, the handle is freed
    EXPECT_EQ(probe->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_EQ(wrapper.instanceID, 0);
    EXPECT_EQ(wrapper.cachedPtr, nullptr);
    EXPECT_EQ(ScriptingGCHandleGetTarget(handle), nullptr);
    EXPECT_EQ(probe->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(probe->GetManagedHandle(), 0u);

    // The label has to be read before the destructor ends the object's life; the memory is then
    // given back under that same label.
    const MemLabelIdentifier label = probe->GetMemoryLabel();
    probe->~ProbeObject();
    FreeWithLabel(probe, label);
}

TEST_F(ObjectTest, DetachingAWrapperClearsBothSides)
{
    Transform* transform = Produce<Transform>();
    EXPECT_EQ(transform->AttachManagedWrapper(nullptr), 0u);  // nothing attached: nothing to do

    FakeWrapper wrapper;
    wrapper.cachedPtr = transform;
    const ScriptingGCHandle handle = transform->AttachManagedWrapper(wrapper.AsScriptingObject());
    EXPECT_EQ(transform->GetManagedHandle(), handle);
    EXPECT_EQ(ScriptingGCHandleGetTarget(handle), wrapper.AsScriptingObject());
    // Attaching null detaches: it returns handle 0, frees the old handle and clears the pointer in
    // the wrapper, so neither side can reach the other.
    EXPECT_EQ(transform->AttachManagedWrapper(nullptr), 0u);
    EXPECT_EQ(wrapper.cachedPtr, nullptr);
    EXPECT_EQ(ScriptingGCHandleGetTarget(handle), nullptr);
    EXPECT_EQ(transform->GetCachedScriptingObject(), nullptr);

    // Destroyed with a wrapper: the wrapper is left with ID 0 and no pointer.
    FakeWrapper second;
    // Given a real ID first, so that the 0 found after destruction shows it was cleared.
    second.instanceID = transform->GetInstanceID();
    second.cachedPtr = transform;
    const ScriptingGCHandle secondHandle = transform->AttachManagedWrapper(second.AsScriptingObject());
    Destroy(transform);
    EXPECT_EQ(second.instanceID, 0);
    EXPECT_EQ(second.cachedPtr, nullptr);
    EXPECT_EQ(ScriptingGCHandleGetTarget(secondHandle), nullptr);
}

struct CallLog
{
    std::vector<std::string> calls;
};

void CallbackA(void* userData, Object*, int event)
{
    static_cast<CallLog*>(userData)->calls.push_back("A" + std::to_string(event));
}

void CallbackB(void* userData, Object*, int event)
{
    static_cast<CallLog*>(userData)->calls.push_back("B" + std::to_string(event));
}

// Removes its own entry while InvokeEventCallbacks is still walking the list, so the walk must not
// depend on the entry it has just called.
void SelfRemoving(void* userData, Object* sender, int event)
{
    static_cast<CallLog*>(userData)->calls.push_back("S" + std::to_string(event));
    sender->RemoveEventCallback(&SelfRemoving, userData);
}

TEST_F(ObjectTest, EventCallbacksAreCalledNewestFirstAndMayRemoveThemselves)
{
    Transform* transform = Produce<Transform>();
    CallLog log;
    transform->AddEventCallback(&CallbackA, &log);
    transform->AddEventCallback(&SelfRemoving, &log);
    transform->AddEventCallback(&CallbackB, &log);

    transform->InvokeEventCallbacks(3);
    // Added as A, S, B and called in reverse. A3 after S3 shows that the walk went on past the
    // entry that removed itself.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B3", "S3", "A3"}));
    EXPECT_FALSE(transform->HasEventCallback(&SelfRemoving, &log));

    log.calls.clear();
    transform->InvokeEventCallbacks(0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B0", "A0"}));

    // Removing one that is not there changes nothing; other user data do not match.
    CallLog other;
    // The function matches but the user data does not, so the entry registered with log stays.
    transform->RemoveEventCallback(&CallbackA, &other);
    transform->RemoveEventCallback(&SelfRemoving, &log);
    EXPECT_TRUE(transform->HasEventCallback(&CallbackA, &log));
    EXPECT_FALSE(transform->HasEventCallback(&CallbackA, &other));
    Destroy(transform);
}

TEST_F(ObjectTest, TwinCallbacksAreRemovedOneAtATime)
{
    Transform* transform = Produce<Transform>();
    CallLog log;
    transform->AddEventCallback(&CallbackA, &log);
    transform->AddEventCallback(&CallbackA, &log);
    // Adding the same pair twice makes two entries, and a removal takes out just one of them.
    transform->RemoveEventCallback(&CallbackA, &log);
    EXPECT_TRUE(transform->HasEventCallback(&CallbackA, &log));
    transform->InvokeEventCallbacks(0);
    EXPECT_EQ(log.calls.size(), 1u);
    transform->RemoveEventCallback(&CallbackA, &log);
    EXPECT_FALSE(transform->HasEventCallback(&CallbackA, &log));

    // Entries still listed at destruction get event 2 and are released.
    transform->AddEventCallback(&CallbackB, &log);
    log.calls.clear();
    Destroy(transform);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"B2"}));
}

TEST_F(ObjectTest, HideFlagsAndPersistentFlagKeepTheOtherBits)
{
    Transform* transform = Produce<Transform>();
    const uint32_t before = transform->GetPackedBits();
    // Eight bits go in but only six are kept: 0xFF becomes 0x3F. They sit in bits 14 to 19, next
    // to the persistent flag in bit 20, so an unmasked value would spill into that flag.
    transform->SetHideFlags(0xFF);
    EXPECT_EQ(transform->GetHideFlags(), 0x3F);
    EXPECT_EQ(transform->GetPackedBits(), before | (0x3Fu << 14));
    EXPECT_EQ(transform->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(transform->GetClassIDFromBits(), 4);

    transform->SetHideFlags(kHideFlagKeepAcrossLevelLoad);
    // Bit 16 of the packed word is bit 2 of the hide flags, as 16 - 14 = 2. The earlier 0x3F is
    // replaced, not combined with the new value.
    EXPECT_EQ(transform->GetPackedBits(), before | (1u << 16));
    transform->SetPersistentFlag(true);
    EXPECT_TRUE(transform->IsPersistent());
    EXPECT_EQ(transform->GetPackedBits(), before | (1u << 16) | (1u << 20));
    transform->SetPersistentFlag(false);
    transform->SetHideFlags(0);
    EXPECT_EQ(transform->GetPackedBits(), before);
    // Bits 12 and 13, just below the hide flags, are clear in a new object.
    EXPECT_EQ(before & 0x3000u, 0u);
}

TEST_F(ObjectTest, ImmediateDestroyForbiddenIsOneProcessWideFlag)
{
    EXPECT_FALSE(IsImmediateDestroyForbidden());
    SetImmediateDestroyForbidden(true);
    EXPECT_TRUE(IsImmediateDestroyForbidden());
    // The flag outlives the fixture's objects, so it is put back for whatever runs next in this
    // process.
    SetImmediateDestroyForbidden(false);
    EXPECT_FALSE(IsImmediateDestroyForbidden());
}

#if QUARN_DEBUG
TEST_F(ObjectTest, ChangingTheIDMapOffTheMainThreadIsReported)
{
    // Construction stays on the main thread, so the single report expected below can only come
    // from assigning the ID in the worker.
    ProbeObject* probe = QuarnNew<ProbeObject>(kMemBaseObject);
    std::thread worker([probe] { probe->AssignNewInstanceID(); });
    worker.join();
    EXPECT_EQ(CountLog("The instance ID map may only be changed on the main thread: lookups there take no lock"), 1);

    // Drops the worker's report, so the empty log below speaks for the main thread's changes
    // alone.
    ClearLog();
    Transform* onMain = Produce<Transform>();
    Destroy(onMain);
    EXPECT_TRUE(TakeLog().empty());
    DestroySingleObject(probe);
}
#endif
} // namespace
