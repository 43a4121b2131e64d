// The slope's surface, section and marker queries over chunks, sections and
// ground colliders laid directly on it.
#include "SlopeTestSupport.h"
#include <climits>

using namespace slopetest;

namespace
{
using SlopeQueryTest = SlopeTest;

TEST_F(SlopeQueryTest, RegistryHasFourSlotsAndRaisesOutsideThem)
{
    // An empty slot inside the range is a valid question and gives null; the error is kept for
    // slots outside 0 .. 3.
    EXPECT_EQ(Slope::GetSlope(3), nullptr);
    for (int32_t slot : {-1, 4})
    {
        bool raised = false;
        try
        {
            Slope::GetSlope(slot);
        }
        catch (const mrt::ManagedException& e)
        {
            // Matched by class name, so a different managed exception leaves the flag false and
            // fails the check below.
            raised = std::string(e.Get()->klass->name) == "IndexOutOfRangeException";
        }
        EXPECT_TRUE(raised) << slot;
    }
}

TEST_F(SlopeQueryTest, NothingRegisteredFindsNothingAndZeroesTheOutputs)
{
    // The outputs start at values no query should leave behind, so the zeroes below show that they
    // were written even though nothing was found.
    Vector3 point = V(7, 7, 7), normal = V(7, 7, 7);
    EXPECT_FALSE(m_Slope->FindSurface(3.0f, true, point, normal));
    ExpectNear(point, V(0, 0));
    ExpectNear(normal, V(0, 0));
    float height = 9.0f;
    EXPECT_FALSE(m_Slope->TryGetSurfaceHeight(3.0f, height));
    EXPECT_EQ(height, 0.0f);
    // Filled again because FindSurface has already zeroed it, which would hide a query that leaves
    // it alone.
    normal = V(7, 7, 7);
    EXPECT_FALSE(m_Slope->TryGetSurfaceHeightBelow(3.0f, 1.0f, height, normal));
    ExpectNear(normal, V(0, 0));
    EXPECT_FALSE(m_Slope->IsPastFirstChunk(3.0f));
    // INT_MAX stands for no chunk, so a caller must test for it before using the result as an
    // index.
    EXPECT_EQ(m_Slope->FindChunkIndex(0), INT_MAX);
    EXPECT_EQ(m_Slope->GetLocationAt(3.0f), nullptr);
    EXPECT_EQ(stt::Utf8(m_Slope->GetTemplateIdAt(3.0f)), "");
}

TEST_F(SlopeQueryTest, SectionCoversFromItsStartUpToButNotIncludingItsEnd)
{
    AddFlatChunk(0, 0.0f);
    // Five points one unit apart, with the top at 3 and the underside at 2.
    AddSection(4.0f, 5, 3.0f, 2.0f); // x 4 .. 8
    struct Case
    {
        float x;
        float height;
        bool inSection;
    };
    // The range is half open: x = 4 already answers from the section, while x = 8, its last point,
    // falls through to the ground at 0.
    for (const Case& c : {Case{4.0f, 3.0f, true}, Case{6.5f, 3.0f, true}, Case{8.0f, 0.0f, false}, Case{3.99f, 0.0f, false}})
    {
        float height = -1.0f;
        EXPECT_TRUE(m_Slope->TryGetSurfaceHeight(c.x, height)) << c.x;
        EXPECT_FLOAT_EQ(height, c.height) << c.x;
        // The cast drops the fraction, so 6.5 asks about sample 6 and 3.99 about sample 3.
        EXPECT_EQ(m_Slope->IsInSection(int32_t(c.x)), c.inSection) << c.x;
    }
    EXPECT_TRUE(m_Slope->IsInSection(4));
    EXPECT_FALSE(m_Slope->IsInSection(8));
}

TEST_F(SlopeQueryTest, OnAndUnderASectionAreDecidedByTheFirstCoveringSection)
{
    AddSection(0.0f, 5, 3.0f, 1.0f);
    struct Case
    {
        float x, y;
        bool on, under;
    };
    // The top is at 3 and the underside at 1. A body at or above the top is on, one at the
    // underside is under, and one halfway at 2 is neither. At x = 4 the section has ended, so even
    // a body high above is not on it.
    for (const Case& c : {Case{2.0f, 3.0f, true, false}, Case{2.0f, 5.0f, true, false}, Case{2.0f, 1.0f, false, true},
                          Case{2.0f, 2.0f, false, false}, Case{4.0f, 9.0f, false, false}})
    {
        EXPECT_EQ(m_Slope->IsOnSection(c.x, c.y), c.on) << c.x << "," << c.y;
        EXPECT_EQ(m_Slope->IsUnderSection(c.x, c.y), c.under) << c.x << "," << c.y;
    }
}

TEST_F(SlopeQueryTest, ClassifySectionsTellsTheApproachRampFromTheWalkableRange)
{
    // The last argument puts a ramp of 4 units on both sides of the walkable range: 10 - 4 = 6 and
    // 15 + 4 = 19.
    AddSection(10.0f, 6, 3.0f, 1.0f, 1.0f, 4.0f); // walkable 10 .. 15, bounds 6 .. 19
    EXPECT_EQ(m_Slope->ClassifySections(7.0f), 3);
    EXPECT_EQ(m_Slope->ClassifySections(12.0f), 2);
    // The ramp on the far side gives the same answer as the approach. The bounds exclude their
    // end, so 19.0 below is already outside.
    EXPECT_EQ(m_Slope->ClassifySections(18.5f), 3);
    EXPECT_EQ(m_Slope->ClassifySections(19.0f), 1);
    EXPECT_EQ(m_Slope->ClassifySections(2.0f), 1);
}

TEST_F(SlopeQueryTest, GroundColliderSegmentMatchesAtBothEndsAndAVerticalOneNever)
{
    // Marking the collider as surface as it is configured puts it into GroundColliders, the list
    // the queries below depend on. Its three points make a vertical segment at x = 2 and a sloped
    // one from 2 to 6.
    AddCollider({V(2, 1), V(2, 5), V(6, 3)}, [](SlopeCollider* c) { c->isSurface = true; });
    ASSERT_EQ(ListCount(m_Slope->GroundColliders), 1);
    Vector3 point, normal;
    // x = 2 lies on the vertical segment's line: only the sloped one answers.
    ASSERT_TRUE(m_Slope->FindSurface(2.0f, true, point, normal));
    // The vertical segment spans heights 1 to 5 at this x and so has no single answer; the sloped
    // one starts at 5.
    ExpectNear(point, V(2, 5));
    ExpectNear(normal, GeometryUtils::SegmentNormal(V(2, 5), V(6, 3)));
    ASSERT_TRUE(m_Slope->FindSurface(6.0f, false, point, normal));
    ExpectNear(point, V(6, 3));
    // The normal was not asked for. It comes back as zero rather than keeping the value of the
    // previous call.
    ExpectNear(normal, V(0, 0));
    EXPECT_FALSE(m_Slope->FindSurface(6.01f, false, point, normal));
}

TEST_F(SlopeQueryTest, XBeforeTheOldestChunkGivesItsFirstPointAndNormalExactly)
{
    SlopeChunk* chunk = AddChunk(10, {4.0f, 3.0f, 1.0f, 0.5f});
    Vector3 point, normal;
    // The chunk starts at 10, yet x = 2.5 is answered, with the first sample's point (10, 4). The
    // returned x is therefore not always the x that was asked for.
    ASSERT_TRUE(m_Slope->FindSurface(2.5f, true, point, normal));
    // Compared exactly, not within a tolerance: the first sample is handed out as stored, without
    // interpolation.
    EXPECT_EQ(point.x, chunk->Points->Items()[0].x);
    EXPECT_EQ(point.y, chunk->Points->Items()[0].y);
    EXPECT_EQ(normal.x, chunk->Normals->Items()[0].x);
    EXPECT_EQ(normal.y, chunk->Normals->Items()[0].y);
    EXPECT_FALSE(m_Slope->IsPastFirstChunk(9.99f));
    EXPECT_TRUE(m_Slope->IsPastFirstChunk(10.0f));
    // Between samples the point is interpolated; the normal is renormalised
    // only by the query for a body.
    ASSERT_TRUE(m_Slope->FindSurface(11.5f, true, point, normal));
    // Halfway between the heights 3 at sample 11 and 1 at sample 12.
    ExpectNear(point, V(11.5f, 2.0f));
    // Copied because the next query writes its own result into normal.
    const Vector3 raw = normal;
    float height = 0.0f;
    ASSERT_TRUE(m_Slope->TryGetSurfaceHeightBelow(11.5f, 10.0f, height, normal));
    EXPECT_FLOAT_EQ(height, 2.0f);
    ExpectNear(normal, Vector3::Normalize(raw));
    // A blend of two unit vectors that point different ways is shorter than 1. Whoever needs a
    // unit normal from FindSurface has to normalise it.
    EXPECT_LT(Vector3::Magnitude(raw), 1.0f);
}

TEST_F(SlopeQueryTest, FindSurfaceTakesTheSectionWhileFindSurfaceBelowSkipsItBelowItsMidBand)
{
    AddFlatChunk(0, 0.0f);
    // The band is the middle between the top at 10 and the underside at 6.
    AddSection(0.0f, 11, 10.0f, 6.0f); // mid band at 8
    Vector3 point, normal;
    ASSERT_TRUE(m_Slope->FindSurface(5.0f, true, point, normal));
    EXPECT_FLOAT_EQ(point.y, 10.0f);
    // FindSurface takes no body height and gives the top of the section. This query does take one,
    // and a body far below the structure gets the ground under it.
    ASSERT_TRUE(m_Slope->FindSurfaceBelow(5.0f, -50.0f, true, point, normal));
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    ASSERT_TRUE(m_Slope->FindSurfaceBelow(5.0f, 8.0f, true, point, normal));
    EXPECT_FLOAT_EQ(point.y, 0.0f) << "at the mid band the body is not on the structure";
    ASSERT_TRUE(m_Slope->FindSurfaceBelow(5.0f, 8.01f, true, point, normal));
    EXPECT_FLOAT_EQ(point.y, 10.0f);
}

TEST_F(SlopeQueryTest, ASectionWhosePointsEndBeforeItsRangeDoesNotCoverTheRest)
{
    AddFlatChunk(0, 1.0f);
    SlopeSection* section = AddSection(0.0f, 11, 5.0f, 4.0f);
    // Lowered by hand so that the points and the range disagree, as when a section is not yet
    // fully built.
    section->PointCount = 4; // valid points 0 .. 3, range still to x = 10
    float height = 0.0f;
    ASSERT_TRUE(m_Slope->TryGetSurfaceHeight(2.5f, height));
    EXPECT_FLOAT_EQ(height, 5.0f);
    // x = 3 sits on the last valid point, but there is no next point to interpolate towards, so
    // coverage ends there. The range up to 10 does not count, and the ground at 1 answers.
    for (float x : {3.0f, 7.5f})
    {
        ASSERT_TRUE(m_Slope->TryGetSurfaceHeight(x, height)) << x;
        EXPECT_FLOAT_EQ(height, 1.0f) << x;
        // A height of 9 is above the top at 5, and 0 is below the underside at 4. Both would match
        // if the section still covered this x.
        EXPECT_FALSE(m_Slope->IsOnSection(x, 9.0f)) << x;
        EXPECT_FALSE(m_Slope->IsUnderSection(x, 0.0f)) << x;
    }
}

TEST_F(SlopeQueryTest, TemplateIdsAndLocationsFollowTheMarkers)
{
    // Marker positions count from their chunk's start: the ramp at 5 in the second chunk begins at
    // x = 25. The hump is marked again at 0 there, so the new chunk can be answered without
    // looking back at the first.
    AddChunk(0, std::vector<float>(21, 0.0f), {{0, "start"}, {7, "hump"}});
    AddChunk(20, std::vector<float>(21, 0.0f), {{0, "hump"}, {5, "ramp"}});
    struct Case
    {
        float x;
        const char* id;
    };
    for (const Case& c : {Case{0.0f, "start"}, Case{6.9f, "start"}, Case{7.0f, "hump"}, Case{24.5f, "hump"},
                          Case{25.0f, "ramp"}, Case{39.0f, "ramp"}})
        EXPECT_EQ(stt::Utf8(m_Slope->GetTemplateIdAt(c.x)), c.id) << c.x;
    // The last chunk's end sample belongs to no chunk, so there is no marker to answer from.
    EXPECT_EQ(stt::Utf8(m_Slope->GetTemplateIdAt(40.0f)), "");

    SlopeLocation* location = m_Slope->GetLocationAt(3.0f);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->Slope_, m_Slope);
    EXPECT_EQ(location->ChunkIndex, 0);
    EXPECT_EQ(location->MarkerIndex, 0);
    auto ids = [](std::initializer_list<const char*> names) {
        auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
        int i = 0;
        for (const char* name : names)
            array->Items()[i++] = mrt::StringNew(name);
        return array;
    };
    EXPECT_TRUE(location->HasTemplateAhead(ids({"start"}), 3, 0));
    EXPECT_FALSE(location->HasTemplateAhead(ids({"hump"}), 3, 0));
    // The hump begins at sample 7 and is found with a reach of 7 but not 6, and the ramp at 25
    // needs 25. The reach thus counts from the marker at 0, not from the x = 3 that was looked up,
    // and it carries on into the next chunk.
    EXPECT_FALSE(location->HasTemplateAhead(ids({"hump"}), 0, 6));
    EXPECT_TRUE(location->HasTemplateAhead(ids({"hump"}), 0, 7));
    EXPECT_FALSE(location->HasTemplateAhead(ids({"ramp"}), 0, 24));
    EXPECT_TRUE(location->HasTemplateAhead(ids({"ramp"}), 0, 25));
    // A reach far beyond the laid terrain ends with a plain no.
    EXPECT_FALSE(location->HasTemplateAhead(ids({"cliff"}), 0, 500));
}

TEST_F(SlopeQueryTest, FindChunkIndexOfTheNewestChunksEndSampleIsIntMax)
{
    AddFlatChunk(0, 0.0f);
    AddFlatChunk(20, 0.0f);
    EXPECT_EQ(m_Slope->FindChunkIndex(0), 0);
    EXPECT_EQ(m_Slope->FindChunkIndex(20), 1) << "a shared border sample belongs to the later chunk";
    EXPECT_EQ(m_Slope->FindChunkIndex(39), 1);
    EXPECT_EQ(m_Slope->FindChunkIndex(40), INT_MAX);
    // Before the first chunk there is no index either, although FindSurface does answer there with
    // the first point.
    EXPECT_EQ(m_Slope->FindChunkIndex(-1), INT_MAX);
}

TEST_F(SlopeQueryTest, HeightAboveTheChordOfTheChunk)
{
    // The chord joins the end samples (10, 0) and (12, 2); the peak of 5 between them plays no
    // part.
    AddChunk(10, {0.0f, 5.0f, 2.0f});
    float value = -7.0f;
    ASSERT_TRUE(m_Slope->TryGetHeightAboveChord(11.0f, 4.0f, value));
    // The chord is at 1 for x = 11, and 4 - 1 = 3.
    EXPECT_FLOAT_EQ(value, 3.0f);
    value = -7.0f;
    // A true result does not prove that the value was written, so a caller has to give it a
    // starting value.
    ASSERT_TRUE(m_Slope->TryGetHeightAboveChord(5.0f, 4.0f, value));
    EXPECT_EQ(value, -7.0f) << "before the chunk the value is left alone";
    EXPECT_FALSE(m_Slope->TryGetHeightAboveChord(12.0f, 4.0f, value));
}

TEST_F(SlopeQueryTest, RegistrationKeepsGroundCollidersInTheirOwnList)
{
    SlopeCollider* fence = AddCollider({V(0, 0), V(1, 1)});
    SlopeCollider* ground = AddCollider({V(0, 0), V(1, 1)}, [](SlopeCollider* c) { c->isSurface = true; });
    // A ground collider is in both lists, the fence in the general one alone. Disabling has to
    // take the ground collider out of both.
    EXPECT_EQ(ListCount(m_Slope->Colliders), 2);
    ASSERT_EQ(ListCount(m_Slope->GroundColliders), 1);
    EXPECT_EQ(ListAt(m_Slope->GroundColliders, 0), ground);
    ground->set_enabled(false);
    fence->set_enabled(false);
    EXPECT_EQ(ListCount(m_Slope->Colliders), 0);
    EXPECT_EQ(ListCount(m_Slope->GroundColliders), 0);

    SlopeSection* section = AddSection(0.0f, 3, 1.0f, 0.0f);
    EXPECT_EQ(ListCount(m_Slope->Sections), 1);
    m_Slope->UnregisterSection(section);
    EXPECT_EQ(ListCount(m_Slope->Sections), 0);
}
} // namespace
