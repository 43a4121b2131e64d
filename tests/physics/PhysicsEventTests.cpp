// Trigger, collision and joint-break messages from the simulation's events.
#include "tests/physics/SimulationSupport.h"
#include "scene/GameObjectUtility.h"
#include <functional>

using namespace physicstest;
using namespace physx;

namespace
{
// What a collision message's receiver sees of its contact record.
struct ContactView
{
    std::string message;
    std::string receiver;
    bool swapped;
    Rigidbody* otherBody;
    Collider* otherCollider;
    // The other side's velocity minus the receiver's, and the first normal.
    Vector3f relativeVelocity;
    Vector3f normal;
    Vector3f impulse;
};
// Message callbacks are plain function pointers with no fixture to write to, so the captured views
// collect here, in the order the messages arrive. SetUp empties the list.
std::vector<ContactView> g_Contacts;
// What a stay message should run in the current test; empty means the message is received and
// nothing more happens.
std::function<void()> g_OnStay;

// Turns one record into the receiver's point of view. A record keeps one fixed side order, and its
// swapped flag says that the receiver is side 1 instead of side 0. The values are copied out so
// that a test can compare them after the messages have gone out.
void CaptureContact(Object* receiver, int messageIndex, MessageData& data)
{
    const ContactRecord& record = *data.GetPointer<ContactRecord>();
    // Unswapped, the receiver is side 0 and the other party is side 1; swapped, it is the reverse.
    const int other = record.swapped ? 0 : 1;
    // The record's velocity is side 0 minus side 1, so it already reads "other minus receiver"
    // when swapped and must be negated when not. The normal works the opposite way: it is kept for
    // side 0 and flipped for side 1. A record without contact points gives a zero normal instead
    // of reading element 0. The impulse is passed on unflipped for both sides.
    ContactView view{GetMessageName(messageIndex),
                     static_cast<Quarn::Component*>(receiver)->GetGameObject().GetName(),
                     record.swapped,
                     record.bodies[other],
                     record.colliders[other],
                     record.swapped ? record.relativeVelocity : -record.relativeVelocity,
                     record.contacts.empty() ? Vector3f(0, 0, 0)
                                             : (record.swapped ? -record.contacts[0].normal : record.contacts[0].normal),
                     record.impulse};
    g_Contacts.push_back(view);
}

void CallOnStay(Object*, int, MessageData&)
{
    if (g_OnStay)
        g_OnStay();
}

class PhysicsEventTest : public PhysicsSceneTest
{
protected:
    // The base registration runs first and these callbacks are added to it. Enter and exit share
    // one capture function, which tells them apart by the message index.
    void RegisterHandlers() override
    {
        PhysicsSceneTest::RegisterHandlers();
        RegisterMessageCallback(scenetest::kBaseProbeClass, kOnCollisionEnter, &CaptureContact, kMessageDataCollision);
        RegisterMessageCallback(scenetest::kBaseProbeClass, kOnCollisionExit, &CaptureContact, kMessageDataCollision);
        RegisterMessageCallback(scenetest::kBaseProbeClass, kOnTriggerStay, &CallOnStay, kOnTriggerStay.parameterType);
    }
    void SetUp() override
    {
        PhysicsSceneTest::SetUp();
        g_Contacts.clear();
        g_OnStay = nullptr;
    }
    void TearDown() override
    {
        // The hook may hold a lambda that captured locals of the test body by reference. Those are
        // gone by now, so it is dropped before the base class tears the scene down.
        g_OnStay = nullptr;
        PhysicsSceneTest::TearDown();
    }
    // A body with a small sphere, without gravity, moving along +x through
    // the origin at 0.1 per step.
    Rigidbody* MakeMover(const std::string& name)
    {
        Quarn::GameObject* go = MakeObject(name, Vector3f(-1.5f, 0, 0));
        Rigidbody* body = AddBody(go);
        AddCollider(go, kSphereColliderClass, Vector3f(0.25f, 0, 0));
        body->SetUseGravity(false);
        body->SetVelocity(Vector3f(5, 0, 0));
        return body;
    }
    // A static trigger box at the origin.
    TestCollider* MakeTrigger(const std::string& name)
    {
        Quarn::GameObject* go = MakeObject(name, Vector3f(0, 0, 0));
        AddRecorder(go);
        return AddCollider(go, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f), true);
    }
    // A probe of the class with the mask, attached after it is set.
    scenetest::ProbeComponent* AddMaskedProbe(Quarn::GameObject* go, int classID, uint32_t mask)
    {
        scenetest::ProbeComponent* probe = MakeProbe(go->GetName(), classID);
        probe->m_Mask = mask;
        go->AttachComponent(*probe);
        return probe;
    }
};

TEST_F(PhysicsEventTest, TriggerEnterStayAndExitComeInOrderAndStayNeedsAReceiver)
{
    MakeTrigger("gate");
    Rigidbody* mover = MakeMover("mover");
    AddRecorder(&mover->GetGameObject());
    // Stops at the first step that reports an enter; the limit keeps a missing event from looping
    // forever and lets the check below fail instead.
    for (int i = 0; i < 40 && EventsStartingWith("OnTriggerEnter").empty(); ++i)
        Step();
    // Entries read message, receiver, other object. The trigger's own side is told first.
    EXPECT_EQ(EventsStartingWith("OnTriggerEnter"),
              (std::vector<std::string>{"OnTriggerEnter gate mover", "OnTriggerEnter mover gate"}));
    // Nobody handles "OnTriggerStay": the pair is only tracked.
    EXPECT_EQ(m_Manager->GetTrackedTriggerPairs().size(), 1u);
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());
    // One more step while the two still overlap, to show that a tracked pair sends no stay.
    Step();
    EXPECT_TRUE(EventsStartingWith("OnTriggerStay").empty());
    // A body that is deactivated forgets its tracked pairs.
    mover->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_TRUE(m_Manager->GetTrackedTriggerPairs().empty());
    // The mover wakes up still inside the gate, so the next step has to find the overlap afresh
    // and track it again.
    mover->AfterLoad(8);
    Step();
    ASSERT_EQ(m_Manager->GetTrackedTriggerPairs().size(), 1u) << "entered again";

    // A script that handles it joins later: the pair moves to the stay set.
    AddMaskedProbe(&mover->GetGameObject(), scenetest::kOtherProbeClass, 0x200);
    // Checked without a step in between: attaching the probe is itself enough to move the pair.
    EXPECT_EQ(m_Manager->GetStayTriggerPairs().size(), 1u);
    scenetest::Events().clear();
    for (int i = 0; i < 40 && EventsStartingWith("OnTriggerExit").empty(); ++i)
        Step();
    const std::vector<std::string> events = EventsStartingWith("OnTrigger");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "OnTriggerStay mover gate");
    // The mover is listed twice because it now carries two probes, the recorder and the masked
    // one, and both hear the exit.
    EXPECT_EQ(EventsStartingWith("OnTriggerExit"),
              (std::vector<std::string>{"OnTriggerExit gate mover", "OnTriggerExit mover gate", "OnTriggerExit mover gate"}));
    EXPECT_EQ(events.back().rfind("OnTriggerExit", 0), 0u) << "no stay after the exit";
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());
    EXPECT_TRUE(m_Manager->GetTrackedTriggerPairs().empty());
}

// The gate is told about the child collider, while on the other side the message goes to the
// object with the body. The child object is told as well only if its own collider is a trigger, so
// the rounds expect two and three messages.
TEST_F(PhysicsEventTest, AChildColliderOfABodyHearsTheTriggerOnlyWhenItIsATrigger)
{
    for (const bool childIsTrigger : {false, true})
    {
        scenetest::Events().clear();
        const std::string suffix = childIsTrigger ? "2" : "1";
        TestCollider* gate = MakeTrigger("gate" + suffix);
        // The second round runs at y = 10, away from where the first one took place, and the
        // suffix keeps the names distinct.
        gate->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, childIsTrigger ? 10.0f : 0.0f, 0));
        Quarn::GameObject* bodyObject = MakeObject("body" + suffix, Vector3f(-1.5f, childIsTrigger ? 10.0f : 0.0f, 0));
        AddRecorder(bodyObject);
        Rigidbody* body = AddBody(bodyObject);
        body->SetUseGravity(false);
        Quarn::GameObject* child = MakeObject("child" + suffix, bodyObject->GetTransformPtr()->GetPosition(), bodyObject);
        AddRecorder(child);
        TestCollider* childCollider = AddCollider(child, kSphereColliderClass, Vector3f(0.25f, 0, 0), childIsTrigger);
        ASSERT_EQ(childCollider->GetAttachedRigidbody(), body) << "the child's shape sits on the parent's body";
        body->SetVelocity(Vector3f(5, 0, 0));
        for (int i = 0; i < 40 && EventsStartingWith("OnTriggerEnter").empty(); ++i)
            Step();
        std::vector<std::string> expected = {"OnTriggerEnter gate" + suffix + " child" + suffix,
                                             "OnTriggerEnter body" + suffix + " gate" + suffix};
        if (childIsTrigger)
            expected.push_back("OnTriggerEnter child" + suffix + " gate" + suffix);
        std::vector<std::string> entered = EventsStartingWith("OnTriggerEnter");
        // Both lists are sorted because this test checks who is told, not in which order.
        std::sort(entered.begin(), entered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entered, expected) << childIsTrigger;
        // Both rounds share one scene, so the first pair is switched off before the next is built.
        bodyObject->SetActive(false);
        gate->GetGameObject().SetActive(false);
    }
}

TEST_F(PhysicsEventTest, ARecordWithFoundAndLostGivesEnterThenExitToBothSidesAsEachSeesIt)
{
    Quarn::GameObject* goA = MakeObject("A", Vector3f(0, 0, 0));
    Quarn::GameObject* goB = MakeObject("B", Vector3f(1, 0, 0));
    Rigidbody* bodyA = AddBody(goA);
    Rigidbody* bodyB = AddBody(goB);
    TestCollider* colliderA = AddCollider(goA, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
    TestCollider* colliderB = AddCollider(goB, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
    AddRecorder(goA, scenetest::kBaseProbeClass);
    AddRecorder(goB, scenetest::kBaseProbeClass);
    // The velocities differ in size and sign so that a wrong side or sign shows up: B minus A is
    // -2 - 1 = -3, and A minus B is 3.
    bodyA->SetVelocity(Vector3f(1, 0, 0));
    bodyB->SetVelocity(Vector3f(-2, 0, 0));

    // A pair that starts and ends touching within one step, as the kit hands it.
    PxContactPairPoint point;
    point.position = PxVec3(0.5f, 0, 0);
    point.normal = PxVec3(1, 0, 0);
    point.impulse = PxVec3(2, 0, 0);
    PxContactPairHeader header;
    // The order of the actors here, and of the shapes below, makes A side 0 and B side 1.
    header.actors[0] = bodyA->GetActor();
    header.actors[1] = bodyB->GetActor();
    PxContactPair pair;
    pair.shapes[0] = colliderA->GetShape();
    pair.shapes[1] = colliderB->GetShape();
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    // Without this flag the point's impulse would not count as present in the pair.
    pair.flags = PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    pair.contactCount = 1;
    pair.m_Points = &point;
    m_Manager->onContact(header, &pair, 1);
    // A pair of a removed shape is dropped.
    PxContactPair removed = pair;
    removed.flags |= PxContactPairFlag::eREMOVED_SHAPE_1;
    m_Manager->onContact(header, &removed, 1);
    // onContact only queues. The count is 1 after two calls, so the removed-shape pair never got
    // in, and messages go out in ProcessPhysicsEvents.
    EXPECT_EQ(m_Manager->GetPendingContactCount(), 1u);
    m_Manager->ProcessPhysicsEvents();

    // One record yields two messages for two receivers; both sides hear the enter before either
    // hears the exit.
    ASSERT_EQ(g_Contacts.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> order = {
        {"OnCollisionEnter", "A"}, {"OnCollisionEnter", "B"}, {"OnCollisionExit", "A"}, {"OnCollisionExit", "B"}};
    for (size_t i = 0; i < order.size(); ++i)
    {
        const ContactView& view = g_Contacts[i];
        EXPECT_EQ(view.message, order[i].first) << i;
        EXPECT_EQ(view.receiver, order[i].second) << i;
        const bool sideA = view.receiver == "A";
        EXPECT_EQ(view.swapped, !sideA);
        EXPECT_EQ(view.otherBody, sideA ? bodyB : bodyA);
        EXPECT_EQ(view.otherCollider, sideA ? static_cast<Collider*>(colliderB) : colliderA);
        EXPECT_EQ(view.relativeVelocity, sideA ? Vector3f(-3, 0, 0) : Vector3f(3, 0, 0));
        EXPECT_EQ(view.normal, sideA ? Vector3f(1, 0, 0) : Vector3f(-1, 0, 0));
        EXPECT_EQ(view.impulse, Vector3f(2, 0, 0));
    }
    EXPECT_EQ(m_Manager->GetPendingContactCount(), 0u);

    // Simulated contacts report once the game objects handle the messages.
    g_Contacts.clear();
    // Undoes the first half's motion. B then starts 3 units away and closes in at 10 units per
    // second, or 0.2 per step, so 30 steps are ample. Gravity is off to keep the two level.
    goA->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
    goB->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    bodyA->SetVelocity(Vector3f(0, 0, 0));
    bodyB->SetVelocity(Vector3f(0, 0, 0));
    bodyA->SetUseGravity(false);
    bodyB->SetUseGravity(false);
    bodyA->UpdateContactReportFlags(0x2);
    bodyB->SetVelocity(Vector3f(-10, 0, 0));
    for (int i = 0; i < 30 && g_Contacts.empty(); ++i)
        Step();
    ASSERT_FALSE(g_Contacts.empty());
    EXPECT_EQ(g_Contacts[0].message, "OnCollisionEnter");
}

TEST_F(PhysicsEventTest, DestroyingATriggerInsideStayIsRefusedAtOnceAndItsPairGoesSilently)
{
    TestCollider* gate = MakeTrigger("gate");
    Rigidbody* mover = MakeMover("mover");
    // A pair reaches the stay set only if someone handles the stay message, so this probe is
    // needed for the hook to run at all.
    AddMaskedProbe(&mover->GetGameObject(), scenetest::kOtherProbeClass, 0x200);
    AddRecorder(&mover->GetGameObject(), scenetest::kBaseProbeClass);
    int stays = 0;
    g_OnStay = [&] {
        ++stays;
        // Runs while the manager is still delivering events, when an immediate destroy is refused
        // with a logged error and the gate stays alive.
        DestroyObjectWithChecks(gate, false);
    };
    for (int i = 0; i < 40 && stays == 0; ++i)
        Step();
    ASSERT_EQ(stays, 1);
    EXPECT_EQ(scenetest::CountLog("Destroying components immediately is not permitted during physics trigger/contact, "
                                  "animation event callbacks or OnValidate. You must use Destroy instead."),
              1);
    ASSERT_EQ(FindObjectInInstanceIDMap(gate->GetInstanceID()), gate) << "refused while events are processed";
    // The ban covers event delivery alone and is lifted once the step is over, which is why the
    // destroy further down goes through.
    EXPECT_FALSE(IsImmediateDestroyForbidden());

    // Destroyed between steps: the pair goes at the next pass, without a stay.
    g_OnStay = [&] { ++stays; };
    Forget(gate);
    DestroyObjectWithChecks(gate, false);
    scenetest::Events().clear();
    Step();
    EXPECT_EQ(stays, 1);
    EXPECT_TRUE(EventsStartingWith("OnTriggerStay").empty());
    EXPECT_TRUE(m_Manager->GetStayTriggerPairs().empty());
}

TEST_F(PhysicsEventTest, BrokenJointsReportOnlyOnActiveObjectsAndAreDestroyed)
{
    // (game object active, message expected)
    for (const bool active : {true, false})
    {
        scenetest::Events().clear();
        Quarn::GameObject* go = MakeObject(active ? "hinge" : "idle", Vector3f(0, 0, 0));
        scenetest::ProbeComponent* joint = AddRecorder(go);
        if (!active)
            go->SetActive(false);
        // The id is read while the joint exists; after the step the pointer may no longer be used,
        // and a lookup by id shows whether the object is gone.
        const int id = joint->GetInstanceID();
        Forget(joint);
        PxConstraint constraint;
        // The message carries the length of the force: the root of 3² + 4² is 5.
        constraint.m_LinearForce = PxVec3(3, 4, 0);
        PxConstraintInfo info;
        // The info holds just the address of this local, which stays in scope until the step has
        // handled the break.
        info.constraint = &constraint;
        info.externalReference = joint;
        GetDynamicsScene()->queueConstraintBreakForTesting(info);
        Step();
        EXPECT_EQ(EventsStartingWith("OnJointBreak"),
                  active ? std::vector<std::string>{"OnJointBreak hinge " + std::to_string(5.0f)} : std::vector<std::string>{})
            << active;
        // Checked in both rounds: an inactive object gets no message, yet its broken joint is
        // destroyed all the same.
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << "destroyed";
        // An empty log also shows that this destroy does not run into the refusal that applies to
        // destroying from inside a callback.
        EXPECT_TRUE(scenetest::TakeLog().empty());
    }
}
} // namespace
