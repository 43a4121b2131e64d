/*
 * Runs ray and segment queries against the scene that GetDynamicsScene gives; without a scene each
 * query finds nothing. CastFilter chooses the shapes and says whether a hit stops the ray or is
 * passed through, which is what separates Raycast from RaycastAll. IntersectSegments instead makes
 * one box overlap for the whole batch, then tests the shapes it found one by one. RaycastAll works
 * in the members m_TouchBuffer and m_Results, so two calls on one object must not overlap.
 */
#include "physics/PhysXRaycast.h"
#include "physics/Collider.h"
#include "physics/CollisionFiltering.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include <cfloat>
#include <cmath>

using namespace physx;

namespace
{
const PxHitFlags kHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eIMPACT | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
// The two filter flags make the kit call CastFilter; without them layers, triggers and ignored
// pairs would have no effect on a ray.
const PxQueryFlags kRayQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

// The kit wants a finite distance, so positive infinity becomes the largest float; 50 stays 50.
float QueryDistance(float maxDistance) { return std::isinf(maxDistance) && maxDistance > 0 ? FLT_MAX : maxDistance; }

// Calls f with the shape's geometry; false for a geometry no query handles.
template<class F>
bool WithGeometry(const PxShape& shape, F&& f)
{
    // Planes and height fields end in the default case, where f is not called. The geometry is a
    // local of its case, so f must not keep the reference.
    switch (shape.getGeometryType())
    {
    case PxGeometryType::eBOX: { PxBoxGeometry g; shape.getBoxGeometry(g); f(static_cast<const PxGeometry&>(g)); return true; }
    case PxGeometryType::eSPHERE: { PxSphereGeometry g; shape.getSphereGeometry(g); f(static_cast<const PxGeometry&>(g)); return true; }
    case PxGeometryType::eCAPSULE: { PxCapsuleGeometry g; shape.getCapsuleGeometry(g); f(static_cast<const PxGeometry&>(g)); return true; }
    case PxGeometryType::eCONVEXMESH: { PxConvexMeshGeometry g; shape.getConvexMeshGeometry(g); f(static_cast<const PxGeometry&>(g)); return true; }
    case PxGeometryType::eTRIANGLEMESH: { PxTriangleMeshGeometry g; shape.getTriangleMeshGeometry(g); f(static_cast<const PxGeometry&>(g)); return true; }
    default: return false;
    }
}
} // namespace

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags&)
{
    if (m_IgnoredActor != nullptr && actor == m_IgnoredActor)
        return PxQueryHitType::eNONE;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && !manager->GetRaycastsHitTriggers() && (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    // The low five bits of word0 are the layer: for layer 8 the mask is tested with 1 << 8 = 256.
    if ((m_LayerMask & (1u << (shapeData.word0 & 31))) != 0 && !IsPairIgnored(filterData, shapeData))
        return m_Blocking ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
    return PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxRaycastHit& hit)
{
    // This answer replaces the one from preFilter, so m_PostAnswer and m_Blocking have to agree:
    // Raycast passes eBLOCK with true, RaycastAll eTOUCH with false.
    return hit.distance > 0 ? m_PostAnswer : PxQueryHitType::eNONE;
}

void ConvertRaycastHit(const PxRaycastHit& from, RaycastHit& to)
{
    to.point = FromPx(from.position);
    to.normal = FromPx(from.normal);
    to.distance = from.distance;
    to.barycentricU = from.u;
    to.barycentricV = from.v;
    to.collider = from.shape != nullptr ? static_cast<Collider*>(from.shape->userData) : nullptr;
    to.faceIndex = -1;
    PxTriangleMeshGeometry mesh;
    // Cooking reorders triangles, and the remap table leads back: face 5 with 12 stored at place 5
    // gives 12. The range test also keeps out the kit's all-ones index for a hit without a face.
    if (from.shape != nullptr && from.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr &&
        from.faceIndex < mesh.triangleMesh->getNbTriangles())
        to.faceIndex = int32_t(mesh.triangleMesh->getTrianglesRemap()[from.faceIndex]);
}

bool RaycastCallback::processTouches(const PxRaycastHit* buffer, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        RaycastHit hit;
        ConvertRaycastHit(buffer[i], hit);
        // The kit reuses the buffer for the next batch, so each hit is copied out.
        m_Results->push_back(hit);
    }
    return true;
}

bool PhysXRaycast::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit& hit)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, true);
    PxRaycastBuffer buffer;
    scene->raycast(ToPx(ray.origin), ToPx(ray.direction), QueryDistance(maxDistance), buffer, kHitFlags,
                   PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    // On a miss the caller's hit keeps its old contents.
    if (!buffer.hasBlock)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    return true;
}

void PhysXRaycast::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask, dynamic_array<RaycastHit>& hits)
{
    // Cleared before the scene is checked, so that a missing scene yields an empty list and not
    // the last call's hits.
    m_Results.clear();
    PxScene* scene = GetDynamicsScene();
    if (scene != nullptr)
    {
        CastFilter filter(PxQueryHitType::eTOUCH, layerMask, false);
        RaycastCallback callback(m_TouchBuffer, kTouchBufferSize, m_Results);
        scene->raycast(ToPx(ray.origin), ToPx(ray.direction), QueryDistance(maxDistance), callback, kHitFlags,
                       PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    }
    hits.assign(m_Results.begin(), m_Results.end());
}

int PhysXRaycast::IntersectSegments(const RaycastSegment* segments, int segmentCount, RaycastSegmentHit* hits,
                                    uint32_t layerMask, bool staticOnly)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr || segmentCount <= 0)
        return 0;
    const float kGrow = 1e-5f;
    AABBMinMax all = BoundsOfSegments(segments, size_t(segmentCount));
    // A batch lying in one plane has a box without thickness; the margin gives it some.
    const Vector3f grow(kGrow, kGrow, kGrow);
    all.min -= grow;
    all.max += grow;

    // The shapes overlapping the box of all segments, with their world bounds.
    dynamic_array<PxOverlapHit> touches(kOverlapBufferSize, kMemTempAlloc);
    // At most 256 touches fit, which bounds the candidates for the whole batch.
    PxOverlapBuffer overlap(touches.data(), kOverlapBufferSize);
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, false);
    // No post filter here, as an overlap has no distance. The direct tests below do not run it
    // either, so a segment starting inside a solid shape can report a hit at distance 0.
    const PxQueryFlags flags = staticOnly ? PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER
                                          : PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    scene->overlap(PxBoxGeometry(ToPx((all.max - all.min) * 0.5f)), PxTransform(ToPx((all.min + all.max) * 0.5f)), overlap,
                   PxQueryFilterData(PxFilterData(), flags), &filter);
    const PxU32 candidateCount = overlap.getNbTouches();
    dynamic_array<AABB> bounds(candidateCount, kMemTempAlloc);
    dynamic_array<PxTransform> poses(candidateCount, kMemTempAlloc);
    for (PxU32 i = 0; i < candidateCount; ++i)
    {
        PxShape* shape = touches[i].shape;
        // Shape to actor, then actor to world. The pose serves both the bounds and the ray test.
        poses[i] = shape->getActor()->getGlobalPose() * shape->getLocalPose();
        PxBounds3 box;
        WithGeometry(*shape, [&](const PxGeometry& g) { box = PxGeometryQuery::getWorldBounds(g, poses[i], 1.0f); });
        const Vector3f minimum = FromPx(box.minimum), maximum = FromPx(box.maximum);
        bounds[i] = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f + grow);
    }

    int written = 0;
    for (int s = 0; s < segmentCount; ++s)
    {
        const RaycastSegment& segment = segments[s];
        if (!SegmentBoxIntersectsAny(segment, bounds.data(), bounds.size()))
            continue;
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Too short to give a direction; dividing by a length of 0 would spoil it.
        if (length <= 1e-6f)
            continue;
        const Vector3f direction = delta / length;
        // From (0, 0, 0) to (4, 0, -2) the centre is (2, 0, -1) and the half size (2, 0, 1) plus
        // the margin; Abs keeps the size positive when the segment runs backwards.
        const AABB own((segment.start + segment.end) * 0.5f, Abs(delta) * 0.5f + grow);
        bool found = false;
        PxRaycastHit nearest;
        for (PxU32 i = 0; i < candidateCount; ++i)
        {
            if (!AABB::Intersects(own, bounds[i]))
                continue;
            PxShape* shape = touches[i].shape;
            PxRaycastHit hit;
            PxU32 count = 0;
            WithGeometry(*shape, [&](const PxGeometry& g) {
                count = PxGeometryQuery::raycast(ToPx(segment.start), ToPx(direction), g, poses[i], length, kHitFlags, 1, &hit);
            });
            if (count == 0)
                continue;
            const Collider* collider = static_cast<const Collider*>(shape->userData);
            // Enabled triggers never count here, even when GetRaycastsHitTriggers lets them
            // through the filter.
            if (collider != nullptr && collider->GetEnabled() && collider->IsTrigger())
                continue;
            if (!found || hit.distance < nearest.distance)
            {
                nearest = hit;
                // A test against bare geometry does not know the shape, so it is noted here for
                // the collider lookup.
                nearest.shape = shape;
                found = true;
            }
        }
        if (!found)
            continue;
        // Hits are packed: when segments 0 and 2 of three hit, they fill hits[0] and hits[1] and
        // the answer is 2.
        RaycastSegmentHit& out = hits[written++];
        out.segmentIndex = s;
        out.point = FromPx(nearest.position);
        out.normal = FromPx(nearest.normal);
        const Collider* collider = static_cast<const Collider*>(nearest.shape->userData);
        out.colliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
        const Rigidbody* body = collider != nullptr ? collider->GetAttachedRigidbody() : nullptr;
        out.ownerInstanceID = body != nullptr ? body->GetInstanceID() : out.colliderInstanceID;
    }
    return written;
}

Quarn::GameObject* PhysXRaycast::GetHitOwner(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
