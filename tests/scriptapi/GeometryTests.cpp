/*
 * Checks the arithmetic and the edge rules of Rect and Bounds with small numbers that can be
 * worked out by hand. Boxes are given by centre and size, so a size of 2 around the origin reaches
 * from -1 to 1. The first two tests use the types directly; those in BoundsNativeTest run inside
 * the script API fixture.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Bounds.h"
#include "scriptapi/math/Rect.h"
#include <limits>

using namespace QuarnEngine;

// The lower edges belong to the rectangle and the upper ones do not, so a point on a border shared
// by two neighbours is inside just one of them.
TEST(RectTest, ContainsIsHalfOpen)
{
    struct Case
    {
        Rect rect;
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},
        {{0, 0, 10, 10}, {10, 5}, false},
        {{0, 0, 10, 10}, {5, 10}, false},
        {{0, 0, 10, 10}, {9.999f, 9.999f}, true},
        {{0, 0, 10, 10}, {-0.001f, 5}, false},
        {{0, 0, -10, 10}, {-5, 5}, false}, // negative width contains nothing
        {{0, 0, -10, 10}, {0, 5}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(c.rect.Contains(Vector3(c.point.x, c.point.y, 1e9f)), c.inside); // z is ignored
    }
    // Takes edges and not a size: the width is 4 - 1 = 3 and the height 8 - 2 = 6.
    const Rect r = Rect::MinMaxRect(1, 2, 4, 8);
    EXPECT_EQ(r.get_width(), 3.0f);
    EXPECT_EQ(r.get_height(), 6.0f);
    EXPECT_EQ(r.get_xMax(), 4.0f);
    EXPECT_EQ(r.get_yMax(), 8.0f);
}

TEST(BoundsTest, MinMaxEncapsulateExpandAndIntersects)
{
    Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_EQ(b.get_extents().x, 1.0f);
    // Already inside, so the box must stay as it is.
    b.Encapsulate(Vector3(0.5f, -0.5f, 0));
    EXPECT_TRUE(b.get_min() == Vector3(-1, -1, -1) && b.get_max() == Vector3(1, 1, 1));
    // Moves only the upper x edge: -1 to 3 gives centre 1 and size 4.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.get_center().x, 1.0f);
    EXPECT_EQ(b.get_size().x, 4.0f);
    // A box counts with its extents, not just its centre: -5 - 0.5 = -5.5.
    b.Encapsulate(Bounds(Vector3(0, 0, -5), Vector3(1, 1, 1)));
    EXPECT_EQ(b.get_min().z, -5.5f);

    Bounds e(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // The amount is added to the full size, 2 + 2 = 4, so each side moves by half of it.
    e.Expand(2.0f);
    EXPECT_TRUE(e.get_size() == Vector3(4, 4, 4));
    e.Expand(Vector3(2, 0, 0));
    EXPECT_EQ(e.get_size().x, 6.0f);

    Bounds m(Vector3(0, 0, 0), Vector3(2, 2, 2));
    m.set_min(Vector3(0, 0, 0)); // keeps max
    EXPECT_TRUE(m.get_max() == Vector3(1, 1, 1));
    EXPECT_EQ(m.get_center().x, 0.5f);
    // The lower x edge is at 0, so the extent is (-1 - 0) / 2 = -0.5.
    m.set_max(Vector3(-1, 1, 1)); // min above max: negative extents, not corrected
    EXPECT_EQ(m.get_extents().x, -0.5f);

    const Bounds unit(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_TRUE(unit.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2)))); // shared face
    EXPECT_FALSE(unit.Intersects(Bounds(Vector3(2.01f, 0, 0), Vector3(2, 2, 2))));
    // Comparisons with NaN are false, and that must come out as no overlap.
    EXPECT_FALSE(unit.Intersects(Bounds(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0), Vector3(2, 2, 2))));

    // Equality allows a small difference: 9e-6 still counts as equal, 2e-5 does not.
    EXPECT_TRUE(unit == Bounds(Vector3(0, 0, 9e-6f), Vector3(2, 2, 2)));
    EXPECT_TRUE(unit != Bounds(Vector3(0, 0, 2e-5f), Vector3(2, 2, 2)));
}

class BoundsNativeTest : public sat::ScriptApiTest
{
};

TEST_F(BoundsNativeTest, ContainmentDistanceAndClosestPoint)
{
    const Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // A corner is inside: unlike Rect, the upper sides belong to the box.
    EXPECT_TRUE(b.Contains(Vector3(1, 1, 1)));
    EXPECT_TRUE(b.Contains(Vector3(0, 0, 0)));
    EXPECT_FALSE(b.Contains(Vector3(1.0001f, 0, 0)));
    EXPECT_FALSE(b.Contains(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    EXPECT_EQ(b.SqrDistance(Vector3(3, 0, 0)), 4.0f);
    EXPECT_EQ(b.SqrDistance(Vector3(0.5f, 0, 0)), 0.0f);
    // Outside on two axes, so the squares add up: (2 - 1)² + (3 - 1)² = 5.
    EXPECT_EQ(b.SqrDistance(Vector3(2, 3, 0)), 5.0f);
    const Vector3 closest = b.ClosestPoint(Vector3(3, 0, 0));
    EXPECT_TRUE(closest.x == 1.0f && closest.y == 0.0f && closest.z == 0.0f);
    const Vector3 inside = b.ClosestPoint(Vector3(0.25f, -0.5f, 0.75f));
    EXPECT_TRUE(inside.x == 0.25f && inside.y == -0.5f && inside.z == 0.75f);
}

TEST_F(BoundsNativeTest, IntersectRayByTheSlabMethod)
{
    struct Case
    {
        Vector3 origin, direction;
        bool hit;
        float distance;
    };
    // The distance is the entry point in multiples of the direction. From z -5 to the face at -1
    // is 4, or 2 steps of length 2.
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true, 4.0f},
        {{0, 0, -5}, {0, 0, 2}, true, 2.0f},   // in units of the direction's length
        {{0, 0, 0}, {0, 0, 1}, true, -1.0f},   // from inside: negative entry
        {{0, 0, -5}, {0, 0, -1}, false, 0.0f}, // pointing away
        {{0, 3, -5}, {0, 0, 1}, false, 0.0f},  // passes above
        {{-5, -5, -5}, {1, 1, 1}, true, 4.0f},
    };
    const Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    for (const Case& c : cases)
    {
        Ray ray{c.origin, c.direction};
        // A start value that no case expects, so a hit that leaves it unset fails.
        float distance = 123.0f;
        EXPECT_EQ(b.IntersectRay(ray, distance), c.hit);
        EXPECT_EQ(b.IntersectRay(ray), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(distance, c.distance);
        }
    }
}
