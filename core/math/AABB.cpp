/*
 * Answers containment, distance, ray and plane-culling queries on axis-aligned boxes and computes
 * the bounds of transformed boxes. TransformAABB and the rotation functions weight the extent by
 * absolute matrix entries, while TransformAABBSlow gathers eight transformed corners in an
 * AABBMinMax. The plane tests give up at the first plane, or block of four planes, that has the
 * whole box behind it. Nothing is kept between calls.
 */
#include "core/math/AABB.h"
#include "core/math/Matrix3x3.h"
#include <limits>
#include <utility>

const AABB ZeroAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

bool AABB::ContainsPoint(const Vector3f& point) const
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated range test makes a NaN coordinate count as outside.
        if (!(point[i] >= m_Center[i] - m_Extent[i] && point[i] <= m_Center[i] + m_Extent[i]))
            return false;
    }
    return true;
}

void AABBMinMax::GetCorners(Vector3f out[8]) const
{
    out[0] = Vector3f(min.x, min.y, min.z);
    out[1] = Vector3f(max.x, min.y, min.z);
    out[2] = Vector3f(max.x, max.y, min.z);
    out[3] = Vector3f(min.x, max.y, min.z);
    out[4] = Vector3f(min.x, min.y, max.z);
    out[5] = Vector3f(max.x, min.y, max.z);
    out[6] = Vector3f(max.x, max.y, max.z);
    out[7] = Vector3f(min.x, max.y, max.z);
}

// Sums the squared overshoot per axis: a box at the origin with extent (1, 1, 1) and the point (3,
// 0.5, -2) give 4 + 0 + 1 = 5.
float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f clamped;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
        {
            sum += (d + e) * (d + e);
            d = -e;
        }
        else if (d > e)
        {
            sum += (d - e) * (d - e);
            d = e;
        }
        clamped[i] = d;
    }
    // With a zero sum the caller's point is returned as is, since rebuilding it from centre plus
    // offset could round it differently.
    if (sum == 0.0f)
    {
        outPoint = point;
        outSqrDistance = 0.0f;
        return;
    }
    outPoint = box.m_Center + clamped;
    outSqrDistance = sum;
}

bool IntersectRayAABB(const Vector3f& origin, const Vector3f& direction, const AABB& box, float& outDistance)
{
    const Vector3f d = box.m_Center - origin;
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        // A zero component makes inv infinite; if the origin is strictly between the faces, the
        // range becomes -infinity to +infinity and this axis sets no limit.
        const float inv = 1.0f / direction[i];
        float t1 = inv * (d[i] + box.m_Extent[i]);
        float t2 = inv * (d[i] - box.m_Extent[i]);
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tNear)
            tNear = t1;
        if (t2 < tFar)
            tFar = t2;
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    // Origin (-5, 0, 0), direction (2, 0, 0) and a box at zero with extent 1 give the x range 2 to
    // 3, so 2 is stored.
    outDistance = tNear;
    return true;
}

bool IsAABBInside(const AABB& inner, const AABB& outer)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(inner.m_Center[i] + inner.m_Extent[i] <= outer.m_Center[i] + outer.m_Extent[i]))
            return false;
        if (!(inner.m_Center[i] - inner.m_Extent[i] >= outer.m_Center[i] - outer.m_Extent[i]))
            return false;
    }
    return true;
}

// Each output axis adds the extent weighted by its matrix row: a 90 degree turn about z makes
// extent (1, 2, 3) into (2, 1, 3). The sums are finished before out is written.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f e = box.m_Extent;
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABBMinMax& box, const Matrix4x4f& m, AABBMinMax& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    AABBMinMax result;
    for (const Vector3f& c : corners)
        result.Encapsulate(m.MultiplyPoint3(c));
    out = result;
}

namespace
{
void RotateBox(const Matrix3x3f& r, const Vector3f& center, const Vector3f& extent, AABB& out)
{
    Vector3f e;
    for (int i = 0; i < 3; ++i)
        e[i] = std::fabs(r.Get(i, 0) * extent.x) + std::fabs(r.Get(i, 1) * extent.y) + std::fabs(r.Get(i, 2) * extent.z);
    out.m_Center = center;
    out.m_Extent = e;
}
} // namespace

void RotateAndTranslateAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    RotateBox(r, r.MultiplyVector3(box.m_Center) + position, box.m_Extent, out);
}

void InverseRotateAndTranslateAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    // Negating x, y and z inverts a unit quaternion; the position comes off before the rotation
    // because the forward transform adds it last.
    QuaternionToMatrix(Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w), r);
    RotateBox(r, r.MultiplyVector3(box.m_Center - position), box.m_Extent, out);
}

bool SegmentBoxIntersectsAny(const RaycastSegment& segment, const AABB* boxes, size_t count)
{
    const Vector3f half = (segment.end - segment.start) * 0.5f;
    // Abs keeps the extent non-negative for a segment running towards lower coordinates. The test
    // is coarse: (0, 0, 0) to (10, 10, 0) also reports a small box at (9, 1, 0).
    const AABB segmentBox(segment.start + half, Abs(half));
    for (size_t i = 0; i < count; ++i)
        if (AABB::Intersects(segmentBox, boxes[i]))
            return true;
    return false;
}

AABBMinMax BoundsOfSegments(const RaycastSegment* segments, size_t count)
{
    AABBMinMax bounds;
    for (size_t i = 0; i < count; ++i)
    {
        bounds.Encapsulate(segments[i].start);
        bounds.Encapsulate(segments[i].end);
    }
    return bounds;
}

static bool IsOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    // The box's half-width along the normal, so the sum below belongs to its farthest corner. With
    // normal (1, 0, 0), distance 0 and centre x -2, extent 1 gives -1 (outside) and extent 2 gives
    // 0 (kept).
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return Dot(n, box.m_Center) + plane.distance + reach < 0.0f;
}

bool AABB::IsInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    // True is conservative: a box past an edge of the volume may not be wholly behind one single
    // plane.
    for (int i = 0; i < count; ++i)
        if (IsOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool AABB::IsInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t planeMask)
{
    // The loop ends when no bits remain, so planes must reach the highest set bit: mask 5 tests
    // planes 0 and 2.
    for (int i = 0; planeMask != 0; ++i, planeMask >>= 1)
        if ((planeMask & 1u) != 0 && IsOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool AABB::IsInsidePlanesSimd(const AABB& box, const PlaneBlock4* blocks, int count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int first = 0; first < count; first += 4)
    {
        const PlaneBlock4& block = blocks[first / 4];
        bool outside = false;
        // The second limit skips unused lanes of the last block: count 6 reads four lanes, then
        // two.
        for (int lane = 0; lane < 4 && first + lane < count; ++lane)
        {
            const float value = block.x[lane] * c.x + block.y[lane] * c.y + block.z[lane] * c.z + block.d[lane] +
                                std::fabs(block.x[lane]) * e.x + std::fabs(block.y[lane]) * e.y + std::fabs(block.z[lane]) * e.z;
            outside |= value < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}
