/*
 * Checks the geometry used for culling and shadow bounds: frustum corners, polygon clipping,
 * bounding spheres and the tests between boxes, rays, spheres and planes. Inputs are small shapes
 * whose results can be worked out by hand. Planes keep the side where the normal times the point
 * plus the distance is not negative, and the box and frustum tests rely on that sign. Several
 * cases sit exactly on a boundary, because the functions differ in whether touching counts.
 */
#include "gfx/device/BoundsGeometry.h"
#include "core/memory/MemoryLabels.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The last argument is the half size on each axis, so Box(2, 0, 0, 1) reaches from 1 to 3 in x.
AABB Box(float cx, float cy, float cz, float e)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(e, e, e));
}
}  // namespace

TEST(FrustumGeometry, IdentityCornersAreTheCubeInOrder)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f corners[8];
    GetFrustumCorners(identity, corners);
    // The near face comes first, then the far face in the same order, so corners i and i + 4 are
    // the ends of one side edge.
    const Vector3f expected[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;
}

TEST(FrustumGeometry, InverseProjectionGivesViewFrustumAndWZeroGivesOrigin)
{
    Matrix4x4f projection, inverse;
    // At 90 degrees and aspect 1 the half width equals the distance: 1 at the near plane and 10 at
    // the far one. The view looks along negative z.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ASSERT_TRUE(projection.Invert(inverse));
    Vector3f corners[8];
    GetFrustumCorners(inverse, corners);
    ExpectVectorNear(corners[0], Vector3f(-1, -1, -1), 1e-4f);
    ExpectVectorNear(corners[6], Vector3f(10, 10, -10), 1e-3f);

    Matrix4x4f flat;
    flat.SetIdentity();
    flat.Get(3, 3) = 0.0f;   // w = 0 everywhere
    GetFrustumCorners(flat, corners);
    // With w = 0 there is nothing to divide by, and the corner is set to the origin instead of
    // infinity.
    for (const Vector3f& c : corners)
        EXPECT_EQ(c, Vector3f(0, 0, 0));

    Vector3f slice[8];
    Matrix4x4f identity;
    identity.SetIdentity();
    GetFrustumCorners(identity, corners);
    // The fractions run along the near-to-far edges: z = -1 + 0.25 * 2 = -0.5 for the slice's near
    // face and -1 + 0.5 * 2 = 0 for its far face.
    LerpFrustumCorners(corners, slice, 0.25f, 0.5f);
    ExpectVectorNear(slice[0], Vector3f(-1, -1, -0.5f));
    ExpectVectorNear(slice[6], Vector3f(1, 1, 0));
}

TEST(FrustumGeometry, PyramidPoints)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f points[5];
    // The apex is the matrix position. The base lies 4 further along z, at 3 + 4 = 7, and reaches
    // 2 to each side: x from -1 to 3 and y from 0 to 4.
    GetPyramidPoints(m, 4.0f, 2.0f, points);
    ExpectVectorNear(points[0], Vector3f(1, 2, 3));
    ExpectVectorNear(points[1], Vector3f(-1, 0, 7));
    ExpectVectorNear(points[2], Vector3f(3, 0, 7));
    ExpectVectorNear(points[3], Vector3f(3, 4, 7));
    ExpectVectorNear(points[4], Vector3f(-1, 4, 7));
}

TEST(PolygonClipping, OutsideTriangleAndCutSquare)
{
    const Plane plane(1, 0, 0, 0);   // keep x >= 0
    Vector3f out[8];
    Vector3f caps[8];
    // Starts at -1 to show that the count is written even when nothing of the polygon is left.
    int outCount = -1;
    int capCount = 0;
    const Vector3f outside[3] = {{-3, 0, 0}, {-1, 0, 0}, {-2, 1, 0}};
    EXPECT_FALSE(ClipPolygonAgainstPlane(outside, 3, plane, out, outCount, caps, capCount));
    EXPECT_EQ(outCount, 0);
    EXPECT_EQ(capCount, 0);

    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The edges along y = -1 and y = 1 cross the plane at x = 0. Both crossings go into the
    // clipped polygon and also into the cap points. The first corner is cut away, so the output
    // begins with a crossing.
    EXPECT_TRUE(ClipPolygonAgainstPlane(square, 4, plane, out, outCount, caps, capCount));
    ASSERT_EQ(outCount, 4);
    ASSERT_EQ(capCount, 2);
    ExpectVectorNear(out[0], Vector3f(0, -1, 0));
    ExpectVectorNear(out[1], Vector3f(1, -1, 0));
    ExpectVectorNear(out[2], Vector3f(1, 1, 0));
    ExpectVectorNear(out[3], Vector3f(0, 1, 0));
    ExpectVectorNear(caps[0], Vector3f(0, -1, 0));
    ExpectVectorNear(caps[1], Vector3f(0, 1, 0));

    const Vector3f line[2] = {{0, 0, 0}, {1, 0, 0}};
    // Two points are not a polygon and are refused, even though neither lies on the cut side.
    EXPECT_FALSE(ClipPolygonAgainstPlane(line, 2, plane, out, outCount, caps, capCount));
    EXPECT_EQ(capCount, 2);   // unchanged
}

TEST(PolygonClipping, SegmentPlane)
{
    const Plane plane(0, 0, 1, -2);   // z = 2
    Vector3f hit;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 0, 4), plane, hit));
    ExpectVectorNear(hit, Vector3f(0, 0, 2));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), plane, hit));        // parallel
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 0, 1e-7f), plane, hit));    // |g| <= 1e-6
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 0, 1), plane, hit));        // beyond the end
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 3), Vector3f(0, 0, 5), plane, hit));        // before the start
}

TEST(PolygonClipping, ProjectedClippedBoundsAreLimitedToTheScreen)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // One flat list holds both polygons; the counts split it into a triangle and a square.
    const Vector3f points[7] = {{-3, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.25f, 0},
                                {-5, -5, 0}, {-4, -5, 0}, {-4, -4, 0}, {-5, -4, 0}};
    const int counts[2] = {3, 4};
    AABBMinMax box;
    // The plane cuts nothing here, as z is 0 throughout. The square lies wholly off screen, yet
    // its points, limited to -1, still pull min.y down from the triangle's -0.5.
    CalculateProjectedClippedBounds(points, counts, 2, Plane(0, 0, 1, 1), identity, box);
    EXPECT_EQ(box.min.x, -1.0f);
    EXPECT_EQ(box.min.y, -1.0f);
    EXPECT_EQ(box.max.x, 0.5f);
    EXPECT_EQ(box.max.y, 0.25f);

    AABBMinMax clipped;
    // A polygon count of 1 leaves the square out, and the plane trims the triangle at x = 0.
    CalculateProjectedClippedBounds(points, counts, 1, Plane(1, 0, 0, 0), identity, clipped);  // keep x >= 0
    EXPECT_NEAR(clipped.min.x, 0.0f, 1e-6f);
    EXPECT_EQ(clipped.max.x, 0.5f);
}

TEST(FrustumGeometry, ExtrudedPointsStayInTheSceneBoxAndReachItsSide)
{
    // Sets up the memory labels before the vector below takes its allocator by label.
    InitializeMemoryLabelIDs();
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f corners[8];
    GetFrustumCorners(identity, corners);   // the cube -1..1
    // Narrower than the cube in x and y but longer in z, so the overlap is bounded by the scene
    // box on the sides and by the cube at the ends.
    const AABBMinMax scene(Vector3f(-0.5f, -0.5f, -10), Vector3f(0.5f, 0.5f, 10));
    LabelledVector<Vector3f> points{LabelledAllocator<Vector3f>(kMemTempAlloc)};
    CalculateExtrudedFrustumPoints(corners, Vector3f(0, 0, 1), scene, points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size() % 2, 0u);
    bool sawCorner = false;
    // Points come in pairs: a corner of the clipped shape, then the place where the ray from it
    // leaves the scene box. That is why the size must be even.
    for (size_t i = 0; i < points.size(); i += 2)
    {
        const Vector3f& p = points[i];
        const Vector3f& exit = points[i + 1];
        for (int a = 0; a < 2; ++a)
        {
            EXPECT_GE(p[a], -0.5f - 1e-5f);
            EXPECT_LE(p[a], 0.5f + 1e-5f);
        }
        EXPECT_GE(p.z, -1.0f - 1e-5f);
        EXPECT_LE(p.z, 1.0f + 1e-5f);
        // The ray against the light direction leaves the box at z = -10.
        EXPECT_NEAR(exit.z, -10.0f, 1e-4f);
        EXPECT_NEAR(exit.x, p.x, 1e-5f);
        EXPECT_NEAR(exit.y, p.y, 1e-5f);
        // The point (0.5, 0.5, 1) is a corner of neither box. It arises only where the scene's
        // side edge meets the cube's far face, so finding it shows that the real overlap was
        // built.
        sawCorner |= std::fabs(p.x - 0.5f) < 1e-5f && std::fabs(p.y - 0.5f) < 1e-5f && std::fabs(p.z - 1.0f) < 1e-5f;
    }
    EXPECT_TRUE(sawCorner);

    // A frustum wholly outside the scene box leaves nothing.
    points.clear();
    const AABBMinMax far(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    CalculateExtrudedFrustumPoints(corners, Vector3f(0, 0, 1), far, points);
    EXPECT_TRUE(points.empty());
}

TEST(FrustumGeometry, BoundingSphereOfSlices)
{
    // Far diagonal as diameter holds the near points.
    const Vector3f wide[4] = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {-5, 0, 1}, {5, 0, 1}};
    Vector3f center;
    float radius = 0;
    CalculateBoundingSphere(wide, center, radius);
    ExpectVectorNear(center, Vector3f(0, 0, 1));
    EXPECT_NEAR(radius, 5.0f, 1e-5f);

    // Four points in general position: the sphere through all four.
    const Vector3f general[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
    CalculateBoundingSphere(general, center, radius);
    ExpectVectorNear(center, Vector3f(0, 0, 0));
    EXPECT_NEAR(radius, 1.0f, 1e-5f);

    // A symmetric slice lies in one plane: its circle still bounds all four.
    const Vector3f slice[4] = {{-1, 0, 0}, {1, 0, 0}, {-3, 0, 4}, {3, 0, 4}};
    CalculateBoundingSphere(slice, center, radius);
    for (const Vector3f& p : slice)
        EXPECT_NEAR(Magnitude(p - center), radius, 1e-4f);
}

TEST(BoxTests, StrictAndTouchingIntersection)
{
    const AABB a = Box(0, 0, 0, 1);
    const AABB b = Box(2, 0, 0, 1);
    // The two boxes share only the face at x = 1, which the strict test refuses and the other
    // accepts.
    EXPECT_FALSE(AABB::IntersectsStrict(a, b));
    EXPECT_TRUE(AABB::Intersects(a, b));
    EXPECT_TRUE(AABB::IntersectsStrict(a, Box(1.5f, 0.5f, -0.5f, 1)));
    EXPECT_FALSE(AABB::Intersects(a, Box(2.1f, 0, 0, 1)));

    const AABBMinMax m1(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    const AABBMinMax m2(Vector3f(1, 2, -1), Vector3f(3, 3, 1));
    AABBMinMax overlap;
    EXPECT_TRUE(AABBMinMax::Intersects(m1, m2));
    // The boxes meet only at y = 2, so the overlap has no height and still counts as one.
    ASSERT_TRUE(AABBMinMax::Intersection(m1, m2, overlap));
    EXPECT_EQ(overlap.min, Vector3f(1, 2, 0));
    EXPECT_EQ(overlap.max, Vector3f(2, 2, 1));
    const AABBMinMax m3(Vector3f(2.5f, 0, 0), Vector3f(3, 1, 1));
    EXPECT_FALSE(AABBMinMax::Intersects(m1, m3));
    EXPECT_FALSE(AABBMinMax::Intersection(m1, m3, overlap));
}

TEST(BoxTests, RaySlabs)
{
    const AABB box = Box(0, 0, 0, 1);
    float entry = 0, exit = 0;
    const Vector3f dir(1, 0, 0);
    // The reciprocal of a zero component is given as infinity, so that axis sets no limit as long
    // as the origin lies between its two faces.
    const Vector3f inv(1, INFINITY, INFINITY);
    ASSERT_TRUE(IntersectRayAABB(Vector3f(-5, 0.5f, 0), dir, inv, box, entry, exit));
    EXPECT_FLOAT_EQ(entry, 4.0f);
    EXPECT_FLOAT_EQ(exit, 6.0f);
    // From inside the box the entry is negative, as the near face lies 1 behind the origin. This
    // form does not return the exit.
    EXPECT_TRUE(IntersectRayAABB(Vector3f(0, 0, 0), dir, inv, box, entry));
    EXPECT_FLOAT_EQ(entry, -1.0f);
    EXPECT_FALSE(IntersectRayAABB(Vector3f(5, 0, 0), dir, inv, box, entry, exit));      // behind
    EXPECT_FALSE(IntersectRayAABB(Vector3f(-5, 3, 0), dir, inv, box, entry, exit));     // beside
}

TEST(BoxTests, SphereAgainstBoxesAndTransformedBoxes)
{
    const AABB box = Box(0, 0, 0, 1);
    EXPECT_TRUE(Sphere::IntersectsAABB(Sphere(Vector3f(1.5f, 0, 0), 0.6f), box));
    EXPECT_FALSE(Sphere::IntersectsAABB(Sphere(Vector3f(1.5f, 0, 0), 0.5f), box));   // exactly touching

    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    // The sphere is in world space, so it must meet the moved box. The third argument goes with
    // the matrix in these calls: 0 for no scale, 1 for uniform and 2 for non-uniform scale.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, 0, Sphere(Vector3f(11.5f, 0, 0), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, 0, Sphere(Vector3f(1.5f, 0, 0), 0.6f)));

    // Uniform scale 2: the box reaches x = 12.
    Matrix4x4f scaled = m;
    scaled.Scale(Vector3f(2, 2, 2));
    // The gap from x = 12 to the centre is 0.5, so radius 0.6 reaches the box and 0.4 does not.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, scaled, 1, Sphere(Vector3f(12.5f, 0, 0), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, scaled, 1, Sphere(Vector3f(12.5f, 0, 0), 0.4f)));

    // Non-uniform scale (4, 1, 1): the box reaches x = 14 but y only 1.
    Matrix4x4f stretched = m;
    stretched.Scale(Vector3f(4, 1, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, stretched, 2, Sphere(Vector3f(14.5f, 0, 0), 0.6f)));
    // The gap in y is 0.7, more than the radius. Stretching y by 4 as well would wrongly give a
    // hit.
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, stretched, 2, Sphere(Vector3f(10, 1.7f, 0), 0.6f)));
    // A tiny sphere deep inside touches no face and must still count as a hit.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, stretched, 2, Sphere(Vector3f(10, 0, 0), 0.01f)));

    // A sheared matrix still finds a sphere at the box's centre.
    Matrix4x4f sheared;
    sheared.SetIdentity();
    sheared.Get(0, 1) = 0.5f;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, sheared, 2, Sphere(Vector3f(0.2f, 0.2f, 0), 0.1f)));
    // The shear leaves z alone: the box ends at 1 and the sphere begins at 4.
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, sheared, 2, Sphere(Vector3f(0, 0, 5), 1.0f)));

    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}

TEST(PlaneTests, InsidePlanesMaskedSimdAndDistance)
{
    // The box -1..1 as six inward planes.
    const Plane planes[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1),
                             Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};
    PlaneBlock4 blocks[2];
    // Four planes share a block and the count is rounded up, so 6 becomes 8. The two spare places
    // repeat the last plane, as the next checks show, and so cannot change a result.
    EXPECT_EQ(TransposePlanesForSimd(planes, 6, blocks), 8);
    EXPECT_EQ(blocks[1].x[2], planes[5].normal.x);
    EXPECT_EQ(blocks[1].z[3], planes[5].normal.z);
    EXPECT_EQ(blocks[1].d[3], planes[5].distance);
    EXPECT_EQ(blocks[0].y[2], 1.0f);
    EXPECT_EQ(TransposePlanesForSimd(planes, 0, blocks), 0);

    // Each box is 0.5 in half size. At x = 1.4 it begins at 0.9, inside the limit of 1; at 1.6 it
    // begins at 1.1 and is out. At z = -1.5 it ends exactly at -1, which still counts as inside.
    const struct { AABB box; bool inside; } cases[] = {
        {Box(0, 0, 0, 0.5f), true},
        {Box(1.4f, 0, 0, 0.5f), true},     // partly inside counts
        {Box(1.6f, 0, 0, 0.5f), false},
        {Box(0, 0, -3, 0.5f), false},
        {Box(0, 0, -1.5f, 0.5f), true},   // touching
    };
    // The general, the frustum and the SIMD form must agree on each box, boundary case included.
    for (const auto& c : cases)
    {
        EXPECT_EQ(AABB::IsInsidePlanes(c.box, planes, 6), c.inside);
        EXPECT_EQ(AABB::IsInsideFrustum(c.box, planes), c.inside);
        EXPECT_EQ(AABB::IsInsidePlanesSimd(c.box, blocks, 6), c.inside);
    }
    // Only the masked planes count: the box beyond +x passes without plane 1.
    EXPECT_FALSE(AABB::IsInsideMaskedPlanes(Box(3, 0, 0, 0.5f), planes, 0x3F));
    // 0x3D is 0x3F without bit 1, and plane 1 is the only one this box fails. With mask 0 no plane
    // is tested, so any box passes.
    EXPECT_TRUE(AABB::IsInsideMaskedPlanes(Box(3, 0, 0, 0.5f), planes, 0x3D));
    EXPECT_TRUE(AABB::IsInsideMaskedPlanes(Box(3, 0, 0, 0.5f), planes, 0));

    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(0, 0, 0), planes, 6), 0.0f);
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(Vector3f(3, 0, 0), planes, 6), 2.0f);
    // The point is 2 beyond the x plane and 0.5 beyond the y plane; the smaller of the two
    // distances is returned.
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(Vector3f(3, 1.5f, 0), planes, 6), 0.5f);
}
