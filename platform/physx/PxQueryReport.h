#pragma once
// Scene queries' flags, filters and hits, and the callbacks and buffers that
// receive them.
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxShape.h"
#include "platform/physx/PxActor.h"

namespace physx
{
struct PxHitFlag
{
    enum Enum { ePOSITION = 1 << 0, eIMPACT = 1 << 1, eNORMAL = 1 << 2, eDISTANCE = 1 << 3, eUV = 1 << 4, eDEFAULT = 15 };
};
typedef PxU32 PxHitFlags;

struct PxQueryFlag
{
    enum Enum { eSTATIC = 1 << 0, eDYNAMIC = 1 << 1, ePREFILTER = 1 << 2, ePOSTFILTER = 1 << 3, eANY_HIT = 1 << 4, eNO_BLOCK = 1 << 5 };
};
typedef PxU32 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 };
};

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& fd, PxQueryFlags f) : data(fd), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxActorShape
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

struct PxRaycastHit : PxActorShape
{
    PxU32 faceIndex = 0xFFFFFFFF;
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0;
    PxReal u = 0, v = 0;
};

struct PxOverlapHit : PxActorShape
{
    PxU32 faceIndex = 0xFFFFFFFF;
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) = 0;
};

// Receives a query's hits: the nearest blocking hit, and touches in batches
// of at most maxNbTouches. Every batch is handed to processTouches (the last,
// partial one too); a false answer stops the query. After the query nbTouches
// holds the size of the last batch, which stays in the buffer.
template<class HitType>
class PxHitCallback
{
public:
    PxHitCallback(HitType* touchBuffer, PxU32 touchBufferSize) : touches(touchBuffer), maxNbTouches(touchBufferSize) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

template<class HitType>
class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchBufferSize = 0) : PxHitCallback<HitType>(touchBuffer, touchBufferSize) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;
} // namespace physx
