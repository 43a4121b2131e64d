/*
 * Decides from the shapes' filter words whether a simulated pair or a vehicle ray hit is kept.
 * Both filters combine the layer matrix of the physics manager with the colliders' ignore lists,
 * which are reached through the address in words 1 and 3. The words must therefore be current, and
 * the colliders they name alive, whenever a filter runs.
 */
#include "physics/CollisionFiltering.h"
#include "core/log/LogOutput.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"

using namespace physx;

bool IgnoresLayerCollision(int layerA, int layerB)
{
    // The range test also keeps the shift below 32; a layer outside it counts as colliding.
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        ReportError(LogModeError, __LINE__, "layer numbers must be between 0 and %d", 31);
        return false;
    }
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return false;
    // For layers 3 and 5 this tests mask word 3 against 1 << 5 = 32; a result of 0 means ignored.
    return (manager->GetLayerCollisionMask(layerA) & (1u << layerB)) == 0;
}

bool IsPairIgnored(const PxFilterData& a, const PxFilterData& b)
{
    const Collider* colliderA = ColliderFromFilterData(a);
    const Collider* colliderB = ColliderFromFilterData(b);
    if (colliderA == nullptr || colliderB == nullptr)
        return false;
    // One list is searched, so the argument order matters unless both colliders list each other.
    return colliderA->IsIgnoring(colliderB);
}

PxFilterFlags SimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                     PxFilterObjectAttributes attributes1, PxFilterData filterData1, PxPairFlags& pairFlags,
                                     const void*, PxU32)
{
    const bool layersIgnore = IgnoresLayerCollision(int(filterData0.word0 & 0xFF), int(filterData1.word0 & 0xFF));
    const bool pairIgnored = IsPairIgnored(filterData0, filterData1);
    if ((filterData0.word2 & kFilterNoSimulationBit) != 0 || layersIgnore || pairIgnored ||
        (filterData1.word2 & kFilterNoSimulationBit) != 0)
        return PxFilterFlag::eSUPPRESS;
    // Requests of either side are joined: 0x000405 | 0x000803 is 0x000C07, masked to 0xC00 and
    // shifted to 0xC.
    pairFlags = ((filterData0.word0 | filterData1.word0) & kFilterPairFlagsMask) >> kFilterPairFlagsShift;
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eCCD_LINEAR;
    // Matches when one side has bit n and the other bit n + 2, within the mask. Words 1 and 4
    // match, as 4 >> 2 is 1; words 1 and 1 do not.
    if (((filterData0.word2 & (filterData1.word2 >> 2)) | (filterData1.word2 & (filterData0.word2 >> 2))) & 0x3FF3)
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::ePRE_SOLVER_VELOCITY;
    return PxFilterFlag::eDEFAULT;
}

PxQueryHitType::Enum VehicleRaycastPreFilter(PxFilterData queryFilterData, PxFilterData objectFilterData, const void*, PxU32,
                                             PxHitFlags&)
{
    // Number 0 means no vehicle, so two zeros must not count as the same vehicle.
    const PxU32 vehicle = queryFilterData.word2 >> 16;
    if (vehicle != 0 && vehicle == (objectFilterData.word2 >> 16))
        return PxQueryHitType::eNONE;
    // A query without a collider address hits nothing.
    if (queryFilterData.word1 == 0 && queryFilterData.word3 == 0)
        return PxQueryHitType::eNONE;
    const Collider* shapeCollider = ColliderFromFilterData(objectFilterData);
    if (shapeCollider != nullptr && shapeCollider->GetEnabled() && shapeCollider->IsTrigger())
        return PxQueryHitType::eNONE;
    if (IgnoresLayerCollision(int(queryFilterData.word0 & 0xFF), int(objectFilterData.word0 & 0xFF)) ||
        IsPairIgnored(queryFilterData, objectFilterData))
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}
