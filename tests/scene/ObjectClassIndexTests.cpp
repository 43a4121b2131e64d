#include "ObjectClassIndexTestSupport.h"
#include "SceneTestSupport.h"
#include "core/memory/MemoryMacros.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ObjectClassIndex.h"
#include "scene/ObjectRegistry.h"
#include "scene/RectTransform.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include <algorithm>
#include <vector>

using namespace scenetest;

namespace
{
class ObjectClassIndexTest : public SceneTest
{
};

// The behaviours the index gives for a wrapper class.
std::vector<int> BehavioursOfWrapperClass(ScriptingClassPtr klass)
{
    dynamic_array<int> ids(kMemDefault);
    CollectIndexedBehaviours([](ScriptingClassPtr wrapperClass, void* data) { return wrapperClass == data; }, klass,
                             &ids);
    return std::vector<int>(ids.begin(), ids.end());
}

// Stand-ins for two managed classes: the index only tells them apart.
char s_ClassA;
char s_ClassB;
ScriptingClassPtr ClassA() { return reinterpret_cast<ScriptingClassPtr>(&s_ClassA); }
ScriptingClassPtr ClassB() { return reinterpret_cast<ScriptingClassPtr>(&s_ClassB); }
} // namespace

TEST_F(ObjectClassIndexTest, StaysWithTheMapThroughCreationDestructionAndChangesOfClass)
{
    ExpectIndexAgreesWithMap("empty");

    Transform* fileTransform = Produce<Transform>(20);
    Transform* runTime = Produce<Transform>();
    Produce<UI::RectTransform>(6);
    MeshRenderer* renderer = Produce<MeshRenderer>();
    Produce<Transform>(30, kCreateObjectFromNonMainThread); // made, not registered
    ExpectIndexAgreesWithMap("created");

    Destroy(runTime);
    Destroy(renderer);
    ExpectIndexAgreesWithMap("destroyed");

    // Another object takes a registered ID: the ID now finds it, of its class.
    MeshRenderer* takesID = Produce<MeshRenderer>(20);
    ASSERT_EQ(FindObjectInInstanceIDMap(20), takesID);
    ExpectIndexAgreesWithMap("ID taken by another class");
    // Destroying the displaced object erases the ID from the map, whatever
    // object it held by then.
    Destroy(fileTransform);
    ASSERT_EQ(FindObjectInInstanceIDMap(20), nullptr);
    ExpectIndexAgreesWithMap("displaced object destroyed");
    Destroy(takesID);
    ExpectIndexAgreesWithMap("displacing object destroyed");

    // Registered before its class bits are written: filed under Object, then
    // under its class once they are.
    Transform* late = QuarnNew<Transform>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    Track(late);
    late->SetInstanceID(44);
    late->InsertIntoIDMap();
    ASSERT_EQ(late->GetClassIDFromBits(), ClassID::Object);
    ExpectIndexAgreesWithMap("registered without class bits");
    late->WriteClassIDBits();
    ExpectIndexAgreesWithMap("class bits written");
    Destroy(late);
    ExpectIndexAgreesWithMap("destroyed again");
}

TEST_F(ObjectClassIndexTest, StaysWithTheMapThroughABatchOfAdditions)
{
    Transform* displaced = Produce<Transform>(50);
    {
        // The order of the loader's batch: the object lock, then the batch.
        ObjectCreationLock lock;
        ObjectClassIndexBatch batch;
        // Room asked for more, fewer, none and outside the classes: room
        // only, nothing filed.
        batch.ExpectObjects(ClassID::Transform, 100);
        batch.ExpectObjects(ClassID::MeshRenderer, 1);
        batch.ExpectObjects(ClassID::GameObject, 0);
        batch.ExpectObjects(-1, 5);
        batch.ExpectObjects(kLargestRegisteredClassIDBound, 5);
        ExpectIndexAgreesWithMap("room made");
        for (int i = 0; i < 10; ++i)
            Produce<Transform>(100 + i);
        for (int i = 0; i < 3; ++i)
            Produce<MeshRenderer>(200 + i);
        Produce<UI::RectTransform>(300);
        Produce<MeshRenderer>(50);
        {
            ObjectClassIndexBatch inner;
            Produce<Transform>(400);
        }
        // The batch's own thread collects while it holds the lock.
        ExpectIndexAgreesWithMap("inside the batch");
    }
    ExpectIndexAgreesWithMap("after the batch");
    Destroy(displaced);
    ExpectIndexAgreesWithMap("displaced object destroyed");
}

TEST_F(ObjectClassIndexTest, FilesBehavioursUnderTheClassOfTheirWrapper)
{
    MonoBehaviour* first = Produce<MonoBehaviour>();
    MonoBehaviour* second = Produce<MonoBehaviour>(12);
    Transform* transform = Produce<Transform>();
    EXPECT_TRUE(BehavioursOfWrapperClass(ClassA()).empty());

    FakeWrapper firstWrapper;
    firstWrapper.klass = ClassA();
    first->AttachManagedWrapper(firstWrapper.AsScriptingObject());
    FakeWrapper secondWrapper;
    secondWrapper.klass = ClassA();
    second->AttachManagedWrapper(secondWrapper.AsScriptingObject());
    // Only behaviours are filed by wrapper.
    FakeWrapper transformWrapper;
    transformWrapper.klass = ClassA();
    transform->AttachManagedWrapper(transformWrapper.AsScriptingObject());
    EXPECT_EQ(BehavioursOfWrapperClass(ClassA()), (std::vector<int>{first->GetInstanceID(), 12}));
    EXPECT_TRUE(BehavioursOfWrapperClass(ClassB()).empty());

    // A new wrapper of another class moves the behaviour.
    first->AttachManagedWrapper(nullptr);
    EXPECT_EQ(BehavioursOfWrapperClass(ClassA()), (std::vector<int>{12}));
    FakeWrapper otherWrapper;
    otherWrapper.klass = ClassB();
    first->AttachManagedWrapper(otherWrapper.AsScriptingObject());
    EXPECT_EQ(BehavioursOfWrapperClass(ClassA()), (std::vector<int>{12}));
    EXPECT_EQ(BehavioursOfWrapperClass(ClassB()), (std::vector<int>{first->GetInstanceID()}));

    // Both classes accepted: one list in instance-ID order.
    dynamic_array<int> both(kMemDefault);
    EXPECT_EQ(CollectIndexedBehaviours([](ScriptingClassPtr, void*) { return true; }, nullptr, &both), 2);
    EXPECT_EQ(std::vector<int>(both.begin(), both.end()), (std::vector<int>{first->GetInstanceID(), 12}));
    ExpectIndexAgreesWithMap("wrapped");

    Destroy(second);
    EXPECT_TRUE(BehavioursOfWrapperClass(ClassA()).empty());
    Destroy(first);
    EXPECT_TRUE(BehavioursOfWrapperClass(ClassB()).empty());
    Destroy(transform);
    ExpectIndexAgreesWithMap("destroyed");
}

TEST_F(ObjectClassIndexTest, StaysWithTheMapWhenObjectsComeAndGoWithoutACollection)
{
    // Far more objects come and go than the index keeps stale entries for
    // before it prunes; a few of each round stay.
    for (int round = 0; round < 10; ++round)
    {
        std::vector<Object*> made;
        for (int i = 0; i < 800; ++i)
            made.push_back(Produce<Transform>());
        for (int i = 0; i < 200; ++i)
            made.push_back(Produce<MeshRenderer>());
        for (size_t i = 0; i < made.size(); ++i)
            if (i % 97 != 0)
                Destroy(made[i]);
    }
    // A behaviour whose wrapper comes and goes is filed again each time: it
    // is found once, under the class its wrapper has now.
    MonoBehaviour* behaviour = Produce<MonoBehaviour>();
    FakeWrapper wrapperA;
    wrapperA.klass = ClassA();
    FakeWrapper wrapperB;
    wrapperB.klass = ClassB();
    for (int i = 0; i < 5000; ++i)
    {
        behaviour->AttachManagedWrapper(wrapperA.AsScriptingObject());
        behaviour->AttachManagedWrapper(nullptr);
    }
    behaviour->AttachManagedWrapper(wrapperA.AsScriptingObject());
    EXPECT_EQ(BehavioursOfWrapperClass(ClassA()), (std::vector<int>{behaviour->GetInstanceID()}));
    behaviour->AttachManagedWrapper(nullptr);
    behaviour->AttachManagedWrapper(wrapperB.AsScriptingObject());
    EXPECT_TRUE(BehavioursOfWrapperClass(ClassA()).empty());
    EXPECT_EQ(BehavioursOfWrapperClass(ClassB()), (std::vector<int>{behaviour->GetInstanceID()}));
    ExpectIndexAgreesWithMap("after objects came and went");
    behaviour->AttachManagedWrapper(nullptr);
}
