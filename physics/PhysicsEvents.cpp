// Contact, trigger and joint-break events: copied from the kit while a step's
// results are fetched, turned into messages to game objects once the poses
// are written back.
#include "physics/PhysicsEvents.h"
#include "core/memory/MemoryMacros.h"
#include "physics/Collider.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Object.h"

using namespace physx;

namespace
{
// Live colliders only: a pair's colliders are looked up by instance ID before
// they are touched.
bool IsAlive(const Collider* collider, int instanceID)
{
    // The pointer is only compared, never read, so a destroyed collider can be asked about; ID 0
    // stands for no collider and fails at once. Comparing with the looked-up object also catches
    // an ID that now belongs to another object.
    return collider != nullptr && instanceID != 0 && FindObjectInInstanceIDMap(instanceID) == collider;
}

int InstanceIDOf(const Collider* collider) { return collider != nullptr ? collider->GetInstanceID() : 0; }

// A collider's receiver: its attached body when it has one, else itself.
Quarn::Component* ReceiverOf(Collider& collider)
{
    if (Rigidbody* body = collider.GetAttachedRigidbody())
        return body;
    return &collider;
}

void SendWithCollider(Quarn::GameObject* gameObject, const MessageIdentifier& message, Collider& argument)
{
    if (gameObject == nullptr)
        return;
    MessageData data = MessageData::ObjectPointer(ClassID::Collider, &argument);
    gameObject->DeliverMessage(message, data);
}

// Trigger T and other collider O: T's game object, O's receiver (and O's own
// game object when O is a trigger on another game object than its
// receiver), then T's receiver when it sits elsewhere.
void DeliverTriggerMessage(const MessageIdentifier& message, const PhysicsManager::TriggerPair& pair)
{
    Collider& trigger = *pair.trigger;
    Collider& other = *pair.other;
    SendWithCollider(trigger.GetGameObjectPtr(), message, other);
    // A handler can destroy either collider, so both are looked up again after each send before
    // the references are used. For a trigger on a child of a body, the child's game object hears
    // first, then the other side, then the body's game object.
    if (!IsAlive(pair.other, pair.otherID) || !IsAlive(pair.trigger, pair.triggerID))
        return;
    Quarn::GameObject* otherReceiver = ReceiverOf(other)->GetGameObjectPtr();
    SendWithCollider(otherReceiver, message, trigger);
    if (!IsAlive(pair.other, pair.otherID) || !IsAlive(pair.trigger, pair.triggerID))
        return;
    if (otherReceiver != other.GetGameObjectPtr() && other.IsTrigger())
        SendWithCollider(other.GetGameObjectPtr(), message, trigger);
    if (!IsAlive(pair.other, pair.otherID) || !IsAlive(pair.trigger, pair.triggerID))
        return;
    Quarn::GameObject* triggerReceiver = ReceiverOf(trigger)->GetGameObjectPtr();
    if (triggerReceiver != trigger.GetGameObjectPtr())
        SendWithCollider(triggerReceiver, message, other);
}

bool HandlesStay(Collider& collider)
{
    // Asks the receiver, not the collider's own game object, so a handler on the attached body
    // counts.
    const Quarn::GameObject* gameObject = ReceiverOf(collider)->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->HandlesMessage(kOnTriggerStay);
}

// Whether one of the pair's colliders is (or was, when the pair began)
// attached to the body.
bool InvolvesBody(const PhysicsManager::TriggerPair& pair, const Rigidbody& body)
{
    // The recorded bodies are compared as addresses only, which works even when the colliders are
    // gone; the current attachment is asked only of live colliders. Together they find a pair
    // whose collider has since moved to another body, from either body.
    return pair.triggerBody == &body || pair.otherBody == &body ||
           (IsAlive(pair.trigger, pair.triggerID) && pair.trigger->GetAttachedRigidbody() == &body) ||
           (IsAlive(pair.other, pair.otherID) && pair.other->GetAttachedRigidbody() == &body);
}
} // namespace

// --- the kit's callbacks ---

void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const Object* joint = static_cast<const Object*>(constraints[i].externalReference);
        if (joint == nullptr)
            continue;
        const int instanceID = joint->GetInstanceID();
        // Only the ID and the constraint are kept; ProcessPhysicsEvents looks the joint up again,
        // since earlier messages may destroy it before its turn.
        if (FindObjectInInstanceIDMap(instanceID) == joint)
            m_JointBreaks.push_back(JointBreak{instanceID, constraints[i].constraint});
    }
}

void PhysicsManager::onWake(PxActor**, PxU32) {}
void PhysicsManager::onSleep(PxActor**, PxU32) {}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    // With a deleted actor the header's pointers may no longer be used, and the loop below reads
    // the actors.
    if ((header.flags & (PxContactPairHeaderFlag::eDELETED_ACTOR_0 | PxContactPairHeaderFlag::eDELETED_ACTOR_1)) != 0)
        return;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        // Owned by m_ContactRecords until ProcessPhysicsEvents deletes it with the same label.
        ContactRecord* record = QuarnNew<ContactRecord>(kMemPhysics);
        record->events = pair.events;
        for (int side = 0; side < 2; ++side)
        {
            PxActor* actor = header.actors[side];
            // Only a dynamic actor's userData is read as a body; for any other actor the entry
            // stays null and messages go to the collider.
            record->bodies[side] = actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC
                                       ? static_cast<Rigidbody*>(actor->userData)
                                       : nullptr;
            record->colliders[side] = pair.shapes[side] != nullptr ? static_cast<Collider*>(pair.shapes[side]->userData) : nullptr;
        }
        PxContactPairPoint points[16];
        const bool hasImpulses = (pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
        // Points come in batches of up to 16: 20 contacts take two rounds, 16 from index 0 and 4
        // from index 16. An empty batch ends the loop, which would otherwise never advance.
        for (PxU32 start = 0; start < pair.contactCount;)
        {
            const PxU32 got = pair.extractContacts(points, 16, start);
            if (got == 0)
                break;
            for (PxU32 p = 0; p < got; ++p)
            {
                ContactPoint point;
                point.thisCollider = record->colliders[0];
                point.otherCollider = record->colliders[1];
                point.point = FromPx(points[p].position);
                point.normal = FromPx(points[p].normal);
                record->contacts.push_back(point);
                if (hasImpulses)
                    record->impulse += FromPx(points[p].impulse);
            }
            start += got;
        }
        Vector3f velocities[2] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
        for (int side = 0; side < 2; ++side)
        {
            PxActor* actor = header.actors[side];
            if (actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC)
            {
                const PxRigidDynamic* dynamic = static_cast<const PxRigidDynamic*>(actor);
                if ((dynamic->getRigidDynamicFlags() & PxRigidDynamicFlag::eKINEMATIC) == 0)
                    velocities[side] = FromPx(dynamic->getLinearVelocity());
            }
        }
        // Side 0 as seen from side 1: (2, 0, 0) against (-1, 0, 0) gives (3, 0, 0), against a
        // static or kinematic side (2, 0, 0).
        record->relativeVelocity = velocities[0] - velocities[1];
        m_ContactRecords.push_back(record);
    }
}

void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        const ShapePairKey key(pair.triggerShape, pair.otherShape);
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // Only the key is used, as a removed shape's userData must not be read. No exit event
            // is queued for such a pair.
            m_StayTriggerPairs.erase(key);
            m_TrackedTriggerPairs.erase(key);
            continue;
        }
        Collider* trigger = static_cast<Collider*>(pair.triggerShape->userData);
        Collider* other = static_cast<Collider*>(pair.otherShape->userData);
        // Bodies are recorded now because the attachment can change before the pair is used;
        // InvolvesBody needs the earlier one.
        const TriggerPair entry{trigger,
                                other,
                                InstanceIDOf(trigger),
                                InstanceIDOf(other),
                                trigger != nullptr ? trigger->GetAttachedRigidbody() : nullptr,
                                other != nullptr ? other->GetAttachedRigidbody() : nullptr};
        m_TriggerEvents.push_back(TriggerEvent{uint32_t(pair.status), entry, key});
    }
}

// --- processing ---

void PhysicsManager::ProcessPhysicsEvents()
{
    // Enter and exit, in arrival order.
    std::vector<TriggerEvent, LabelledAllocator<TriggerEvent>> events{LabelledAllocator<TriggerEvent>(kMemPhysics)};
    // Swapping empties the member first, so an event arriving while handlers run waits for the
    // next call and cannot disturb this loop.
    events.swap(m_TriggerEvents);
    for (const TriggerEvent& event : events)
    {
        const TriggerPair& pair = event.pair;
        if (!IsAlive(pair.trigger, pair.triggerID) || !IsAlive(pair.other, pair.otherID) ||
            pair.trigger->GetShape() == nullptr || pair.other->GetShape() == nullptr)
            continue;
        if (event.status == ContactRecord::kTouchLost)
        {
            // Removed before the handlers run, so that the stay loop below does not report a pair
            // that has just ended.
            m_StayTriggerPairs.erase(event.shapes);
            m_TrackedTriggerPairs.erase(event.shapes);
            DeliverTriggerMessage(kOnTriggerExit, pair);
        }
        else if (event.status == ContactRecord::kTouchFound)
        {
            // Whether anyone handles stay is settled here, at enter. Other pairs are only tracked,
            // which spares the stay loop, and CopyTriggerPairsToStaySet can add them later. A new
            // stay pair can get its first stay message in this same call.
            if (HandlesStay(*pair.trigger) || HandlesStay(*pair.other))
                m_StayTriggerPairs[event.shapes] = pair;
            else
                m_TrackedTriggerPairs[event.shapes] = pair;
            DeliverTriggerMessage(kOnTriggerEnter, pair);
        }
    }

    // Stay: pairs whose colliders still own the recorded shapes.
    for (TriggerPairSet::iterator it = m_StayTriggerPairs.begin(); it != m_StayTriggerPairs.end();)
    {
        // Copies, because a handler can erase the entry and leave references into it dangling.
        const TriggerPair pair = it->second;
        const ShapePairKey shapes = it->first;
        // A collider that rebuilt its shape no longer matches the key, and the old pair is dropped
        // without an exit message.
        const bool valid = IsAlive(pair.trigger, pair.triggerID) && IsAlive(pair.other, pair.otherID) &&
                           pair.trigger->GetShape() == shapes.first && pair.other->GetShape() == shapes.second;
        if (!valid)
        {
            it = m_StayTriggerPairs.erase(it);
            continue;
        }
        // The walk goes on at the first key above this one instead of advancing the iterator, so a
        // key is visited at most once per call; a pair added under a lower key waits for the next.
        DeliverTriggerMessage(kOnTriggerStay, pair);
        // A handler may have changed the set.
        it = m_StayTriggerPairs.upper_bound(shapes);
    }

    // Collisions: each present event to side 0, then side 1.
    std::vector<ContactRecord*, LabelledAllocator<ContactRecord*>> records{LabelledAllocator<ContactRecord*>(kMemPhysics)};
    records.swap(m_ContactRecords);
    const struct
    {
        uint32_t bit;
        const MessageIdentifier* message;
    } kinds[] = {{ContactRecord::kTouchFound, &kOnCollisionEnter},
                 {ContactRecord::kTouchLost, &kOnCollisionExit},
                 {ContactRecord::kTouchPersists, &kOnCollisionStay}};
    for (ContactRecord* record : records)
    {
        // IDs are taken before the record's first message, so that later lookups notice a receiver
        // which one of these messages destroyed.
        const int bodyIDs[2] = {record->bodies[0] != nullptr ? record->bodies[0]->GetInstanceID() : 0,
                                record->bodies[1] != nullptr ? record->bodies[1]->GetInstanceID() : 0};
        const int colliderIDs[2] = {InstanceIDOf(record->colliders[0]), InstanceIDOf(record->colliders[1])};
        for (const auto& kind : kinds)
        {
            if ((record->events & kind.bit) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                record->swapped = side == 1;
                Quarn::Component* receiver = nullptr;
                // A side whose body is gone gets nothing; the collider steps in only when no body
                // was recorded.
                if (record->bodies[side] != nullptr)
                {
                    if (FindObjectInInstanceIDMap(bodyIDs[side]) == record->bodies[side])
                        receiver = record->bodies[side];
                }
                else if (record->colliders[side] != nullptr && IsAlive(record->colliders[side], colliderIDs[side]))
                    receiver = record->colliders[side];
                Quarn::GameObject* gameObject = receiver != nullptr ? receiver->GetGameObjectPtr() : nullptr;
                if (gameObject == nullptr)
                    continue;
                MessageData data;
                data.type = kMessageDataCollision;
                // The record is lent: it is deleted after its last message, so a receiver must not
                // keep the pointer.
                data.pointerValue = record;
                gameObject->DeliverMessage(*kind.message, data);
            }
        }
        QuarnDelete(record, kMemPhysics);
    }

    // Joint breaks.
    std::vector<JointBreak, LabelledAllocator<JointBreak>> breaks{LabelledAllocator<JointBreak>(kMemPhysics)};
    breaks.swap(m_JointBreaks);
    for (const JointBreak& broken : breaks)
    {
        Object* object = FindObjectInInstanceIDMap(broken.instanceID);
        // The ID may by now name nothing or another kind of object, so the class is checked before
        // the cast.
        Quarn::Component* joint =
            object != nullptr && object->IsDerivedFromClassID(ClassID::Component) ? static_cast<Quarn::Component*>(object) : nullptr;
        if (joint == nullptr)
            continue;
        Quarn::GameObject* gameObject = joint->GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            PxVec3 linear, angular;
            if (broken.constraint != nullptr)
                broken.constraint->getForce(linear, angular);
            MessageData data = MessageData::Float(linear.magnitude());
            gameObject->DeliverMessage(kOnJointBreak, data);
        }
        // The handler may have destroyed the joint itself, hence the second lookup. An inactive
        // game object gets no message, yet its joint is destroyed all the same.
        if (FindObjectInInstanceIDMap(broken.instanceID) == joint && joint->GetGameObjectPtr() != nullptr)
        {
            // The old setting is saved and put back, so a ban already in force outlives this one
            // exception.
            const bool forbidden = IsImmediateDestroyForbidden();
            SetImmediateDestroyForbidden(false);
            DestroyObjectWithChecks(joint, false);
            SetImmediateDestroyForbidden(forbidden);
        }
    }
}

void PhysicsManager::CopyTriggerPairsToStaySet(const Rigidbody& body)
{
    // Pairs are copied, not moved: they stay tracked as well, and a repeated call just overwrites
    // the same keys.
    for (const auto& entry : m_TrackedTriggerPairs)
    {
        const TriggerPair& pair = entry.second;
        if (InvolvesBody(pair, body))
            m_StayTriggerPairs[entry.first] = pair;
    }
}

void PhysicsManager::ForgetTriggerPairs(const Rigidbody& body)
{
    // Only the tracked set is searched; pairs in the stay set remain. The erase call returns the
    // following entry, so the iterator is advanced by hand only when nothing was removed.
    for (TriggerPairSet::iterator it = m_TrackedTriggerPairs.begin(); it != m_TrackedTriggerPairs.end();)
    {
        const TriggerPair& pair = it->second;
        if (InvolvesBody(pair, body))
            it = m_TrackedTriggerPairs.erase(it);
        else
            ++it;
    }
}

void PhysicsManager::ClearTriggerPairs()
{
    // No exit messages are sent for the dropped pairs, and events already queued in
    // m_TriggerEvents are left alone.
    m_StayTriggerPairs.clear();
    m_TrackedTriggerPairs.clear();
}
