#pragma once
// Batch queries: the suspension rays of vehicles.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxQueryReport.h"
#include "platform/physx/PxScene.h"

namespace physx
{
typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);

struct PxRaycastQueryResult
{
    PxRaycastHit block;
    bool hasBlock = false;
    void* userData = nullptr;
};

struct PxBatchQueryDesc
{
    PxBatchQueryDesc(PxU32 maxRaycasts) : maxRaycastsPerExecute(maxRaycasts) {}
    PxU32 maxRaycastsPerExecute;
    PxRaycastQueryResult* raycastResults = nullptr;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
};

class PxBatchQuery
{
public:
    void release();
    // Queues one ray (dropped with an error report beyond the description's
    // room); execute runs the queued rays, nearest blocking hit each.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, const PxQueryFilterData& filterData,
                 void* userData = nullptr);
    void execute();

    struct Ray
    {
        PxVec3 origin, dir;
        PxReal distance;
        PxQueryFilterData filter;
        void* userData;
    };
    PxScene* m_Scene = nullptr;
    PxBatchQueryDesc m_Desc{0};
    PxVector<Ray> m_Rays;
};

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);
} // namespace physx
