/*
 * Keeps a collider's PhysX shape in step with its game object. Engine messages reach the virtual
 * methods through static handlers. Enabling or a forced recreate runs FindBody, ReattachToBody and
 * the concrete CreateShape, whose result enters the private m_Shape through AdoptShape;
 * DetachShape ends that link. A null m_Shape means there is no shape, and the methods here that
 * use it test for that. The filter words written here carry the collider's address, from which the
 * collision filters find the collider again.
 */
#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include <algorithm>

using namespace physx;

namespace
{
// The unchecked cast of the receiver relies on InitializeClass registering these handlers for
// ClassID::Collider.
void LayersChangedHandler(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->OnLayersChanged(); }
void ForceRecreateHandler(Object* receiver, int, MessageData&) { static_cast<Collider*>(receiver)->OnForceRecreate(); }
void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(int(data.intValue));
}
} // namespace

void Collider::InitializeClass()
{
    RegisterMessageCallback(ClassID::Collider, kLayersChanged, &LayersChangedHandler, 0);
    RegisterMessageCallback(ClassID::Collider, kForceRecreateCollider, &ForceRecreateHandler, 0);
    RegisterMessageCallback(ClassID::Collider, kTransformChanged, &TransformChangedHandler, 100000);
}

Rigidbody* Collider::FindBody() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // A body on the same game object wins over one on a parent, so a nested body keeps its own
    // colliders.
    if (Rigidbody* own = gameObject->QueryComponent<Rigidbody>())
        return own;
    return static_cast<Rigidbody*>(gameObject->GetComponentInParents(ClassID::Rigidbody));
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // The body is read from the shape's actor, not from the hierarchy, so it can differ from
    // FindBody until the shape is recreated. The type test must come first, because the cast of a
    // static actor's user data would check nothing.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || m_Shape->getActor()->getType() != PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

void Collider::ReattachToBody(Rigidbody* body)
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    // When inactive or disabled, nothing is created and an existing shape is left as it is.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        CreateShape(body);
}

void Collider::OnForceRecreate() { ReattachToBody(FindBody()); }

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Stored before the recreate, because ReattachToBody tests m_Enabled and would otherwise
    // create nothing.
    m_Enabled = enabled;
    if (enabled)
        OnForceRecreate();
    else
        DetachShape();
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr)
        return;
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? uint32_t(gameObject->GetLayer()) & 0xFF : 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    // Both sets are read first so that each keeps its own word 2.
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    // Just the low byte changes: 0x000305 moved to layer 9 becomes 0x000309, with the pair flags
    // intact.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | layer;
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = uint32_t(address);
    // Widened to 64 bits before the shift, since shifting a 32-bit address by 32 is undefined.
    simulation.word3 = query.word3 = uint32_t(uint64_t(address) >> 32);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::AdoptShape(PxShape* shape, Rigidbody* body)
{
    // The previous pointer is overwritten without a release, so an old shape has to be detached
    // before this call.
    m_Shape = shape;
    if (shape == nullptr)
        return;
    shape->userData = this;
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const uint32_t mask = gameObject != nullptr ? gameObject->GetSupportedMessages() : 0;
    // A static shape requests no pair flags of its own.
    const uint32_t pairFlags = body != nullptr ? Rigidbody::ContactPairFlagsForMask(mask) : 0;
    const uint32_t layer = gameObject != nullptr ? uint32_t(gameObject->GetLayer()) & 0xFF : 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    const PxFilterData data(layer | pairFlags, uint32_t(address), 0, uint32_t(uint64_t(address) >> 32));
    shape->setSimulationFilterData(data);
    shape->setQueryFilterData(data);
    // This looks up the body through the shape's actor, so the shape must already be attached for
    // the body's detection setting to count.
    RefreshShapeSettings();
}

void Collider::RefreshShapeSettings()
{
    if (m_Shape == nullptr)
        return;
    const Rigidbody* body = GetAttachedRigidbody();
    const bool detect = body == nullptr || body->GetAppliedDetectCollisions();
    m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, m_IsTrigger);
    // A trigger is never a simulation shape; a static shape counts as detecting.
    m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, !m_IsTrigger && detect);
}

void Collider::DetachShape()
{
    PxShape* shape = m_Shape;
    if (shape == nullptr)
        return;
    // Cleared before the release so the collider never holds a released shape.
    m_Shape = nullptr;
    PxRigidActor* actor = shape->getActor();
    // A static actor of the collider's own goes with its shape.
    if (actor != nullptr && actor->getType() == PxActorType::eRIGID_STATIC && actor->getNbShapes() == 1)
        actor->release();
    else
        shape->release();
}

void Collider::ReleaseBeforeDelete()
{
    // The shape's user data and filter words point at this collider, so the shape goes before the
    // base class cleans up.
    DetachShape();
    Super::ReleaseBeforeDelete();
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::SetIgnoring(Collider* other, bool ignore)
{
    // The lower bound serves as both the lookup and the insertion point, which keeps the list
    // sorted for IsIgnoring and free of duplicates. The other collider's own list is not touched.
    Collider** at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = at != m_IgnoredColliders.end() && *at == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}
