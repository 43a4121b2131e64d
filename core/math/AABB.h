#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Axis-aligned box in centre/extent form: [centre - extent, centre + extent]
// on each axis. This is the form objects store; m_Center and m_Extent are also
// the serialized field names.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Extent, "m_Extent", 0x200000);
    }

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Faces included.
    bool ContainsPoint(const Vector3f& point) const;

    // True when the boxes overlap or touch on all three axes.
    static bool Intersects(const AABB& a, const AABB& b)
    {
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
                return false;
        return true;
    }
    // True when the boxes overlap on all three axes; touching is not enough.
    static bool IntersectsStrict(const AABB& a, const AABB& b)
    {
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
                return false;
        return true;
    }

    // False as soon as the box lies wholly outside one of the planes
    // (n·centre + d + |n|·extent < 0).
    static bool IsInsidePlanes(const AABB& box, const Plane* planes, int count);
    static bool IsInsideFrustum(const AABB& box, const Plane planes[6]) { return IsInsidePlanes(box, planes, 6); }
    // Only the planes whose bit is set in the mask are tested.
    static bool IsInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t planeMask);
    // The same test against plane blocks, four planes at a time; count is the
    // number of planes the blocks hold (the last block may repeat a plane).
    static bool IsInsidePlanesSimd(const AABB& box, const PlaneBlock4* blocks, int count);
};

// Min/max form, used while accumulating points. The default box is empty
// (min +inf, max -inf): any point extends it correctly.
class AABBMinMax
{
public:
    Vector3f min;
    Vector3f max;

    AABBMinMax() { SetEmpty(); }
    AABBMinMax(const Vector3f& inMin, const Vector3f& inMax) : min(inMin), max(inMax) {}
    explicit AABBMinMax(const AABB& box) : min(box.GetMin()), max(box.GetMax()) {}

    void SetEmpty()
    {
        const float inf = std::numeric_limits<float>::infinity();
        min = Vector3f(inf, inf, inf);
        max = Vector3f(-inf, -inf, -inf);
    }

    // Takes a coordinate only when it is strictly beyond the running bound.
    void Encapsulate(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < min[i])
                min[i] = p[i];
            if (p[i] > max[i])
                max[i] = p[i];
        }
    }

    // The 8 corners: (min.x, min.y, min.z), (max.x, min.y, min.z),
    // (max.x, max.y, min.z), (min.x, max.y, min.z), then the same at max.z.
    void GetCorners(Vector3f out[8]) const;

    // True when the boxes overlap or touch on all three axes.
    static bool Intersects(const AABBMinMax& a, const AABBMinMax& b)
    {
        for (int i = 0; i < 3; ++i)
            if (!(a.min[i] <= b.max[i] && b.min[i] <= a.max[i]))
                return false;
        return true;
    }
    // The overlapping box of two intersecting boxes; false (out untouched)
    // when they do not intersect.
    static bool Intersection(const AABBMinMax& a, const AABBMinMax& b, AABBMinMax& out)
    {
        if (!Intersects(a, b))
            return false;
        for (int i = 0; i < 3; ++i)
        {
            out.min[i] = a.min[i] > b.min[i] ? a.min[i] : b.min[i];
            out.max[i] = a.max[i] < b.max[i] ? a.max[i] : b.max[i];
        }
        return true;
    }

    // centre = min + (max - min)/2, extent = |max - min|/2.
    AABB ToAABB() const
    {
        const Vector3f half = (max - min) * 0.5f;
        return AABB(min + half, Abs(half));
    }
};

// One segment of the physics ray-cast batch: a caller value, start and end.
struct RaycastSegment
{
    int32_t userValue = 0;
    Vector3f start;
    Vector3f end;
};

// The box with centre and extent (0, 0, 0).
extern const AABB ZeroAABB;

// Squared distance from the point to the box; 0 inside or on the surface.
float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box);
// The closest point of the box and its squared distance; a point inside is returned unchanged.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
// Slab test of the ray (origin, direction) against the box. True with the
// entry distance in outDistance (negative when the origin is inside; in units
// of the direction's length); false, outDistance untouched, as soon as the exit
// lies before the entry or behind the origin on some axis.
bool IntersectRayAABB(const Vector3f& origin, const Vector3f& direction, const AABB& box, float& outDistance);
// Touching faces count as inside.
bool IsAABBInside(const AABB& inner, const AABB& outer);
// The box of the transformed box for any affine matrix (absolute-value method).
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
// The tight box of the 8 transformed corners (rows 0-2, no divide).
void TransformAABBSlow(const AABBMinMax& box, const Matrix4x4f& m, AABBMinMax& out);
void RotateAndTranslateAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The box in the local space of an object at that position and rotation.
void InverseRotateAndTranslateAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// True at the first box that the segment's box overlaps; false for none (count 0 too).
bool SegmentBoxIntersectsAny(const RaycastSegment& segment, const AABB* boxes, size_t count);
// Bounds of both end points of every segment; empty for no segments.
AABBMinMax BoundsOfSegments(const RaycastSegment* segments, size_t count);
