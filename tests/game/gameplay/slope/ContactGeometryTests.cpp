// The swept-circle geometry against one segment or point, the segment-line
// test, and the slope's contact query over colliders, sections and terrain
// with its ground fallback.
#include "SlopeTestSupport.h"
#include "core/log/LogOutput.h"
#include <cmath>

using namespace slopetest;

namespace
{
using ContactGeometryTest = SlopeTest;

const Vector3 kDown = V(0, -1);

TEST_F(ContactGeometryTest, FallingCircleOntoAFloorSegment)
{
    struct Case
    {
        Vector3 start;
        float s;
        bool hit;
        float distance;
    };
    for (const Case& c : {Case{V(5, 2), 3.0f, true, 1.5f}, Case{V(5, 2), 1.0f, false, 0.0f}, Case{V(5, 0.2f), 1.0f, true, -0.3f},
                          Case{V(5, -0.6f), 1.0f, false, 0.0f}})
    {
        ContactInfo info = Fresh();
        const bool hit = GeometryUtils::ComputeContact(false, info, c.start, kDown, c.s, 0.5f, V(0, 0), V(10, 0));
        ASSERT_EQ(hit, c.hit) << c.start.y << " s " << c.s;
        if (!hit)
        {
            EXPECT_FALSE(info.get_HasContact());
            continue;
        }
        EXPECT_NEAR(info.Distance, c.distance, 1e-5f);
        ExpectNear(info.Point, V(5, c.start.y - c.distance));
        ExpectNear(info.Normal, V(0, 1));
        EXPECT_FALSE(info.AtVertex);
    }
    // The face is the left side of a to b: from below, a floor is not met.
    ContactInfo info = Fresh();
    EXPECT_FALSE(GeometryUtils::ComputeContact(true, info, V(5, -2), V(0, 1), 3.0f, 0.5f, V(0, 0), V(10, 0)));
    EXPECT_TRUE(GeometryUtils::ComputeContact(true, info, V(5, -2), V(0, 1), 3.0f, 0.5f, V(10, 0), V(0, 0)));
    ExpectNear(info.Normal, V(0, -1));
}

TEST_F(ContactGeometryTest, MovingAlongTheSegmentMeetsItsStartOnlyWhenEndsAreTested)
{
    ContactInfo info = Fresh();
    EXPECT_FALSE(GeometryUtils::ComputeContact(false, info, V(-3, 0), V(1, 0), 5.0f, 0.5f, V(0, 0), V(10, 0)));
    ASSERT_TRUE(GeometryUtils::ComputeContact(true, info, V(-3, 0), V(1, 0), 5.0f, 0.5f, V(0, 0), V(10, 0)));
    EXPECT_TRUE(info.AtVertex);
    EXPECT_NEAR(info.Distance, 2.5f, 1e-5f);
    ExpectNear(info.Point, V(-0.5f, 0));
    ExpectNear(info.Normal, V(-1, 0));
    // Grazing past the end's side beyond the radius: no contact.
    info = Fresh();
    EXPECT_FALSE(GeometryUtils::ComputeContact(true, info, V(-3, 0.6f), V(1, 0), 5.0f, 0.5f, V(0, 0), V(10, 0)));
}

TEST_F(ContactGeometryTest, ABodyMovingStraightAtAPointAlwaysMeetsIt)
{
    // For some of these directions the rounded cosine between the path and
    // the point comes out just above 1.
    for (int i = 1; i < 40; ++i)
    {
        const float angle = float(i) * 0.0311f;
        const Vector3 dir = Vector3::Normalize(V(std::cos(angle), std::sin(angle)));
        for (float length = 1.5f; length < 9.0f; length += 0.77f)
        {
            ContactInfo info = Fresh();
            ASSERT_TRUE(GeometryUtils::SolveSegmentContact(info, V(0, 0), dir, length, 0.5f, dir * length))
                << "angle " << angle << " length " << length;
            EXPECT_NEAR(info.Distance, length - 0.5f, 1e-4f);
            EXPECT_TRUE(info.AtVertex);
        }
    }
}

TEST_F(ContactGeometryTest, ABodyCentredOnAnEndIsReportedOnceAndTouchesNothing)
{
    ClearLogOutputOnceSet();
    for (int step = 0; step < 5; ++step)
    {
        ContactInfo info = Fresh();
        EXPECT_FALSE(GeometryUtils::SolveSegmentContact(info, V(2, 3), kDown, 1.0f, 0.5f, V(2, 3)));
        EXPECT_FALSE(info.get_HasContact());
    }
    EXPECT_EQ(scenetest::CountLog(GameLiterals::kContactBodyOnPoint), 1);
    ClearLogOutputOnceSet();
}

TEST_F(ContactGeometryTest, SegmentAgainstALine)
{
    Vector3 point = V(9, 9);
    EXPECT_FALSE(GeometryUtils::Overlaps(V(0, 0), V(10, 0), V(0, 1), V(10, 1), point));
    ExpectNear(point, V(9, 9));
    // The line through C and D is unbounded: crossing beyond D still hits.
    ASSERT_TRUE(GeometryUtils::Overlaps(V(0, 0), V(10, 0), V(4, 5), V(4, 3), point));
    ExpectNear(point, V(4, 0));
    // The segment A-B is bounded.
    EXPECT_FALSE(GeometryUtils::Overlaps(V(0, 0), V(10, 0), V(12, 5), V(12, -5), point));
}

TEST_F(ContactGeometryTest, SegmentNormalPointsUpForASegmentRunningForward)
{
    ExpectNear(GeometryUtils::SegmentNormal(V(0, 0), V(2, 0)), V(0, 1));
    ExpectNear(GeometryUtils::SegmentNormal(V(0, 0), V(1, 1)), V(-0.70710677f, 0.70710677f));
}

TEST_F(ContactGeometryTest, SlopeContactAgainstTerrainAcrossChunks)
{
    AddMainCamera();
    ContactInfo out = Fresh();
    EXPECT_FALSE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, -10), 1.0f)) << "no chunks";
    AddFlatChunk(0, 0.0f);
    AddFlatChunk(20, -2.0f);
    out = Fresh();
    EXPECT_FALSE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, 0), 1.0f)) << "at rest";
    EXPECT_FALSE(out.get_HasContact());

    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 2.5f, 1e-5f);
    EXPECT_EQ(out.Collider, nullptr);
    EXPECT_FALSE(out.IsGroundFallback);
    // The sweep reaches into the next chunk.
    out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(25, 3), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 4.5f, 1e-5f);
    // The caller's record limits the distance it accepts.
    out = Fresh();
    out.Distance = 1.0f;
    EXPECT_FALSE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, -10), 1.0f))
        << "nothing nearer was retained, and the body is above the ground";
    EXPECT_EQ(out.Distance, 1.0f);
}

TEST_F(ContactGeometryTest, AFaceContactDisplacesANearerVertexContactBeforeIt)
{
    AddMainCamera();
    AddFlatChunk(0, 0.5f);
    // The fence's upper end is met at 1.0; the terrain face at 2.0.
    SlopeCollider* fence = AddCollider({V(5.3f, -5), V(5.3f, 1.6f)}, [](SlopeCollider* c) { c->cornerContacts = true; });
    ContactInfo out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 2.0f, 1e-4f);
    EXPECT_FALSE(out.AtVertex);
    EXPECT_EQ(out.Collider, nullptr);

    // Alone, the vertex contact governs and names its collider and segment.
    ListClear(m_Slope->Chunks);
    AddChunk(100, {0.0f, 0.0f});
    out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, 3), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 1.0f, 1e-4f);
    EXPECT_TRUE(out.AtVertex);
    EXPECT_EQ(out.Collider, fence);
    EXPECT_EQ(out.Segment, ListAt(fence->segments, 0));
}

TEST_F(ContactGeometryTest, AFaceContactAfterAVertexHitBeyondTheLimitIsAFaceContact)
{
    AddMainCamera();
    AddFlatChunk(0, 1.0f);
    // The fence's end is met at 2.5, beyond the caller's limit of 2; the
    // terrain face at 1.5 is what the query answers.
    // Only one terrain segment lies under the sweep, so the face hit lands in
    // the same scratch record as the vertex hit.
    AddCollider({V(5.8f, -5), V(5.8f, 0.1f)}, [](SlopeCollider* c) { c->cornerContacts = true; });
    ContactInfo out = Fresh();
    out.Distance = 2.0f;
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5.5f, 3), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 1.5f, 1e-4f);
    EXPECT_FALSE(out.AtVertex);
    EXPECT_EQ(out.Collider, nullptr);
}

TEST_F(ContactGeometryTest, CollidersAreSkippedBelowTheirSpeedAndOutsideTheirLayers)
{
    AddMainCamera();
    AddChunk(100, {0.0f, 0.0f}); // terrain far from the body
    SlopeCollider* floor = AddCollider({V(0, 0), V(10, 0)});
    struct Case
    {
        float minSpeed;
        int32_t mask;
        int32_t layer;
        bool hit;
    };
    for (const Case& c : {Case{0.0f, -1, 0, true}, Case{9.99f, -1, 0, true}, Case{10.0f, -1, 0, false}, Case{0.0f, 1 << 8, 8, true},
                          Case{0.0f, 1 << 8, 9, false}, Case{0.0f, 1 << 8, 40, true}})
    {
        floor->minSpeed = c.minSpeed;
        floor->layerMask.m_Mask = c.mask;
        ContactInfo out = Fresh();
        const bool hit = m_Slope->ComputeContact(c.layer, out, V(5, 2), 0.5f, V(0, -10), 1.0f);
        EXPECT_EQ(hit && out.Collider == floor, c.hit) << c.minSpeed << " mask " << c.mask << " layer " << c.layer;
    }
}

TEST_F(ContactGeometryTest, SectionTopsAndUndersidesAreFacesOfTheSlope)
{
    AddMainCamera();
    AddChunk(100, {0.0f, 0.0f});
    AddSection(0.0f, 11, 4.0f, 2.0f);
    ContactInfo out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, 8), 0.5f, V(0, -10), 1.0f));
    EXPECT_NEAR(out.Distance, 3.5f, 1e-5f);
    ExpectNear(out.Normal, V(0, 1));
    // From below, the underside's face looks down.
    out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, -3), 0.5f, V(0, 10), 1.0f));
    EXPECT_NEAR(out.Distance, 4.5f, 1e-5f);
    ExpectNear(out.Normal, V(0, -1));
}

TEST_F(ContactGeometryTest, OffViewBodiesGetTheGroundFallback)
{
    AddMainCamera();
    AddFlatChunk(100, 0.0f);
    // x = 105 lies beyond the extended view.
    ContactInfo out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(105, 0.3f), 0.5f, V(0, -10), 0.02f));
    EXPECT_TRUE(out.IsGroundFallback);
    EXPECT_NEAR(out.Distance, 0.2f, 1e-5f);
    ExpectNear(out.Point, V(105, 0.5f));
    ExpectNear(out.Normal, V(0, 1));
    // Moving out of the ground, or resting on it, is no contact.
    out = Fresh();
    EXPECT_FALSE(m_Slope->ComputeContact(0, out, V(105, 0.3f), 0.5f, V(0, 10), 0.02f));
    EXPECT_FALSE(m_Slope->ComputeContact(0, out, V(105, 0.5f), 0.5f, V(0, -10), 0.02f));
    // In view, a body already inside the ground beyond one radius finds no
    // face and falls back to the ground test without the flag.
    ListClear(m_Slope->Chunks);
    AddFlatChunk(0, 0.0f);
    out = Fresh();
    ASSERT_TRUE(m_Slope->ComputeContact(0, out, V(5, -0.7f), 0.5f, V(0, -10), 0.02f));
    EXPECT_FALSE(out.IsGroundFallback);
    EXPECT_NEAR(out.Distance, 1.2f, 1e-5f);
}

TEST_F(ContactGeometryTest, ExtendedViewIsTheViewWidenedByAScreenEachWay)
{
    QE::Camera* camera = AddMainCamera(0.0f, 0.0f);
    EXPECT_NEAR(camera->WorldToViewportPoint(V(0, 0)).x, 0.5f, 1e-4f);
    // The view spans viewport 0 .. 1; [-1, 1] adds one screen before it and
    // none after it.
    for (auto [point, inside] : {std::pair{V(0, 0), true}, std::pair{V(-59.9f, 0), true}, std::pair{V(-60.1f, 0), false},
                                 std::pair{V(20.1f, 0), false}, std::pair{V(0, -59.9f), true}, std::pair{V(0, 20.1f), false},
                                 std::pair{V(100, 0), false}})
        EXPECT_EQ(IsInExtendedView(point), inside) << point.x << "," << point.y;
}
} // namespace
