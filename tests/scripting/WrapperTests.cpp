// Managed wrappers of engine objects.
#include "ScriptingTestSupport.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <gc/gc.h>
#include <chrono>
#include <future>
#include <thread>

using namespace stt;

namespace
{
using Wrappers = ScriptingTest;
}

TEST_F(Wrappers, OneWrapperPerObjectBoundBothWays)
{
    Object* texture = NewTestObject(ClassID::Texture3D); // no managed "Texture3D": Texture's class
    ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(texture);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->klass, mrt::GetClass<Texture>());
    // A second request finds the existing wrapper through the object, so identity comparisons on
    // the managed side hold.
    EXPECT_EQ(GetOrCreateScriptingObject(texture), wrapper);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), texture);
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), texture->GetInstanceID());
    // Reads through the managed field what the call above reads on the engine side; both must see
    // the same slot.
    EXPECT_EQ(static_cast<EngineObject*>(wrapper)->m_CachedPtr, texture); // the managed fields at +16 and +24
    EXPECT_EQ(ScriptingGCHandleGetTarget(texture->GetManagedHandle()), wrapper);
    // The object is in memory and has a wrapper, so the second argument makes no difference to the
    // answer.
    EXPECT_EQ(InstanceIDToScriptingObject(texture->GetInstanceID(), 0), wrapper);
    EXPECT_EQ(InstanceIDToScriptingObject(texture->GetInstanceID(), 1), wrapper);

    // A second wrapper bound late loses to the first.
    ScriptingObjectPtr late = CreateScriptingObjectForClassID(27);
    // The return value is the wrapper that stays bound, so a caller must go on with that one and
    // not with the one it passed in.
    EXPECT_EQ(BindScriptingObject(late, texture), wrapper);

    // Destroyed: the wrapper is an orphan and unwraps to nothing.
    ScriptingGCHandle weak = mrt::GCHandleNewWeak(wrapper);
    // Read now, because the texture must not be touched once it is destroyed.
    const int id = texture->GetInstanceID();
    DestroyTestObject(texture);
    // Destruction resets the wrapper's ID and pointer but leaves the managed object itself in
    // existence.
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    EXPECT_EQ(InstanceIDToScriptingObject(id, 0), nullptr);
    // The raise leaves by exception, so ADD_FAILURE is reached only if the pointer was still set
    // or nothing was thrown.
    try
    {
        if (ScriptingObjectGetCachedPtr(wrapper) == nullptr)
            RaiseNullExceptionObject(wrapper);
        ADD_FAILURE();
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "NullReferenceException");
        EXPECT_EQ(Utf8(e.Get()->message), "");
    }
    // A weak handle does not keep its target alive; the local variable does.
    EXPECT_EQ(mrt::GCHandleGetTarget(weak), wrapper); // still a valid object while referenced
    mrt::GCHandleFree(weak);
}

// A class without a managed counterpart takes that of its nearest engine base class. Reaching only
// Object counts as no match, so TimeManager gets no wrapper although ID 0 itself maps to the
// managed Object class.
TEST_F(Wrappers, NearestManagedBaseClassAndExclusions)
{
    Object* texture3D = NewTestObject(ClassID::Texture3D); // no managed "Texture3D": Texture's class
    Object* cubemap = NewTestObject(ClassID::Cubemap);     // no managed "Cubemap": Texture2D's class
    Object* behaviour = NewTestObject(ClassID::MonoBehaviour);
    Object* unwrapped = NewTestObject(ClassID::TimeManager); // only Object (ID 0) has a managed class above it
    EXPECT_EQ(GetOrCreateScriptingObject(texture3D)->klass, mrt::GetClass<Texture>());
    EXPECT_EQ(GetOrCreateScriptingObject(cubemap)->klass, mrt::GetClass<QuarnEngine::Texture2D>());
    // A MonoBehaviour gets no wrapper on request, and the next line checks that the attempt left
    // none cached.
    EXPECT_EQ(GetOrCreateScriptingObject(behaviour), nullptr);
    EXPECT_EQ(behaviour->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(unwrapped), nullptr);
    EXPECT_EQ(GetOrCreateScriptingObject(nullptr), nullptr);
    EXPECT_EQ(GetMonoManager()->GetClassForClassID(0), mrt::GetClass<EngineObject>());
    EXPECT_EQ(GetMonoManager()->GetClassForClassID(5000), nullptr);

    // ID 0 answers null without the object lock: it returns while another
    // thread holds the lock.
    std::promise<void> locked;
    std::promise<void> release;
    // Signals only once it has the lock, so the lookups below run while it is held. The
    // five-second limit keeps a lookup that does need the lock from waiting forever.
    std::thread holder([&] {
        LockObjectCreation();
        locked.set_value();
        release.get_future().wait_for(std::chrono::seconds(5));
        UnlockObjectCreation();
    });
    locked.get_future().wait();
    EXPECT_EQ(InstanceIDToScriptingObject(0, 0), nullptr);
    EXPECT_EQ(InstanceIDToScriptingObject(0, 0x800000), nullptr);
    release.set_value();
    // Joined before the promises go out of scope, since the thread uses them by reference, and
    // before the next lookup, whose ID is not 0.
    holder.join();
    EXPECT_EQ(InstanceIDToScriptingObject(999999, 1), nullptr); // unknown, nothing on the loading thread
    for (Object* o : {texture3D, cubemap, behaviour, unwrapped})
        DestroyTestObject(o);
}

TEST_F(Wrappers, ObjectArgumentIsTheWrapper)
{
    Object* camera = NewTestObject(ClassID::Texture2D);
    // Cleared so that an object left by an earlier test cannot pass for this call's argument.
    g_ReceivedObject = nullptr;
    // The object has no wrapper yet, so the invocation has to create it before it can pass it on.
    InvokeMethodWithObjectArgument(ScriptingClassFindMethod(ScriptingFindClass("", "Game", "Script"), "ReceiveObject", 1, 0),
                                   camera);
    ASSERT_NE(camera->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(g_ReceivedObject, camera->GetCachedScriptingObject());
    DestroyTestObject(camera);
}

TEST_F(Wrappers, GCHandleObjectIsRecreatedAfterItsHandleIsGone)
{
    ScriptingGCHandle slot = 0;
    EXPECT_EQ(GetOrCreateGCHandleObject(nullptr, mrt::GetClass<Texture>()), nullptr);
    ScriptingObjectPtr first = GetOrCreateGCHandleObject(&slot, mrt::GetClass<Texture>());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(slot, 0u);
    // The managed object stores the address of the slot at +16, where an engine object's wrapper
    // keeps its native pointer. The slot therefore has to stay in place while the object is in
    // use.
    EXPECT_EQ(*reinterpret_cast<ScriptingGCHandle**>(reinterpret_cast<char*>(first) + 16), &slot);
    EXPECT_EQ(GetOrCreateGCHandleObject(&slot, mrt::GetClass<Texture>()), first);

    // The record's handle lost its target (freed elsewhere): a fresh object and handle.
    ScriptingGCHandleFree(slot);
    ScriptingObjectPtr second = GetOrCreateGCHandleObject(&slot, mrt::GetClass<Texture>());
    ASSERT_NE(second, nullptr);
    // The first object is still referenced here, so its memory has not been handed out again and
    // the address comparison means something.
    EXPECT_NE(second, first);
    EXPECT_EQ(ScriptingGCHandleGetTarget(slot), second);
    ScriptingGCHandleFree(slot);
}
