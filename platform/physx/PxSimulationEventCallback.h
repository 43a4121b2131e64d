#pragma once
// Simulation events: contact, trigger and constraint-break reports.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"

namespace physx
{
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_0 = 1 << 0,
        eREMOVED_SHAPE_1 = 1 << 1,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 1 << 2,
        eACTOR_PAIR_LOST_TOUCH = 1 << 3,
        eINTERNAL_HAS_IMPULSES = 1 << 4,
    };
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 contactCount = 0;
    // PxContactPairFlag bits.
    PxU32 flags = 0;
    // The event bits of PxPairFlag: touch found, persists, lost.
    PxPairFlags events = 0;
    // Copies up to bufferSize points starting at startIndex; answers how many.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    const PxContactPairPoint* m_Points = nullptr;
};

struct PxContactPairHeaderFlag
{
    enum Enum { eDELETED_ACTOR_0 = 1 << 0, eDELETED_ACTOR_1 = 1 << 1 };
};

struct PxContactPairHeader
{
    PxActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
};

struct PxTriggerPairFlag
{
    enum Enum { eREMOVED_SHAPE_TRIGGER = 1 << 0, eREMOVED_SHAPE_OTHER = 1 << 1 };
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST.
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU32 flags = 0;
};

// A joint's constraint as the break report shows it: the force it held when
// it broke. No joint is made by this layer.
class PxConstraint
{
public:
    void getForce(PxVec3& linear, PxVec3& angular) const
    {
        linear = m_LinearForce;
        angular = m_AngularForce;
    }
    PxVec3 m_LinearForce, m_AngularForce;
};
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};
} // namespace physx
