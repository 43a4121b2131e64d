#pragma once
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFiltering.h"
#include "platform/physx/PxQueryReport.h"

// Which shapes collide, which pairs report contacts or trigger events, and
// which shapes the vehicle suspension rays may hit: the layer collision
// matrix of the physics manager, the colliders' ignore lists and the four
// filter words of every kit shape.
//
// Filter words: word 0 bits 0-7 the owner's layer, bits 8-23 extra pair
// flags requested by the owner (shifted left by 8); words 1 and 3 the low and
// high halves of the owning collider's address; word 2 bit 4 "takes part in
// no simulated pair", its other low bits the continuous-contact flags, and in
// query data bits 16-31 the vehicle number (index + 1, 0 for none).

enum
{
    kFilterNoSimulationBit = 1 << 4,
    kFilterPairFlagsShift = 8,
    kFilterPairFlagsMask = 0xFFFF00,
};

// True when bit B of matrix word A is clear. A layer outside 0..31 logs
// "layer numbers must be between 0 and 31" and answers false.
bool IgnoresLayerCollision(int layerA, int layerB);
// Both colliders rebuilt from words 1 and 3; when both exist, whether A's
// ignore list holds B.
bool IsPairIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b);

physx::PxFilterFlags SimulationFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                            physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                            physx::PxPairFlags& pairFlags, const void* constantBlock,
                                            physx::PxU32 constantBlockSize);

physx::PxQueryHitType::Enum VehicleRaycastPreFilter(physx::PxFilterData queryFilterData, physx::PxFilterData objectFilterData,
                                                    const void* constantBlock, physx::PxU32 constantBlockSize,
                                                    physx::PxHitFlags& hitFlags);

class Collider;
// The collider whose address words 1 and 3 carry, or null.
inline Collider* ColliderFromFilterData(const physx::PxFilterData& data)
{
    return reinterpret_cast<Collider*>((uintptr_t(data.word3) << 32) | uintptr_t(data.word1));
}
