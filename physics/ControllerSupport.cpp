/*
 * Records what PhysX character controllers run into and decides whether two controllers may
 * collide. The hit callbacks find the other collider through its shape's user data and pass it to
 * Record, which appends to m_Hits. The filter checks the game objects' layers first, then the
 * shapes' filter words. Each accessor returns one shared instance, so hits of different
 * controllers gather in the same list.
 */
#include "physics/ControllerSupport.h"
#include "physics/Collider.h"
#include "physics/CollisionFiltering.h"
#include "physics/PhysicsManager.h"
#include "scene/GameObject.h"
#include "scene/MessageIdentifier.h"

using namespace physx;

namespace
{
// The controller's owner is the component in its user data.
Quarn::GameObject* OwnerGameObject(const PxController& controller)
{
    // The user data must have been stored as a Quarn::Component pointer, because a cast from void*
    // adjusts nothing.
    const Quarn::Component* owner = static_cast<const Quarn::Component*>(controller.getUserData());
    return owner != nullptr ? owner->GetGameObjectPtr() : nullptr;
}

PxShape* FirstShape(const PxController& controller)
{
    PxShape* shape = nullptr;
    // The buffer holds one pointer, so a count other than 1 means the actor has no shape.
    if (controller.getActor() == nullptr || controller.getActor()->getShapes(&shape, 1) != 1)
        return nullptr;
    return shape;
}
} // namespace

void ControllerHitReport::Record(const PxControllerHit& hit, Collider* other)
{
    if (hit.controller == nullptr)
        return;
    const Quarn::GameObject* gameObject = OwnerGameObject(*hit.controller);
    // Hits are dropped unless the owner handles the message, so the list does not fill with hits
    // nobody would receive.
    if (gameObject == nullptr || !gameObject->HandlesMessage(kControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.otherCollider = other;
    // PhysX gives the position in double precision; it is narrowed to float here.
    record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
    record.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
    record.moveLength = hit.length;
    m_Hits.push_back(record);
}

void ControllerHitReport::onShapeHit(const PxControllerShapeHit& hit)
{
    // A hit without a known collider is still recorded, with a null otherCollider.
    Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const PxControllersHit& hit)
{
    PxShape* shape = hit.other != nullptr ? FirstShape(*hit.other) : nullptr;
    Record(hit, shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr);
}

// Obstacles have no shape and so no collider; their hits are not recorded.
void ControllerHitReport::onObstacleHit(const PxControllerObstacleHit&) {}

// True lets the controllers collide.
bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    const Quarn::GameObject* goA = OwnerGameObject(a);
    const Quarn::GameObject* goB = OwnerGameObject(b);
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (goA != nullptr && goB != nullptr && manager != nullptr)
    {
        // The mask keeps the layer within 0..31, so the shift below stays valid.
        const uint32_t layerA = goA->GetLayer() & 31;
        const uint32_t layerB = goB->GetLayer() & 31;
        if ((manager->GetLayerCollisionMask(int(layerA)) & (1u << layerB)) == 0)
            return false;
    }
    PxShape* shapeA = FirstShape(a);
    PxShape* shapeB = FirstShape(b);
    // Without both shapes there are no filter words to compare, and the pair collides.
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    const PxFilterData dataA = shapeA->getQueryFilterData();
    const PxFilterData dataB = shapeB->getQueryFilterData();
    // The words add the ignore list to the layer test; the list searched is that of a's collider.
    return !(IgnoresLayerCollision(int(dataA.word0 & 0xFF), int(dataB.word0 & 0xFF)) || IsPairIgnored(dataA, dataB));
}

ControllerHitReport& GetControllerHitReport()
{
    // Built on the first call and kept until the program ends, so a stored reference stays valid.
    static ControllerHitReport report;
    return report;
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback filter;
    return filter;
}
