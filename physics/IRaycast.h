#pragma once
#include "core/math/AABB.h"
#include "core/math/Ray.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "scene/Object.h"
#include <cstdint>

class Collider;
namespace Quarn
{
class GameObject;
}

// One hit of a ray query against the physics scene.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // Triangle index in the source mesh for a triangle-mesh shape, else -1.
    int32_t faceIndex = -1;
    float distance = 0.0f;
    float barycentricU = 0.0f;
    float barycentricV = 0.0f;
    Collider* collider = nullptr;
};

// Input of the batched segment test: RaycastSegment (core/math/AABB.h), a
// caller value, start and end.

// Output of the batched segment test: the index of the segment, the nearest
// hit's point and normal, and the hit collider's and owner's instance IDs (the
// owner being the attached rigidbody, else the collider).
struct RaycastSegmentHit
{
    int32_t segmentIndex = 0;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID = 0;
    int32_t ownerInstanceID = 0;
};

// Ray and segment queries against the physics scene, for modules that do not
// link against physics. The physics module installs its implementation in the
// module interface record (SetIRaycast, core/utility/ModuleInterfaces.h) and
// removes it at clean-up; while GetIRaycast answers null callers skip the query.
class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;

    // Tests every segment; writes one hit per segment that hit something
    // (hits must have room for one per segment) and answers their number.
    // With staticOnly, moving bodies are left out.
    virtual int IntersectSegments(const RaycastSegment* segments, int segmentCount, RaycastSegmentHit* hits,
                                  uint32_t layerMask, bool staticOnly) = 0;
    // The nearest blocking hit along the ray (unit direction) up to
    // maxDistance on the layers of the mask.
    virtual bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit& hit) = 0;
    // Every hit along the ray, in the order the physics scene reports them.
    virtual void RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, dynamic_array<RaycastHit>& hits) = 0;
    // The game object of the hit collider's attached rigidbody, else of the
    // collider; null without a collider.
    virtual Quarn::GameObject* GetHitOwner(const RaycastHit& hit) = 0;
};
