#include "physics/PhysXRaycast.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"

int PhysXRaycast::IntersectSegments(const RaycastSegment*, int, RaycastSegmentHit*, uint32_t, bool) { return 0; }

bool PhysXRaycast::Raycast(const Ray&, float, uint32_t, RaycastHit&) { return false; }

void PhysXRaycast::RaycastAll(const Ray&, float, uint32_t, dynamic_array<RaycastHit>& hits) { hits.clear(); }

Quarn::GameObject* PhysXRaycast::GetHitOwner(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->FindBody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
