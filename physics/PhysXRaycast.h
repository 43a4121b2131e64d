#pragma once
#include "physics/IRaycast.h"

// The raycast interface the physics manager installs in the module record.
// The queries against the scene's collider shapes come with the scene-query
// code; no collider class is registered in this build, so the scene holds no
// collider shape and no query can hit one.
class PhysXRaycast : public IRaycast
{
public:
    int IntersectSegments(const RaycastSegment* segments, int segmentCount, RaycastSegmentHit* hits, uint32_t layerMask,
                          bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, dynamic_array<RaycastHit>& hits) override;
    Quarn::GameObject* GetHitOwner(const RaycastHit& hit) override;
};
