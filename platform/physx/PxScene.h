#pragma once
// Scenes: their description, the simulation, the actors in them and the
// scene queries; single-geometry queries.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxPhysics.h"
#include "platform/physx/PxTask.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxGeometry.h"
#include "platform/physx/PxActor.h"
#include "platform/physx/PxSimulationEventCallback.h"
#include "platform/physx/PxCloth.h"
#include "platform/physx/PxQueryReport.h"

namespace physx
{
struct PxSceneFlag
{
    enum Enum
    {
        eENABLE_ACTIVETRANSFORMS = 1 << 1,
        eENABLE_CCD = 1 << 2,
        eDISABLE_CCD_RESWEEP = 1 << 3,
        eADAPTIVE_FORCE = 1 << 4,
    };
};
typedef PxU32 PxSceneFlags;

class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
    bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr; }

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxReal bounceThresholdVelocity;
};

struct PxSceneImpl;

class PxScene
{
public:
    void release();
    PxPhysics& getPhysics() { return *m_Physics; }
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(PxReal velocity);
    PxReal getBounceThresholdVelocity() const;
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    PxSceneFlags getFlags() const;
    PxCpuDispatcher* getCpuDispatcher() const;
    PxTaskManager* getTaskManager() const;

    void addActor(PxActor& actor);
    void removeActor(PxActor& actor);
    // Cloths step with the scene, in its gravity.
    void addCloth(PxCloth& cloth);
    void removeCloth(PxCloth& cloth);
    PxU32 getNbCloths() const;
    PxU32 getCloths(PxCloth** buffer, PxU32 bufferSize) const;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Hands one step of dt to the dispatcher and returns at once; the
    // completion task (when given) runs once the step is done.
    void simulate(PxReal dt, PxBaseTask* completionTask = nullptr);
    // With block, waits for the step; then delivers the simulation events on
    // this thread. False while a step is still running (block false).
    bool fetchResults(bool block = false);
    bool checkResults(bool block = false);

    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;
    // Shapes that really touch the box (an exact contact test), all as touches.
    bool overlap(const PxBoxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;

    // Test hook: constraints of this system never break (there is no joint);
    // a queued break is reported at the next fetch.
    void queueConstraintBreakForTesting(const PxConstraintInfo& info);

    PxPhysics* m_Physics = nullptr;
    PxSceneImpl* m_Impl = nullptr;
};

// Single-geometry queries.
struct PxGeometryQuery
{
    // At most one hit per call here (maxHits 0 gives none); answers the count.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                         PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
    // The world box of the geometry at the pose, each half extent scaled by
    // inflation about the centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
};
} // namespace physx
