/*
 * Checks bounding-box distance, containment, transform and segment routines against small
 * hand-worked boxes, mostly with exact equality. The transform test runs one box through three
 * routines and expects them to agree, then feeds the third result to the inverse. The box made of
 * a centre and half-sizes is the usual input, while corner and segment tests use the min/max form.
 */
#include "MathTestHelpers.h"
#include "core/math/AABB.h"
#include "core/math/Rotation.h"
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
// The second argument is a half-size, so the box spans -1 to 1 on each axis.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
} // namespace

TEST(AABB, DistanceAndContainment)
{
    struct Case { Vector3f point; float sqrDistance; bool contained; Vector3f closest; };
    // Distances are squared and add up per axis: (-3, 2, 0.5) lies 2 past the box on x and 1 past
    // on y, giving 4 + 1 = 5.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, true, {0, 0, 0}},
        {{0.5f, -0.25f, 1}, 0.0f, true, {0.5f, -0.25f, 1}},  // on a face
        {{1, 1, 1}, 0.0f, true, {1, 1, 1}},                  // on a corner
        {{3, 0, 0}, 4.0f, false, {1, 0, 0}},
        {{-3, 2, 0.5f}, 5.0f, false, {-1, 1, 0.5f}},
        {{2, -2, 3}, 6.0f, false, {1, -1, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CalculateSqrDistancePointAABB(c.point, kUnitBox), c.sqrDistance);
        EXPECT_EQ(kUnitBox.ContainsPoint(c.point), c.contained);
        Vector3f closest;
        // No squared distance is -1, so a call that leaves this output unwritten fails the check
        // below.
        float distance = -1;
        ClosestPointOnAABB(c.point, kUnitBox, closest, distance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(distance, c.sqrDistance);
    }
    // A box with a negative extent contains nothing.
    EXPECT_FALSE(AABB(Vector3f(0, 0, 0), Vector3f(-1, 1, 1)).ContainsPoint(Vector3f(0, 0, 0)));
}

TEST(AABB, Inside)
{
    EXPECT_TRUE(IsAABBInside(kUnitBox, kUnitBox));
    // Spans 0 to 1 on x, so a shared face still counts as inside; the next box reaches 0.6 + 0.5 =
    // 1.1 and does not.
    EXPECT_TRUE(IsAABBInside(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsAABBInside(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsAABBInside(kUnitBox, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0.5f))));
}

TEST(AABB, TransformMethodsAgreeForRotation)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 1, 0));
    const float angle = 0.25f * 3.14159265f;
    const Quaternionf q(0, 0, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
    Matrix4x4f m;
    m.SetTR(Vector3f(0, 0, 5), q);

    AABB fast;
    TransformAABB(box, m, fast);
    // At 45 degrees each of x and y receives cos + sin = sqrt(2) from the two half-sizes of 1. The
    // translation moves only the centre.
    ExpectVectorNear(fast.m_Extent, Vector3f(std::sqrt(2.0f), std::sqrt(2.0f), 0), 1e-6f);
    ExpectVectorNear(fast.m_Center, Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 5), 1e-6f);

    AABBMinMax slow;
    TransformAABBSlow(AABBMinMax(box), m, slow);
    const AABB slowBox = slow.ToAABB();
    ExpectVectorNear(slowBox.m_Extent, fast.m_Extent, 1e-6f);
    ExpectVectorNear(slowBox.m_Center, fast.m_Center, 1e-6f);

    AABB rotated;
    RotateAndTranslateAABB(box, Vector3f(0, 0, 5), q, rotated);
    ExpectVectorNear(rotated.m_Center, fast.m_Center, 1e-6f);
    ExpectVectorNear(rotated.m_Extent, fast.m_Extent, 1e-6f);

    // The inverse brings the centre back into local space.
    AABB back;
    InverseRotateAndTranslateAABB(rotated, Vector3f(0, 0, 5), q, back);
    // The extent is not compared, because the rotated box has already grown from 1 to sqrt(2) on x
    // and y.
    ExpectVectorNear(back.m_Center, box.m_Center, 1e-6f);

    // Negative extents come out non-negative.
    AABB negative;
    TransformAABB(AABB(Vector3f(0, 0, 0), Vector3f(-1, 2, -3)), Matrix4x4f().SetIdentity(), negative);
    EXPECT_EQ(negative.m_Extent, Vector3f(1, 2, 3));
}

TEST(AABB, CornersOrder)
{
    const AABBMinMax box(Vector3f(-1, -2, -3), Vector3f(1, 2, 3));
    Vector3f c[8];
    box.GetCorners(c);
    // Corner i + 4 is corner i at the larger z.
    const Vector3f expected[8] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                  {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(AABB, SegmentBounds)
{
    const AABBMinMax empty = BoundsOfSegments(nullptr, 0);
    // The inverted infinite bounds let the first point added replace both min and max.
    EXPECT_EQ(empty.min, Vector3f(kInf, kInf, kInf));
    EXPECT_EQ(empty.max, Vector3f(-kInf, -kInf, -kInf));

    // The end is below the start on y, so min and max must be picked per axis.
    const RaycastSegment one = {7, Vector3f(0, 0, 0), Vector3f(1, -2, 3)};
    const AABBMinMax bounds = BoundsOfSegments(&one, 1);
    EXPECT_EQ(bounds.min, Vector3f(0, -2, 0));
    EXPECT_EQ(bounds.max, Vector3f(1, 0, 3));
}

TEST(AABB, SegmentOverlap)
{
    // The far box comes first, so a hit on the unit box needs the search to continue past a miss.
    const AABB boxes[2] = {AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)), kUnitBox};
    struct Case { Vector3f start, end; size_t count; bool expected; };
    const Case cases[] = {
        {{-1, 1, 0}, {1, 1, 0}, 2, true},    // lies along a face of the second box
        {{2, 2, 2}, {3, 3, 3}, 2, false},
        {{9, 0, 0}, {9.5f, 0, 0}, 1, true},  // first box
        {{0, 0, 0}, {0, 0, 0}, 0, false},    // no boxes
        {{0, 0, 0}, {0, 0, 0}, 1, false},    // only the far box is tested
    };
    for (const Case& c : cases)
    {
        const RaycastSegment s = {0, c.start, c.end};
        EXPECT_EQ(SegmentBoxIntersectsAny(s, boxes, c.count), c.expected);
    }
    EXPECT_EQ(ZeroAABB.m_Extent, Vector3f(0, 0, 0));
}
