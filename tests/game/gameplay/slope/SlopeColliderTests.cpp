// Slope colliders: their world segments while enabled, registration with
// their slope, and breaking a segment with the hole it leaves.
#include "SlopeTestSupport.h"

using namespace slopetest;

namespace
{
// Each test starts with a pool, an effect object and a body. What a break spawned is read back
// from the pool's spawned list.
class SlopeColliderTest : public SlopeTest
{
protected:
    void SetUp() override
    {
        SlopeTest::SetUp();
        AddPool();
        m_Effect = &Track(NewGameObject("Spark"));
        m_Body = Script<MotionBody>(Track(NewGameObject("Body")));
    }
    // A contact with the collider's first segment whose touched point lies
    // `along` from the segment's start (a body of radius 0.5 above it).
    ContactInfo HitAt(SlopeCollider* collider, float along)
    {
        SlopeSegment* segment = ListAt(collider->segments, 0);
        const Vector3 u = Vector3::Normalize(segment->end - segment->start);
        ContactInfo contact = Fresh();
        contact.Normal = V(-u.y, u.x);
        // The point is the body's centre, one radius from the segment along its left normal: 5
        // along a segment from (0, 0) to (10, 0) gives (5, 0.5) with a radius of 0.5.
        contact.Point = segment->start + u * along + contact.Normal * m_Body->radius;
        contact.Distance = 0.0f;
        contact.Collider = collider;
        contact.Segment = segment;
        return contact;
    }
    SlopeCollider* Breakable(std::vector<Vector3> points, bool split, float gap = 1.0f)
    {
        QE::GameObject* effect = Wrap<QE::GameObject>(m_Effect);
        return AddCollider(points, [&](SlopeCollider* c) {
            c->hitEffect = effect;
            c->splitOnBreak = split;
            c->gap = gap;
        });
    }
    // Reads x only, so it suits segments laid along the x axis. The order is that of the segment
    // list, which the tests compare by index.
    static std::vector<std::pair<float, float>> Spans(SlopeCollider* collider)
    {
        std::vector<std::pair<float, float>> spans;
        for (int32_t i = 0; i < ListCount(collider->segments); ++i)
            spans.emplace_back(ListAt(collider->segments, i)->start.x, ListAt(collider->segments, i)->end.x);
        return spans;
    }
    Vector3 LastEffectPosition()
    {
        PrefabPool* pool = ObjectPool::GetPool(Wrap<QE::GameObject>(m_Effect));
        EXPECT_GT(pool->get_SpawnedCount(), 0);
        // The newest spawn is the last entry. Tests that break several colliders in a loop share
        // one pool, so the first entry would belong to an earlier row.
        return ListAt(pool->spawned, pool->get_SpawnedCount() - 1)->get_transform()->get_position();
    }

    Quarn::GameObject* m_Effect = nullptr;
    MotionBody* m_Body = nullptr;
};

TEST_F(SlopeColliderTest, DefaultsAsConstructed)
{
    SlopeCollider* collider = AddCollider({});
    EXPECT_EQ(collider->layerMask.m_Mask, -1);
    EXPECT_EQ(collider->breakSpeed, 1000.0f);
    EXPECT_EQ(collider->gap, 1.0f);
    EXPECT_FALSE(collider->splitOnBreak);
    EXPECT_FALSE(collider->isSurface);
    EXPECT_EQ(stt::Utf8(collider->colliderId), "");
}

TEST_F(SlopeColliderTest, FewerThanTwoPointsRegisterWithNoSegments)
{
    // A segment joins two neighbouring points, so none or one gives an empty list. The list still
    // exists, which tells this state from a disabled collider or one without a slope, where
    // segments is null.
    for (size_t count : {0u, 1u})
    {
        SlopeCollider* collider = AddCollider(std::vector<Vector3>(count, V(1, 1)));
        ASSERT_NE(collider->segments, nullptr) << count;
        EXPECT_EQ(ListCount(collider->segments), 0) << count;
        EXPECT_GE(ListIndexOf(m_Slope->Colliders, collider), 0) << count;
    }
}

TEST_F(SlopeColliderTest, SegmentsAreFixedInWorldSpaceWhileEnabled)
{
    Quarn::GameObject& object = Track(NewGameObject("Ramp"));
    QE::Transform* transform = Wrap<QE::Transform>(object.QueryComponent<Transform>());
    transform->set_position(V(10, 2));
    SlopeCollider* collider = Script<SlopeCollider>(object);
    collider->localPoints = Points({V(0, 0), V(2, 1), V(4, 1)});
    // The points were assigned after the script was added, so it is turned off and on to build the
    // segments from them and the present position: (4, 1) + (10, 2) = (14, 3).
    collider->set_enabled(false);
    collider->set_enabled(true);
    ASSERT_EQ(ListCount(collider->segments), 2);
    ExpectNear(ListAt(collider->segments, 0)->start, V(10, 2));
    ExpectNear(ListAt(collider->segments, 1)->end, V(14, 3));
    transform->set_position(V(0, 0));
    ExpectNear(ListAt(collider->segments, 1)->end, V(14, 3));

    collider->set_enabled(false);
    EXPECT_EQ(collider->segments, nullptr);
    EXPECT_LT(ListIndexOf(m_Slope->Colliders, collider), 0);
}

TEST_F(SlopeColliderTest, WithoutItsSlopeAColliderBuildsNothing)
{
    // No slope woke (a slot no slope fills while another is filled is
    // damage of the collider's file).
    Slope::StaticConstructor();
    SlopeCollider* collider = AddCollider({V(0, 0), V(1, 0)}, [](SlopeCollider* c) { c->slopeIndex = 2; });
    EXPECT_EQ(collider->segments, nullptr);
    // The fixture's slope still exists but is in no slot, so the collider does not reach its list.
    EXPECT_EQ(ListCount(m_Slope->Colliders), 0);
}

TEST_F(SlopeColliderTest, BreakingClampsTheHoleIntoTheSegmentAndKeepsTheRest)
{
    // A segment from x = 0 to 10 with a gap of 1.
    struct Case
    {
        float along;
        bool split;
        float effectX;
        std::vector<std::pair<float, float>> rest;
    };
    // The hole's middle is held between gap and length - gap, here 1 to 9, and the hole reaches
    // one gap to each side. A hit at 0.3 moves to 1: the hole covers 0 to 2, the left piece has no
    // length and is dropped, and 2 to 10 remains. Without the split the whole segment goes.
    const std::vector<Case> cases = {
        {5.0f, false, 5.0f, {}},
        {5.0f, true, 5.0f, {{0.0f, 4.0f}, {6.0f, 10.0f}}},
        {0.3f, true, 1.0f, {{2.0f, 10.0f}}},
        {1.0f, true, 1.0f, {{2.0f, 10.0f}}},
        {9.0f, true, 9.0f, {{0.0f, 8.0f}}},
        {9.8f, true, 9.0f, {{0.0f, 8.0f}}},
    };
    for (const Case& c : cases)
    {
        SlopeCollider* collider = Breakable({V(0, 0), V(10, 0)}, c.split);
        collider->Break(HitAt(collider, c.along), m_Body);
        EXPECT_NEAR(LastEffectPosition().x, c.effectX, 1e-4f) << c.along;
        const auto spans = Spans(collider);
        ASSERT_EQ(spans.size(), c.rest.size()) << c.along;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_NEAR(spans[i].first, c.rest[i].first, 1e-4f) << c.along;
            EXPECT_NEAR(spans[i].second, c.rest[i].second, 1e-4f) << c.along;
        }
    }
}

TEST_F(SlopeColliderTest, ASegmentShorterThanTwoGapsBreaksAtAGapFromAnEnd)
{
    // Length 1.5, gap 1: a hit nearer the start than the gap puts the hole at
    // the gap, any other at length - gap; no piece remains.
    for (auto [along, effectX] : {std::pair{0.2f, 1.0f}, std::pair{1.2f, 0.5f}, std::pair{0.9f, 1.0f}})
    {
        // The bounds cross here, as 1.5 - 1 = 0.5 is less than the gap, and the start's bound
        // wins: 0.9 is past 0.5 yet goes to 1. Holes at 1 and 0.5 cover 0 to 2 and -0.5 to 1.5,
        // the whole segment either way.
        SlopeCollider* collider = Breakable({V(0, 0), V(1.5f, 0)}, true);
        collider->Break(HitAt(collider, along), m_Body);
        EXPECT_NEAR(LastEffectPosition().x, effectX, 1e-4f) << along;
        EXPECT_TRUE(Spans(collider).empty()) << along;
    }
}

TEST_F(SlopeColliderTest, BreakWithoutALiveEffectChangesNothing)
{
    SlopeCollider* collider = AddCollider({V(0, 0), V(10, 0)});
    // This collider was given no hitEffect, and Break then leaves the segment in place rather than
    // removing it without a spark.
    collider->Break(HitAt(collider, 5.0f), m_Body);
    EXPECT_EQ(ListCount(collider->segments), 1);
}

TEST_F(SlopeColliderTest, TheEffectFacesForwardWithTheSegmentsLeftNormalUp)
{
    // For a segment going straight up, u is (0, 1) and the left normal (-1, 0). That differs from
    // the world's up, so the check shows that the effect is turned with the segment.
    SlopeCollider* collider = Breakable({V(0, 0), V(0, 10)}, false);
    collider->Break(HitAt(collider, 5.0f), m_Body);
    PrefabPool* pool = ObjectPool::GetPool(Wrap<QE::GameObject>(m_Effect));
    QE::Transform* spark = ListAt(pool->spawned, 0)->get_transform();
    ExpectNear(spark->get_forward(), V(0, 0, 1));
    ExpectNear(spark->get_up(), V(-1, 0));
}
} // namespace
