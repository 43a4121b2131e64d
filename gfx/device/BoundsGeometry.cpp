/*
 * Computes frustum corners, clipped polygons, bounding volumes and intersection tests from plain
 * points, planes and matrices, with no state kept between calls. Clipping is the shared core:
 * ClipPolygonAgainstPlane cuts one polygon, and both the projected bounds and the extruded frustum
 * points feed it runs of points with a count per polygon. A point counts as inside a plane when
 * its distance is not negative. The frustum functions also share one corner order, in which corner
 * i + 4 is the far partner of corner i. Output arrays belong to the caller, who must provide
 * enough room.
 */
#include "gfx/device/BoundsGeometry.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Corners 0 to 3 have z = -1 and corners 4 to 7 repeat the same x and y at z = 1.
// LerpFrustumCorners and the face table of CalculateExtrudedFrustumPoints depend on this order.
const float kCubeCornerSigns[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};

// M·(p, 1) divided by w; the origin when w is within 1e-7 of zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f v = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(v.w) > 1e-7f)
        return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Expands along row 0: each entry is multiplied by the determinant of the 3x3 left without its row
// and column, with signs +, -, +, -.
double Determinant4(const double m[4][4])
{
    double result = 0.0;
    for (int column = 0; column < 4; ++column)
    {
        double minor[3][3];
        for (int r = 1; r < 4; ++r)
            for (int c = 0, mc = 0; c < 4; ++c)
                if (c != column)
                    minor[r - 1][mc++] = m[r][c];
        const double det3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                            minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                            minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        result += (column % 2 == 0 ? 1.0 : -1.0) * m[0][column] * det3;
    }
    return result;
}

// Tries the sphere that has a and b at opposite ends and accepts it only if c and d are in it or
// on it. On failure the outputs stay as they were, so the caller can try another pair.
bool SphereFromDiameter(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d, Vector3f& outCenter,
                        float& outRadius)
{
    const Vector3f center = (a + b) * 0.5f;
    // A quarter of the squared length is the squared radius: ends 2 apart give 4 * 0.25 = 1.
    const float radiusSquared = SqrMagnitude(b - a) * 0.25f;
    if (SqrMagnitude(c - center) > radiusSquared || SqrMagnitude(d - center) > radiusSquared)
        return false;
    outCenter = center;
    outRadius = std::sqrt(radiusSquared);
    return true;
}

// Where the ray from the point along the direction leaves the box; false when
// it misses it.
bool RayExitPoint(const Vector3f& origin, const Vector3f& direction, const AABBMinMax& box, Vector3f& outPoint)
{
    // The range tNear to tFar is the part of the line inside every slab looked at so far; each
    // axis can only narrow it.
    float tNear = -FLT_MAX;
    float tFar = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        float t1, t2;
        if (std::fabs(direction[axis]) < 1e-10f)
        {
            // Parallel to this slab: inside it for ever, or never.
            if (origin[axis] < box.min[axis] || origin[axis] > box.max[axis])
                return false;
            // Wide limits leave the range to the other axes and avoid dividing by a direction near
            // zero.
            t1 = -1e30f;
            t2 = 1e30f;
        }
        else
        {
            const float inverse = 1.0f / direction[axis];
            t1 = (box.min[axis] - origin[axis]) * inverse;
            t2 = (box.max[axis] - origin[axis]) * inverse;
        }
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
    }
    // An empty range is a miss, and a negative tFar puts the whole box behind the origin. An
    // origin inside the box passes, with tNear at or below 0.
    if (tNear > tFar || tFar < 0.0f)
        return false;
    outPoint = origin + direction * tFar;
    return true;
}
}  // namespace

void GetFrustumCorners(const Matrix4x4f& matrix, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
        outCorners[i] = ProjectPoint(matrix, Vector3f(kCubeCornerSigns[i][0], kCubeCornerSigns[i][1], kCubeCornerSigns[i][2]));
}

void LerpFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearT, float farT)
{
    // Results are collected first so that outCorners may be the same array as corners; writing
    // directly would overwrite points still to be read.
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f depth = corners[i + 4] - corners[i];
        result[i] = corners[i] + depth * nearT;
        // Both ends are measured from the near corner: with depths 0 and 10, nearT 0.2 and farT
        // 0.5 give 2 and 5.
        result[i + 4] = corners[i] + depth * farT;
    }
    for (int i = 0; i < 8; ++i)
        outCorners[i] = result[i];
}

// Gives the apex at the matrix position, then the four base corners in order around the square.
// The axes are used at their own length, so a scaled matrix scales the pyramid too.
void GetPyramidPoints(const Matrix4x4f& matrix, float distance, float divisor, Vector3f outPoints[5])
{
    const Vector3f x = matrix.GetAxisX();
    const Vector3f y = matrix.GetAxisY();
    const Vector3f z = matrix.GetAxisZ();
    const Vector3f t = matrix.GetPosition();
    // Half the side of the base: distance 10 and divisor 2 give 5. The divisor must not be zero.
    const float h = distance / divisor;
    const Vector3f base = t + z * distance;
    outPoints[0] = t;
    outPoints[1] = base + (x * -h - y * h);
    outPoints[2] = base + (x * h - y * h);
    outPoints[3] = base + (x * h + y * h);
    outPoints[4] = base + (x * -h + y * h);
}

// Walks the edges and writes the part of the polygon on the inner side. outCount starts again at
// 0, but capCount is continued, so the caller must set it first and can collect the crossings of
// several polygons in one array. An edge writes at most two points and one cap point, which sets
// the room needed. Fewer than three points give false and no output.
bool ClipPolygonAgainstPlane(const Vector3f* points, int count, const Plane& plane, Vector3f* outPoints, int& outCount,
                             Vector3f* capPoints, int& capCount)
{
    outCount = 0;
    if (count < 3)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = points[i];
        const Vector3f& b = points[(i + 1) % count];
        const float va = plane.GetDistanceToPoint(a);
        const float vb = plane.GetDistanceToPoint(b);
        // A point exactly on the plane has distance 0 and counts as inside.
        const bool aInside = !(va < 0.0f);
        const bool bInside = !(vb < 0.0f);
        if (aInside && bInside)
        {
            outPoints[outCount++] = b;
        }
        else if (aInside != bInside)
        {
            // One distance is negative and the other is not, so the divisor cannot be zero.
            // Distances 1 and -3 give 1 / 4, a quarter of the way from a to b.
            const Vector3f crossing = a + (b - a) * (va / (va - vb));
            outPoints[outCount++] = crossing;
            capPoints[capCount++] = crossing;
            // An edge coming in adds its end point after the crossing; an edge going out adds the
            // crossing alone.
            if (bInside)
                outPoints[outCount++] = b;
        }
    }
    return outCount > 0;
}

// Solves for the place along the segment where the plane equation is zero, both ends included.
// With normal (0, 1, 0), distance -2 and y running from 0 to 4, t is 2 / 4 and the hit is at y =
// 2. outPoint is written only on success.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    const float g = Dot(plane.normal, ab);
    // A segment parallel to the plane gives false, even when it lies in the plane.
    if (std::fabs(g) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / g;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

// Grows the caller's box by the projected points, so whatever it held before the call remains part
// of the result. Clipping comes first, so points beyond the plane never reach the division by w.
void CalculateProjectedClippedBounds(const Vector3f* points, const int* polygonCounts, int polygonCount, const Plane& plane,
                                     const Matrix4x4f& matrix, AABBMinMax& box)
{
    LabelledVector<Vector3f> clipped{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    LabelledVector<Vector3f> caps{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    const Vector3f* polygon = points;
    for (int p = 0; p < polygonCount; ++p)
    {
        const int count = polygonCounts[p];
        // Two points per edge is the most that clipping writes; the extra one keeps the array from
        // being empty when the count is 0.
        clipped.resize(2 * static_cast<size_t>(std::max(count, 0)) + 1);
        caps.resize(clipped.size());
        int clippedCount = 0;
        int capCount = 0;
        ClipPolygonAgainstPlane(polygon, count, plane, clipped.data(), clippedCount, caps.data(), capCount);
        for (int i = 0; i < clippedCount; ++i)
            box.Encapsulate(ProjectPoint(matrix, clipped[i]));
        polygon += std::max(count, 0);
    }
    // Only x and y are limited, z keeps its full range. A box wholly off one side ends with min
    // above max: x from 2 to 3 becomes 2 to 1.
    box.min.x = std::max(box.min.x, -1.0f);
    box.min.y = std::max(box.min.y, -1.0f);
    box.max.x = std::min(box.max.x, 1.0f);
    box.max.y = std::min(box.max.y, 1.0f);
}

// Cuts the frustum down to the scene box, then appends each remaining point and the place where a
// ray from it towards the light leaves the box. outPoints is not cleared, and nothing is added
// when no polygon survives the cuts.
void CalculateExtrudedFrustumPoints(const Vector3f corners[8], const Vector3f& lightDirection, const AABBMinMax& sceneBox,
                                    LabelledVector<Vector3f>& outPoints)
{
    // Each row goes around one side of the frustum, so that neighbouring entries share an edge, as
    // clipping requires.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}, {0, 4, 5, 1}, {3, 2, 6, 7},
    };
    // The normals point into the box, so that clipping keeps the inner side.
    const Plane boxPlanes[6] = {
        Plane(0, 1, 0, -sceneBox.min.y), Plane(0, -1, 0, sceneBox.max.y),
        Plane(1, 0, 0, -sceneBox.min.x), Plane(-1, 0, 0, sceneBox.max.x),
        Plane(0, 0, 1, -sceneBox.min.z), Plane(0, 0, -1, sceneBox.max.z),
    };

    // The solid as polygons: runs of points with a count per polygon.
    LabelledVector<Vector3f> points{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    LabelledVector<int> counts{LabelledAllocator<int>(kMemTempAlloc)};
    for (const int* face : kFaces)
    {
        for (int i = 0; i < 4; ++i)
            points.push_back(corners[face[i]]);
        counts.push_back(4);
    }

    LabelledVector<Vector3f> nextPoints{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    LabelledVector<int> nextCounts{LabelledAllocator<int>(kMemTempAlloc)};
    LabelledVector<Vector3f> caps{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    LabelledVector<Vector3f> clipped{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        nextPoints.clear();
        nextCounts.clear();
        // A polygon has as many edges as points and an edge gives at most one crossing, so the
        // total point count is enough for all polygons together.
        caps.resize(points.size() + 1);
        int capCount = 0;
        size_t start = 0;
        for (int count : counts)
        {
            clipped.resize(2 * static_cast<size_t>(count) + 1);
            int clippedCount = 0;
            ClipPolygonAgainstPlane(points.data() + start, count, boxPlanes[planeIndex], clipped.data(), clippedCount,
                                    caps.data(), capCount);
            // Polygons that are cut away entirely are dropped, so no empty run reaches the next
            // plane.
            if (clippedCount > 0)
            {
                nextPoints.insert(nextPoints.end(), clipped.begin(), clipped.begin() + clippedCount);
                nextCounts.push_back(clippedCount);
            }
            start += count;
        }
        // The cut closes the solid with a polygon of its own, clipped by the
        // planes that follow.
        if (planeIndex < 5 && capCount > 0)
        {
            // Without these polygons a frustum that encloses the whole box would lose all its
            // faces. The last plane needs none, because its crossings are already in the clipped
            // faces and no plane follows.
            nextPoints.insert(nextPoints.end(), caps.begin(), caps.begin() + capCount);
            nextCounts.push_back(capCount);
        }
        points.swap(nextPoints);
        counts.swap(nextCounts);
    }

    const Vector3f towardsLight = -lightDirection;
    // Corners shared by several faces come up once per face, so the output holds duplicates: an
    // uncut frustum has 6 * 4 = 24 points and gives up to 48.
    for (const Vector3f& p : points)
    {
        outPoints.push_back(p);
        Vector3f exit;
        if (RayExitPoint(p, towardsLight, sceneBox, exit))
            outPoints.push_back(exit);
    }
}

// Tries three ways in turn: a sphere on the pair 0 and 1 or the pair 2 and 3 as diameter, the
// sphere through all four points, and a circle for points in one plane. The first that works is
// used, so the order matters.
void CalculateBoundingSphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    if (SphereFromDiameter(points[0], points[1], points[2], points[3], outCenter, outRadius) ||
        SphereFromDiameter(points[2], points[3], points[0], points[1], outCenter, outRadius))
        return;

    // The sphere through the four points, from 4x4 determinants of the
    // coordinates, their squared lengths and 1.
    double rows[4][4][4];   // [matrix][row][column]: D0, Dx, Dy, Dz
    // For (1, 0, 0), (0, 1, 0), (0, 0, 1) and the origin, D0, Dx, Dy and Dz are all 1 and Dc is 0.
    // The centre is then (0.5, 0.5, 0.5) and the squared radius 0.75.
    double constant[4][4];  // Dc
    for (int i = 0; i < 4; ++i)
    {
        const double x = points[i].x, y = points[i].y, z = points[i].z;
        const double s = x * x + y * y + z * z;
        const double d0[4] = {x, y, z, 1.0};
        const double dx[4] = {s, y, z, 1.0};
        const double dy[4] = {x, s, z, 1.0};
        const double dz[4] = {x, y, s, 1.0};
        const double dc[4] = {s, x, y, z};
        for (int c = 0; c < 4; ++c)
        {
            rows[0][i][c] = d0[c];
            rows[1][i][c] = dx[c];
            rows[2][i][c] = dy[c];
            rows[3][i][c] = dz[c];
            constant[i][c] = dc[c];
        }
    }
    const double d0 = Determinant4(rows[0]);
    // D0 grows with the cube of the coordinates, so the flatness limit grows likewise: a scale of
    // 100 gives 1e-9 * 1e6 = 1e-3. The lower bound of 1 keeps the limit from vanishing for small
    // coordinates.
    double scale = 0.0;
    for (int i = 0; i < 4; ++i)
        scale = std::max(scale, std::fabs(double(points[i].x)) + std::fabs(double(points[i].y)) + std::fabs(double(points[i].z)));
    if (std::fabs(d0) > 1e-9 * std::max(1.0, scale * scale * scale))
    {
        const double cx = Determinant4(rows[1]) / (2.0 * d0);
        const double cy = Determinant4(rows[2]) / (2.0 * d0);
        const double cz = Determinant4(rows[3]) / (2.0 * d0);
        const double radiusSquared = cx * cx + cy * cy + cz * cz - Determinant4(constant) / d0;
        outCenter = Vector3f(float(cx), float(cy), float(cz));
        // Rounding can push the value slightly below zero, which the square root must not see.
        outRadius = float(std::sqrt(std::max(radiusSquared, 0.0)));
        return;
    }

    // The points lie in one plane (a symmetric slice does): take the circle
    // through the first three and a radius that reaches all four.
    const Vector3f a = points[0];
    const Vector3f ab = points[1] - a;
    const Vector3f ac = points[2] - a;
    const Vector3f normal = Cross(ab, ac);
    const float normalSquared = SqrMagnitude(normal);
    Vector3f center;
    // If the first three points are on one line or coincide, the normal vanishes and no circle
    // exists; the average of the four stands in.
    if (normalSquared > 1e-20f)
        center = a + (Cross(normal, ab) * SqrMagnitude(ac) + Cross(ac, normal) * SqrMagnitude(ab)) / (2.0f * normalSquared);
    else
        center = (points[0] + points[1] + points[2] + points[3]) * 0.25f;
    float radiusSquared = 0.0f;
    // The fourth point need not be on the circle, so the largest distance is taken as the radius.
    for (int i = 0; i < 4; ++i)
        radiusSquared = std::max(radiusSquared, SqrMagnitude(points[i] - center));
    outCenter = center;
    outRadius = std::sqrt(radiusSquared);
}

// The cross product's length is the area of the parallelogram: legs of 3 and 4 at a right angle
// give 12, halved to 6. Points on one line give 0.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// Slab test that relies on inverseDirection being the componentwise inverse of the ray's
// direction. Distances are in units of the direction's length, outNear is negative when the origin
// is inside the box, and a miss leaves both outputs unwritten.
bool IntersectRayAABB(const Vector3f& origin, const Vector3f& /*direction*/, const Vector3f& inverseDirection, const AABB& box,
                      float& outNear, float& outFar)
{
    const Vector3f boxMin = box.GetMin();
    const Vector3f boxMax = box.GetMax();
    float tNear = -FLT_MAX;
    float tFar = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float t1 = (boxMin[axis] - origin[axis]) * inverseDirection[axis];
        const float t2 = (boxMax[axis] - origin[axis]) * inverseDirection[axis];
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    outNear = tNear;
    outFar = tFar;
    return true;
}

bool IntersectRayAABB(const Vector3f& origin, const Vector3f& direction, const Vector3f& inverseDirection, const AABB& box,
                      float& outNear)
{
    float exitDistance;
    return IntersectRayAABB(origin, direction, inverseDirection, box, outNear, exitDistance);
}

// Bit 2 of flags selects a test that measures each axis separately, for matrices with unequal
// scale. Otherwise the sphere is moved into the box's space, where flags of 0 mean axes of unit
// length and other values one common scale.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, uint32_t flags, const Sphere& sphere)
{
    const float radiusSquared = sphere.radius * sphere.radius;
    if ((flags & 2u) != 0)
    {
        const Vector3f boxCenter = matrix.MultiplyPoint3(box.m_Center);
        const Vector3f offset = sphere.center - boxCenter;
        if (SqrMagnitude(offset) < radiusSquared)
            return true;

        Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
        float lengths[3];
        for (int i = 0; i < 3; ++i)
        {
            lengths[i] = Magnitude(axes[i]);
            // An axis scaled to nothing becomes a zero vector, which later gives distance 0 and so
            // never separates the two.
            axes[i] = lengths[i] > 0.0f ? axes[i] / lengths[i] : Vector3f(0, 0, 0);
        }
        const float skew = std::max(std::fabs(Dot(axes[0], axes[1])),
                                    std::max(std::fabs(Dot(axes[0], axes[2])), std::fabs(Dot(axes[1], axes[2]))));
        const bool orthonormalised = skew > 1e-4f;
        if (orthonormalised)
        {
            for (int i = 1; i < 3; ++i)
            {
                // Takes out the part along the earlier axes, so axis 0 keeps its direction and the
                // others turn to be perpendicular to it.
                for (int j = 0; j < i; ++j)
                    axes[i] = axes[i] - axes[j] * Dot(axes[i], axes[j]);
                const float length = Magnitude(axes[i]);
                axes[i] = length > 1e-5f ? axes[i] / length : Vector3f(0, 0, 0);
            }
        }
        float distances[3];
        // How far the sphere's centre lies beyond the box along each axis, 0 within it. The extent
        // is multiplied by the original axis length, since the axes are now of unit length.
        for (int i = 0; i < 3; ++i)
            distances[i] = std::max(std::fabs(Dot(offset, axes[i])) - box.m_Extent[i] * lengths[i], 0.0f);
        // For skewed axes only the largest distance counts, which is the looser test: distances 3,
        // 3 and 0 with radius 4 hit here, while the sum of squares below would be 18 against 16.
        if (orthonormalised)
            return std::max(distances[0], std::max(distances[1], distances[2])) < sphere.radius;
        return distances[0] * distances[0] + distances[1] * distances[1] + distances[2] * distances[2] < radiusSquared;
    }

    const Vector3f relative = sphere.center - matrix.GetPosition();
    Vector3f local(Dot(relative, matrix.GetAxisX()), Dot(relative, matrix.GetAxisY()), Dot(relative, matrix.GetAxisZ()));
    float radius = sphere.radius;
    if (flags != 0)
    {
        const float scale = Magnitude(matrix.GetAxisX());
        if (scale > 0.0f)
        {
            // The dot products carry the scale twice, once from the world offset and once from the
            // axis. At scale 2, an offset of 6 along x gives 12, and 12 / 4 = 3 in box space; a
            // radius of 2 becomes 1.
            local = local / (scale * scale);
            radius = radius / scale;
        }
    }
    return Sphere::IntersectsAABB(Sphere(local, radius), box);
}

// Stores the planes in groups of four, one array per component, and returns the padded count.
// outBlocks needs room for a quarter of that count.
int TransposePlanesForSimd(const Plane* planes, int count, PlaneBlock4* outBlocks)
{
    if (count <= 0)
        return 0;
    const int rounded = (count + 3) & ~3;
    for (int i = 0; i < rounded; ++i)
    {
        // The last plane fills the unused places: 5 planes become 8, with 5 to 7 repeating plane
        // 4. A repeated plane cannot change a test against all planes.
        const Plane& plane = planes[std::min(i, count - 1)];
        PlaneBlock4& block = outBlocks[i / 4];
        block.x[i % 4] = plane.normal.x;
        block.y[i % 4] = plane.normal.y;
        block.z[i % 4] = plane.normal.z;
        block.d[i % 4] = plane.distance;
    }
    return rounded;
}

// Of the planes that the point is outside of, takes the one it is nearest to: values -5, -2 and 3
// give 2. A point outside none, or a count of 0, gives 0.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    bool outside = false;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float value = planes[i].GetDistanceToPoint(point);
        if (value < 0.0f && (!outside || value > nearest))
        {
            nearest = value;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}
