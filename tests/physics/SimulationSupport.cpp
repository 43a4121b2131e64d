/*
 * Sets up the world the physics tests run in. It registers the two test collider classes, puts a
 * physics manager and a time manager in the manager table, and replaces real time with a variable
 * that the tests move by hand. RegisterHandlers ties the physics messages to RecordPhysicsMessage,
 * which adds one line of text per message to a shared event list, and EventsStartingWith filters
 * that list. SetUp and TearDown extend the scene graph fixture around each test.
 */
#include "tests/physics/SimulationSupport.h"
#include "scene/GameObjectUtility.h"
#include <new>

namespace physicstest
{
namespace
{
// Seconds, as the time manager sees them through TestClock. Time stands still except where SetUp
// resets it and AdvanceTo sets it.
double s_Clock = 0.0;
double TestClock() { return s_Clock; }

// The registry takes a plain function with no argument for the class ID, so the ID is a template
// argument and one C++ type can serve both collider classes.
template<int kClass>
Object* ProduceCollider(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(TestCollider), 16, label, 0, "", __LINE__);
    return new (storage) TestCollider(label, mode, kClass);
}
} // namespace

Object* ProduceBox(MemLabelIdentifier label, ObjectCreationMode mode) { return ProduceCollider<kBoxColliderClass>(label, mode); }
Object* ProduceSphere(MemLabelIdentifier label, ObjectCreationMode mode)
{
    return ProduceCollider<kSphereColliderClass>(label, mode);
}

void RecordPhysicsMessage(Object* receiver, int messageIndex, MessageData& data)
{
    // static_cast checks nothing at run time, so this callback may only be registered for
    // component classes, as RegisterHandlers does with the two probe classes.
    const Quarn::Component* component = static_cast<Quarn::Component*>(receiver);
    std::string event = std::string(GetMessageName(messageIndex)) + " " +
                        (component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "?");
    // The argument becomes a last word: a float of 2.5 is recorded as "2.500000", a collider as
    // its game object's name. With another type, a null collider or one without a game object, the
    // event ends after the receiver's name.
    if (data.type == kMessageDataFloat)
        event += " " + std::to_string(data.GetFloat());
    else if (data.type == ClassID::Collider && data.GetPointer<Collider>() != nullptr &&
             data.GetPointer<Collider>()->GetGameObjectPtr() != nullptr)
        event += " " + std::string(data.GetPointer<Collider>()->GetGameObject().GetName());
    scenetest::Events().push_back(event);
}

void PhysicsSceneTest::RegisterHandlers()
{
    // The test colliders join the registry as concrete colliders.
    RegisterEngineClass(kBoxColliderClass, ClassID::Collider, "BoxCollider", int(sizeof(TestCollider)), &ProduceBox, false);
    RegisterEngineClass(kSphereColliderClass, ClassID::Collider, "SphereCollider", int(sizeof(TestCollider)), &ProduceSphere,
                        false);
    BuildClassRegistry();
    Collider::InitializeClass();
    Rigidbody::InitializeClass();
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnCollisionEnter, &kOnCollisionExit,
                                             &kOnCollisionStay, &kOnJointBreak, &kTransformChanged})
    {
        RegisterMessageCallback(scenetest::kProbeClass, *message, &RecordPhysicsMessage, message->parameterType);
        RegisterMessageCallback(scenetest::kOtherProbeClass, *message, &RecordPhysicsMessage, message->parameterType);
    }
    // Only the other probe class handles "OnTriggerStay".
    RegisterMessageCallback(scenetest::kOtherProbeClass, kOnTriggerStay, &RecordPhysicsMessage, kOnTriggerStay.parameterType);
}

void PhysicsSceneTest::SetUp()
{
    SceneGraphTest::SetUp();
    PhysicsManager::InitializePhysics();
    m_Manager = Produce<PhysicsManager>();
    SetManagerInTable(kPhysicsManagerSlot, m_Manager);
    m_Time = Produce<TimeManager>();
    m_Time->SetFixedDeltaTime(0.02f);
    SetManagerInTable(kTimeManagerSlot, m_Time);
    // The variable outlives a test, so without this reset a test would start at the time an
    // earlier one had reached.
    s_Clock = 0.0;
    TimeManager::SetRealtimeClock(&TestClock);
    m_Time->ClearClocks(true);
    // The first frame only starts the clock.
    m_Time->Update();
    // Cleared last, so that nothing recorded or logged during the set-up counts in a test.
    scenetest::Events().clear();
    scenetest::ClearLog();
}

void PhysicsSceneTest::TearDown()
{
    TimeManager::SetRealtimeClock(nullptr);
    SetManagerInTable(kPhysicsManagerSlot, nullptr);
    SetManagerInTable(kTimeManagerSlot, nullptr);
    SceneGraphTest::TearDown();
}

void PhysicsSceneTest::AdvanceTo(double seconds)
{
    // The time is absolute, not added to the current one. The loop below moves fixed time along
    // but simulates nothing, so a test that wants motion calls Step as well.
    s_Clock = seconds;
    m_Time->Update();
    while (m_Time->StepFixedTime())
    {
    }
}

Quarn::GameObject* PhysicsSceneTest::MakeObject(const std::string& name, const Vector3f& position, Quarn::GameObject* parent)
{
    Quarn::GameObject* gameObject = MakeGameObject(name, parent, false);
    // Placed before it is activated, so that it becomes active where the test wants it.
    gameObject->GetTransformPtr()->SetPosition(position);
    gameObject->Activate();
    return gameObject;
}

Rigidbody* PhysicsSceneTest::AddBody(Quarn::GameObject* gameObject)
{
    Rigidbody* body = Produce<Rigidbody>();
    gameObject->AttachComponent(*body);
    return body;
}

TestCollider* PhysicsSceneTest::AddCollider(Quarn::GameObject* gameObject, int classID, const Vector3f& size, bool trigger)
{
    // The cast is right only for the two class IDs whose producers make a TestCollider.
    TestCollider* collider = static_cast<TestCollider*>(ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault));
    Track(collider);
    // Must be set before the attach: CreateShape copies the size into the geometry, and a later
    // change does not alter a shape already made.
    collider->size = size;
    collider->SetIsTrigger(trigger);
    gameObject->AttachComponent(*collider);
    return collider;
}

scenetest::ProbeComponent* PhysicsSceneTest::AddRecorder(Quarn::GameObject* gameObject, int classID)
{
    return AddProbe(gameObject, gameObject->GetName(), classID);
}

std::vector<std::string> PhysicsSceneTest::EventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    // rfind from position 0 can match only at the very start, which makes it a prefix test. An
    // empty prefix keeps every event.
    for (const std::string& event : scenetest::Events())
        if (event.rfind(prefix, 0) == 0)
            out.push_back(event);
    return out;
}
} // namespace physicstest
