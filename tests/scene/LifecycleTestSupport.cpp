/*
 * Sets up and clears the scene state that lifecycle tests share: it registers the two test
 * classes, offers helpers that create objects of them, and deletes what a test leaves behind.
 */
#include "LifecycleTestSupport.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PPtrRemapVisitor.h"
#include <new>
#include <pthread.h>

namespace scenetest
{
int TestBehaviour::s_Destructed = 0;
std::string RefAsset::s_LastDestructorThread;

namespace
{
// The registry creates objects through this function pointer, so memory comes from the labelled
// allocator and the object is built in place.
template<class T>
Object* Factory(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
    return new (storage) T(label, mode);
}
} // namespace

RefAsset::~RefAsset()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    s_LastDestructorThread = name;
}

void RefAsset::VirtualTransferRemap(PPtrRemapVisitor& transfer)
{
    transfer.Transfer(m_Ref, "m_Ref");
}

void LifecycleTest::SetUp()
{
    SceneGraphTest::SetUp();
    // Both classes must be registered before BuildClassRegistry runs, and the static records are
    // reset so that no test sees another's.
    RegisterEngineClass(TestBehaviour::kClassID, ClassID::Behaviour, "TestBehaviour", sizeof(TestBehaviour),
                        &Factory<TestBehaviour>, false);
    RegisterEngineClass(RefAsset::kClassID, ClassID::NamedObject, "RefAsset", sizeof(RefAsset), &Factory<RefAsset>,
                        false);
    BuildClassRegistry();
    Behaviour::InitializeClass();
    TestBehaviour::s_Destructed = 0;
    RefAsset::s_LastDestructorThread.clear();
}

void LifecycleTest::TearDown()
{
    StopBatchDeleteThread();
    SetBatchDeleteCommitObserver(nullptr);
    SetImmediateDestroyForbidden(false);
    // Destroying objects changes the map, so the IDs are gathered first. Each is looked up again
    // because an earlier deletion may have taken the object along.
    std::vector<int> ids;
    ForEachObjectInInstanceIDMap([&](Object* object) { ids.push_back(object->GetInstanceID()); });
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroySingleObject(object);
    SceneGraphTest::TearDown();
}

Quarn::GameObject* LifecycleTest::NewGameObject(const std::string& name, Quarn::GameObject* parent)
{
    Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name.c_str());
    if (parent != nullptr)
        gameObject.GetTransformPtr()->SetParent(parent->GetTransformPtr());
    return &gameObject;
}

TestBehaviour* LifecycleTest::AddTestBehaviour(Quarn::GameObject* gameObject, const std::string& label, int queueIndex)
{
    Object* object = ProduceObject(TestBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    TestBehaviour* behaviour = static_cast<TestBehaviour*>(object);
    // Set before attaching, because JoinUpdateManagers reads the queue index when the behaviour
    // joins the manager.
    behaviour->label = label;
    behaviour->queueIndex = queueIndex;
    gameObject->AttachComponent(*behaviour);
    return behaviour;
}

RefAsset* LifecycleTest::NewAsset()
{
    return static_cast<RefAsset*>(ProduceObject(RefAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace scenetest
