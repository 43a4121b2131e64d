// Ray, all-hits and segment queries of the physics raycast interface against
// the test colliders.
#include "tests/physics/SimulationSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/PhysXRaycast.h"
#include <cmath>
#include <limits>

using namespace physicstest;

namespace
{
// Fires rays and segments at boxes in a physics scene and checks which collider, point and owner
// come back. Box places a collider without a body, Queries fetches the raycast interface, and
// kForward starts at the origin along +z, so a hit distance equals the z of the hit point. Single
// rays, all-hits rays and segment batches share the layer mask but report differently: rays return
// collider pointers, segments return instance IDs in a caller's array. The trigger setting lives
// on the manager and affects the rays that come after the change.
class SceneQueryTest : public PhysicsSceneTest
{
protected:
    IRaycast& Queries()
    {
        IRaycast* raycast = GetIRaycast();
        EXPECT_NE(raycast, nullptr);
        return *raycast;
    }
    TestCollider* Box(const std::string& name, const Vector3f& position, const Vector3f& halfExtents = Vector3f(0.5f, 0.5f, 0.5f),
                      bool trigger = false)
    {
        return AddCollider(MakeObject(name, position), kBoxColliderClass, halfExtents, trigger);
    }
    const float kInfinity = std::numeric_limits<float>::infinity();
    const Ray kForward = Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
};

TEST_F(SceneQueryTest, RaycastHitsTheNearestBlockerAndSkipsTheBoxItStartsIn)
{
    TestCollider* inside = Box("inside", Vector3f(0, 0, 0));
    TestCollider* wall = Box("wall", Vector3f(0, 0, 5));
    Box("behind", Vector3f(0, 0, 9));

    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast(kForward, kInfinity, 0xFFFFFFFF, hit));
    EXPECT_EQ(hit.collider, wall);
    // The wall is centred at 5 with a half extent of 0.5, so its front face is at 4.5. The box
    // around the origin would be nearer, but the ray starts inside it.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // A box has no triangles to number, hence -1.
    EXPECT_EQ(hit.faceIndex, -1);
    EXPECT_EQ(Queries().GetHitOwner(hit), wall->GetGameObjectPtr());
    (void)inside;

    // Too short to reach the wall, and a mask of 0.
    EXPECT_FALSE(Queries().Raycast(kForward, 4.0f, 0xFFFFFFFF, hit));
    EXPECT_FALSE(Queries().Raycast(kForward, kInfinity, 0, hit));
    dynamic_array<RaycastHit> all(kMemTempAlloc);
    Queries().RaycastAll(kForward, kInfinity, 0, all);
    EXPECT_TRUE(all.empty());
}

TEST_F(SceneQueryTest, TriggersAndLayersFilterTheRay)
{
    TestCollider* trigger = Box("trigger", Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f), true);
    TestCollider* wall = Box("wall", Vector3f(0, 0, 6));
    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast(kForward, kInfinity, 0xFFFFFFFF, hit));
    // The trigger's face at 2.5 lies in front of the wall's at 5.5, so the nearest hit shows
    // whether triggers count.
    EXPECT_EQ(hit.collider, trigger) << "triggers are hit while the setting is on";

    m_Manager->SetRaycastsHitTriggers(false);
    ASSERT_TRUE(Queries().Raycast(kForward, kInfinity, 0xFFFFFFFF, hit));
    EXPECT_EQ(hit.collider, wall);

    // The wall moves to layer 4: a mask without bit 4 passes it.
    wall->GetGameObject().SetLayer(4);
    // Triggers are still switched off here. With them on, the trigger box in front, which was not
    // moved to layer 4, would answer this ray.
    EXPECT_FALSE(Queries().Raycast(kForward, kInfinity, ~(1u << 4), hit));
    ASSERT_TRUE(Queries().Raycast(kForward, kInfinity, 1u << 4, hit));
    EXPECT_EQ(hit.collider, wall);
}

TEST_F(SceneQueryTest, RaycastAllReturnsEveryBoxAcrossSeveralBatches)
{
    // Centres at z = 2, 4, up to 400, with a gap of 1 between boxes; the first face is at 1.5, so
    // the ray starts outside all of them.
    for (int i = 0; i < 200; ++i)
        Box("box" + std::to_string(i), Vector3f(0, 0, 2.0f + 2.0f * float(i)));
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    Queries().RaycastAll(kForward, kInfinity, 0xFFFFFFFF, hits);
    ASSERT_EQ(hits.size(), 200u);
    // The order of the hits is not relied on. Marking each box catches one reported twice, which
    // the count alone would miss if another were lost.
    std::vector<bool> seen(200, false);
    for (const RaycastHit& hit : hits)
    {
        ASSERT_NE(hit.collider, nullptr);
        // Inverts the placement: z = 8 gives (8 - 2) / 2 = 3. Rounding absorbs small float errors
        // in the position.
        const int index = int(std::lround((hit.collider->GetGameObject().GetTransformPtr()->GetPosition().z - 2.0f) / 2.0f));
        ASSERT_TRUE(index >= 0 && index < 200);
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
    }
    // A second query starts from an empty result.
    Queries().RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 3.0f, 0xFFFFFFFF, hits);
    // A length of 3 reaches the first face at 1.5 but not the second at 3.5.
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(SceneQueryTest, TheOwnerIsTheAttachedBodysGameObject)
{
    Quarn::GameObject* parent = MakeObject("body", Vector3f(0, 0, 5));
    Rigidbody* body = AddBody(parent);
    body->SetUseGravity(false);
    Quarn::GameObject* child = MakeObject("part", Vector3f(0, 0, 5), parent);
    TestCollider* part = AddCollider(child, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
    // The collider sits on the child but attaches to the parent's body; the owner checks below
    // rest on this.
    ASSERT_EQ(part->GetAttachedRigidbody(), body);
    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast(kForward, kInfinity, 0xFFFFFFFF, hit));
    EXPECT_EQ(hit.collider, part);
    EXPECT_EQ(Queries().GetHitOwner(hit), parent);
    // A default hit has no collider and yields no owner.
    EXPECT_EQ(Queries().GetHitOwner(RaycastHit()), nullptr);

    RaycastSegment segment;
    segment.start = Vector3f(0, 0, 0);
    segment.end = Vector3f(0, 0, 10);
    RaycastSegmentHit out;
    ASSERT_EQ(Queries().IntersectSegments(&segment, 1, &out, 0xFFFFFFFF, false), 1);
    EXPECT_EQ(out.colliderInstanceID, part->GetInstanceID());
    // Segments name the body itself as owner, by instance ID, where GetHitOwner returns the body's
    // game object.
    EXPECT_EQ(out.ownerInstanceID, body->GetInstanceID());
    EXPECT_EQ(Queries().IntersectSegments(&segment, 1, &out, 0xFFFFFFFF, true), 0) << "static only leaves the body out";
}

TEST_F(SceneQueryTest, SegmentsKeepTheNearestSolidHitAndSkipEmptyOrZeroLengthOnes)
{
    Box("near", Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f));
    Box("far", Vector3f(0, 0, 6), Vector3f(0.5f, 0.5f, 0.5f));
    TestCollider* trigger = Box("trigger", Vector3f(5, 0, 2), Vector3f(0.5f, 0.5f, 0.5f), true);
    TestCollider* behind = Box("behind", Vector3f(5, 0, 6), Vector3f(0.5f, 0.5f, 0.5f));

    RaycastSegment segments[4];
    segments[0].start = Vector3f(0, 0, 0); // through near and far
    segments[0].end = Vector3f(0, 0, 10);
    segments[1].start = Vector3f(0, 0, 3); // zero length inside near
    segments[1].end = Vector3f(0, 0, 3);
    segments[2].start = Vector3f(5, 0, 0); // through the trigger to behind
    segments[2].end = Vector3f(5, 0, 10);
    segments[3].start = Vector3f(-5, 0, 0); // misses everything
    segments[3].end = Vector3f(-5, 0, 10);
    RaycastSegmentHit hits[4];
    // The result counts the hits, which are packed at the front of the array: the second entry
    // belongs to segment 2. A caller has to map back through segmentIndex and not by position.
    ASSERT_EQ(Queries().IntersectSegments(segments, 4, hits, 0xFFFFFFFF, false), 2);
    EXPECT_EQ(hits[0].segmentIndex, 0);
    EXPECT_NEAR(hits[0].point.z, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hits[1].segmentIndex, 2);
    EXPECT_EQ(hits[1].colliderInstanceID, behind->GetInstanceID());
    // Without a body, the collider is its own owner.
    EXPECT_EQ(hits[1].ownerInstanceID, behind->GetInstanceID());
    // The trigger's face at 1.5 is nearer than the one behind at 5.5, yet it is passed over
    // although this test never switches triggers off.
    EXPECT_NE(hits[1].colliderInstanceID, trigger->GetInstanceID());

    // A mask of 0 and a count of 0 both give no hits.
    EXPECT_EQ(Queries().IntersectSegments(segments, 4, hits, 0, false), 0);
    EXPECT_EQ(Queries().IntersectSegments(segments, 0, hits, 0xFFFFFFFF, false), 0);
}

TEST_F(SceneQueryTest, SegmentsTestAtMost256ShapesOfTheOverlap)
{
    // 300 small boxes along the segment: the overlap keeps 256 of them, so
    // at most that many segments can hit.
    std::vector<RaycastSegment> segments(300);
    for (int i = 0; i < 300; ++i)
    {
        // Boxes one apart and half a unit wide leave gaps, so segment i can meet just box i. The
        // hit count therefore equals the number of shapes the overlap kept.
        Box("b" + std::to_string(i), Vector3f(float(i), 0, 5), Vector3f(0.25f, 0.25f, 0.25f));
        segments[i].start = Vector3f(float(i), 0, 0);
        segments[i].end = Vector3f(float(i), 0, 10);
    }
    // One slot for each segment, the most the query could fill, since a segment reports its
    // nearest hit alone.
    std::vector<RaycastSegmentHit> hits(300);
    EXPECT_EQ(Queries().IntersectSegments(segments.data(), 300, hits.data(), 0xFFFFFFFF, false), 256);
}
} // namespace
