// A script's collision message receives the managed collision the physics
// module makes from the contact record, as the receiving side sees it.
#include "BehaviourTestSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/Collider.h"
#include "physics/PhysicsEvents.h"
#include "physics/PhysicsModule.h"
#include "physics/Rigidbody.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassRegistry.h"
#include "scriptapi/physics/PhysicsBindings.h"

namespace QE = QuarnEngine;

namespace collisions
{
// Set by Bumper's handler and read by the test straight after delivery. It is cleared before each
// delivery, so a message that never arrives shows up as null and not as the collision of the round
// before.
QE::Collision* g_Received = nullptr;

struct Bumper : QE::MonoBehaviour
{
    void OnCollisionEnter(QE::Collision* collision) { g_Received = collision; }
};
MRT_CLASS(Bumper, QE::MonoBehaviour, "Game.dll", "CollisionTests", "Bumper")
{
    c.Method<&Bumper::OnCollisionEnter>("OnCollisionEnter");
}

// Colliders that only need an instance ID.
class PlainCollider : public Collider
{
public:
    PlainCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    // The three overrides do nothing or answer an empty box, because the test hands the contact
    // record over itself and no shape is ever simulated.
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    void CreateShape(Rigidbody*) override {}
    void TransformChanged(int) override {}
};
} // namespace collisions

namespace
{
using namespace collisions;

class CollisionMessageTest : public bt::BehaviourTest
{
protected:
    // The physics interface is put in place after the base set-up and taken away first in
    // TearDown, so it is installed only while the managers of the base fixture exist.
    void SetUp() override
    {
        BehaviourTest::SetUp();
        SetIPhysics(&m_Module);
        g_Received = nullptr;
    }
    void TearDown() override
    {
        SetIPhysics(nullptr);
        // These colliders are never attached to a game object, so destroying game objects would
        // not reach them. The fixture owns them and deletes them one by one, before the base class
        // takes its managers down.
        for (PlainCollider* collider : m_Colliders)
            DestroySingleObject(collider);
        BehaviourTest::TearDown();
    }
    // Builds the collider directly in labelled memory, since it is a class of this test and has no
    // class ID to pass to ProduceObject as MakeBody does. The instance ID is assigned by hand and
    // must be there before the test compares contacts, which name their colliders by ID and not by
    // pointer.
    PlainCollider* MakeCollider()
    {
        PlainCollider* collider =
            new (AllocateWithLabel(sizeof(PlainCollider), 16, kMemBaseObject, 0, "", __LINE__)) PlainCollider();
        collider->AssignNewInstanceID();
        m_Colliders.push_back(collider);
        return collider;
    }
    // Answers the body, not the game object; the test gets back to the object through
    // GetGameObject when it adds the script and delivers the message.
    Rigidbody* MakeBody(const char* name)
    {
        Quarn::GameObject& go = NewGameObject(name);
        Rigidbody* body = static_cast<Rigidbody*>(ProduceObject(ClassID::Rigidbody, 0, kMemBaseObject, kCreateObjectDefault));
        go.AttachComponent(*body);
        return body;
    }

    PhysicsModule m_Module;
    std::vector<PlainCollider*> m_Colliders;
};

// One record is delivered twice, and only its swapped flag differs. Unswapped, the recorded
// velocity (1, 2, 3) arrives as (-1, -2, -3), the normal (0, 1, 0) is unchanged and the other body
// is bodies[1]. Swapped, the velocity arrives as recorded, the normal becomes (0, -1, 0), the two
// colliders trade places and the other body is bodies[0].
TEST_F(CollisionMessageTest, TheScriptGetsTheOtherSidesBodyRelativeVelocityAndPoints)
{
    Rigidbody* mine = MakeBody("mine");
    Rigidbody* theirs = MakeBody("theirs");
    PlainCollider* ownCollider = MakeCollider();
    PlainCollider* otherCollider = MakeCollider();
    ASSERT_NE(AddScript(mine->GetGameObject(), mrt::GetClass<Bumper>()), nullptr);

    ContactRecord record;
    record.events = ContactRecord::kTouchFound;
    record.bodies[0] = mine;
    record.bodies[1] = theirs;
    record.relativeVelocity = Vector3f(1, 2, 3);
    ContactPoint point;
    point.thisCollider = ownCollider;
    point.otherCollider = otherCollider;
    point.point = Vector3f(4, 5, 6);
    point.normal = Vector3f(0, 1, 0);
    record.contacts.push_back(point);

    // (receiving side, relative velocity, normal, own and other collider, other body)
    struct Side
    {
        bool swapped;
        Vector3f relative;
        Vector3f normal;
        Collider* own;
        Collider* other;
        Rigidbody* otherBody;
    };
    for (const Side& side : {Side{false, Vector3f(-1, -2, -3), Vector3f(0, 1, 0), ownCollider, otherCollider, theirs},
                             Side{true, Vector3f(1, 2, 3), Vector3f(0, -1, 0), otherCollider, ownCollider, mine}})
    {
        g_Received = nullptr;
        record.swapped = side.swapped;
        MessageData data;
        data.type = kMessageDataCollision;
        // The message carries a bare pointer to the local record, so the record has to outlive the
        // delivery.
        data.pointerValue = &record;
        // Both rounds go to the same game object, the one with the Bumper. The side is therefore
        // taken from the record's flag and not from who receives the message.
        mine->GetGameObject().DeliverMessage(kOnCollisionEnter, data);
        // The null and length checks are ASSERTs because the lines after them dereference what
        // they check.
        ASSERT_NE(g_Received, nullptr) << side.swapped;
        EXPECT_EQ(g_Received->klass, mrt::GetClass<QE::Collision>());
        EXPECT_EQ(QE::ToEngine(g_Received->m_RelativeVelocity), side.relative) << side.swapped;
        ASSERT_NE(g_Received->m_Rigidbody, nullptr);
        EXPECT_EQ(g_Received->m_Rigidbody->m_CachedPtr, side.otherBody) << side.swapped;
        EXPECT_EQ(g_Received->m_Collider, nullptr) << "no collider on the other side's record";
        ASSERT_NE(g_Received->m_Contacts, nullptr);
        ASSERT_EQ(g_Received->m_Contacts->Length(), 1);
        const QE::ContactPoint& contact = g_Received->m_Contacts->Items()[0];
        EXPECT_EQ(QE::ToEngine(contact.m_Point), Vector3f(4, 5, 6));
        EXPECT_EQ(QE::ToEngine(contact.m_Normal), side.normal) << side.swapped;
        EXPECT_EQ(contact.m_ThisColliderInstanceID, side.own->GetInstanceID()) << side.swapped;
        EXPECT_EQ(contact.m_OtherColliderInstanceID, side.other->GetInstanceID()) << side.swapped;
    }
}
} // namespace
