#pragma once
#include "physics/IRaycast.h"
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"
#include "platform/physx/PxQueryReport.h"

// Query filter of every scene query: drops the ignored actor, triggers while
// the physics manager's m_RaycastsHitTriggers is off, and shapes whose layer
// the mask leaves out or whose pair with the query is ignored; the post
// filter drops hits at distance 0 or less (the ray starts inside the shape).
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum postAnswer, uint32_t layerMask, bool blocking)
        : m_PostAnswer(postAnswer), m_LayerMask(layerMask), m_Blocking(blocking)
    {
    }
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& queryFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxRaycastHit& hit) override;

    physx::PxQueryHitType::Enum m_PostAnswer;
    const physx::PxRigidActor* m_IgnoredActor = nullptr;
    uint32_t m_LayerMask;
    bool m_Blocking;
};

// Collects every batch of touches the scene delivers into the result array.
class RaycastCallback : public physx::PxRaycastCallback
{
public:
    RaycastCallback(physx::PxRaycastHit* touchBuffer, physx::PxU32 size, dynamic_array<RaycastHit>& results)
        : physx::PxRaycastCallback(touchBuffer, size), m_Results(&results)
    {
    }
    bool processTouches(const physx::PxRaycastHit* buffer, physx::PxU32 count) override;

    dynamic_array<RaycastHit>* m_Results;
};

// The engine's hit record of a kit hit: the face index through the triangle
// mesh's remap table (the source mesh's triangle), else -1.
void ConvertRaycastHit(const physx::PxRaycastHit& from, RaycastHit& to);

// The raycast interface the physics manager installs in the module record:
// ray and box queries against the simulation scene.
class PhysXRaycast : public IRaycast
{
public:
    enum
    {
        kTouchBufferSize = 128,
        kOverlapBufferSize = 256,
    };
    int IntersectSegments(const RaycastSegment* segments, int segmentCount, RaycastSegmentHit* hits, uint32_t layerMask,
                          bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, dynamic_array<RaycastHit>& hits) override;
    Quarn::GameObject* GetHitOwner(const RaycastHit& hit) override;

private:
    physx::PxRaycastHit m_TouchBuffer[kTouchBufferSize];
    dynamic_array<RaycastHit> m_Results{kMemPhysics};
};
