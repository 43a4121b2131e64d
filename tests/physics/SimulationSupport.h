#pragma once
// A scene with the physics kit, a physics manager and a time manager, and two
// collider classes of the tests' own (a box and a sphere) registered as
// concrete colliders: each builds its shape on the body found for it or on a
// static actor of its own.
#include "tests/scene/SceneGraphTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "physics/Collider.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <functional>
#include <string>
#include <vector>

namespace physicstest
{
enum
{
    kBoxColliderClass = 65,
    kSphereColliderClass = 135,
};

class TestCollider : public Collider
{
public:
    TestCollider(MemLabelIdentifier label, ObjectCreationMode mode, int classID)
        : Collider(label, mode), m_ClassID(classID)
    {
    }
    int GetClassID() const override { return m_ClassID; }

    // Half extents of the box, or the sphere's radius in x.
    Vector3f size = Vector3f(0.5f, 0.5f, 0.5f);

    AABB GetBounds() const override
    {
        if (GetShape() == nullptr)
            return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        const physx::PxTransform pose = GetShape()->getActor()->getGlobalPose() * GetShape()->getLocalPose();
        physx::PxBounds3 bounds = m_ClassID == kBoxColliderClass
                                      ? physx::PxGeometryQuery::getWorldBounds(physx::PxBoxGeometry(ToPx(size)), pose, 1.0f)
                                      : physx::PxGeometryQuery::getWorldBounds(physx::PxSphereGeometry(size.x), pose, 1.0f);
        const Vector3f minimum = FromPx(bounds.minimum), maximum = FromPx(bounds.maximum);
        return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    }

    void CreateShape(Rigidbody* body) override
    {
        DetachShape();
        physx::PxPhysics* physics = GetDynamicsSDK();
        Transform* transform = GetGameObject().GetTransformPtr();
        if (physics == nullptr || transform == nullptr)
            return;
        const physx::PxTransform world(ToPx(transform->GetPosition()), ToPx(transform->GetRotation()));
        physx::PxRigidActor* actor = nullptr;
        physx::PxTransform local;
        if (body != nullptr && body->GetActor() != nullptr)
        {
            actor = body->GetActor();
            Transform* bodyTransform = body->GetGameObject().GetTransformPtr();
            const physx::PxTransform bodyPose(ToPx(bodyTransform->GetPosition()), ToPx(bodyTransform->GetRotation()));
            local = bodyPose.getInverse() * world;
        }
        else
        {
            body = nullptr;
            physx::PxRigidStatic* staticActor = physics->createRigidStatic(world);
            GetDynamicsScene()->addActor(*staticActor);
            actor = staticActor;
        }
        physx::PxShape* shape =
            m_ClassID == kBoxColliderClass
                ? actor->createShape(physx::PxBoxGeometry(ToPx(size)), *GetKitDefaultMaterial(), local)
                : actor->createShape(physx::PxSphereGeometry(size.x), *GetKitDefaultMaterial(), local);
        AdoptShape(shape, body);
        if (actor->getType() == physx::PxActorType::eRIGID_STATIC)
            actor->userData = this;
        UpdateBodyMass();
        ++shapesMade;
    }
    void TransformChanged(int) override
    {
        ++moves;
        if (GetShape() == nullptr)
            return;
        physx::PxRigidActor* actor = GetShape()->getActor();
        Transform* transform = GetGameObject().GetTransformPtr();
        if (actor->getType() == physx::PxActorType::eRIGID_STATIC)
            actor->setGlobalPose(physx::PxTransform(ToPx(transform->GetPosition()), ToPx(transform->GetRotation())));
    }
    void AfterLoad(int mode) override
    {
        Collider::AfterLoad(mode);
        if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled())
            CreateShape(FindBody());
    }
    void Deactivate(Quarn::DeactivateOperation) override { DetachShape(); }

    int shapesMade = 0;
    int moves = 0;

private:
    int m_ClassID;
};

Object* ProduceBox(MemLabelIdentifier label, ObjectCreationMode mode);
Object* ProduceSphere(MemLabelIdentifier label, ObjectCreationMode mode);

// Records the messages a probe's game object receives, with the argument's
// name for object arguments and the float of float arguments.
void RecordPhysicsMessage(Object* receiver, int messageIndex, MessageData& data);

class PhysicsSceneTest : public scenetest::SceneGraphTest
{
protected:
    void RegisterHandlers() override;
    void SetUp() override;
    void TearDown() override;

    // An active game object at the position (under the parent when given).
    Quarn::GameObject* MakeObject(const std::string& name, const Vector3f& position,
                                  Quarn::GameObject* parent = nullptr);
    Rigidbody* AddBody(Quarn::GameObject* gameObject);
    TestCollider* AddCollider(Quarn::GameObject* gameObject, int classID, const Vector3f& size, bool trigger = false);
    // A probe of the class whose handlers record the physics messages.
    scenetest::ProbeComponent* AddRecorder(Quarn::GameObject* gameObject, int classID = scenetest::kProbeClass);
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Simulate(0.02f);
    }
    // Moves the game clock to the time and runs the fixed-step loop to it.
    void AdvanceTo(double seconds);
    // The recorded messages that start with the prefix.
    static std::vector<std::string> EventsStartingWith(const std::string& prefix);

    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace physicstest
