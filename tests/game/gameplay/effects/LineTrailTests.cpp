// Line trails: the ring of points behind a moving object, the line's
// vertices newest first, the hidden line until a restart, and the fading
// trail's alpha and end.
#include "EffectTestSupport.h"
#include "game/gameplay/effects/LineTrail.h"
#include "render/mesh/LineRenderer.h"
#include <cstdint>

namespace
{
using namespace effecttest;

// Each test moves the trail's object with MoveTo and runs Frame so that the trail samples the new
// position. Line reaches the engine's renderer, whose vertices are checked beside the trail's own
// points.
class LineTrailTest : public EffectTest
{
protected:
    ::LineRenderer* Line(PointTrail* trail) { return Engine<::LineRenderer>(trail->line); }
};

TEST_F(LineTrailTest, AStillObjectKeepsOneVertexAndAMovingOneAddsPointsNewestFirst)
{
    LineTrail* trail = AddEffect<LineTrail>("Trail", V(1.0f, 2.0f));
    ::LineRenderer* line = Line(trail);
    EXPECT_FALSE(line->GetEnabled()) << "hidden until restarted";
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(line->GetVertexCount(), 1);

    // A move shorter than minSegment only follows with the newest point.
    MoveTo(trail, V(1.2f, 2.0f));
    Frame();
    EXPECT_EQ(line->GetVertexCount(), 1);
    ExpectNear(trail->points->At(0), V(1.2f, 2.0f));
    MoveTo(trail, V(1.25f, 2.0f));
    Frame();
    // The distance is measured from where the last point was added, x = 1.0, not from where the
    // newest point followed to: 1.25 - 1.0 reaches 0.25, while 1.25 - 1.2 would be just 0.05 and
    // add nothing.
    ASSERT_EQ(line->GetVertexCount(), 2) << "0.25 from the last added point";
    EXPECT_EQ(line->GetPositions()[0], Vector3f(1.25f, 2.0f, 0.0f));
    // The point that had followed to 1.2 stays there as the second vertex, and the added one takes
    // index 0.
    EXPECT_EQ(line->GetPositions()[1], Vector3f(1.2f, 2.0f, 0.0f));

    MoveTo(trail, V(5.0f, 0.0f));
    trail->Restart();
    EXPECT_TRUE(line->GetEnabled());
    EXPECT_EQ(line->GetVertexCount(), 1);
    // Restart writes the current position into every slot, not just the first, so no point from
    // before the jump is left to be drawn.
    for (int i = 0; i < trail->maxPoints; ++i)
        ExpectNear(trail->points->At(i), V(5.0f, 0.0f));
    trail->SetWidth(0.5f);
    EXPECT_FLOAT_EQ(trail->get_StartWidth(), 0.5f);
    EXPECT_FLOAT_EQ(line->GetParameters().startWidth, 0.5f);
    EXPECT_FLOAT_EQ(line->GetParameters().endWidth, 0.0f);
    trail->SetStartColor(QE::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(line->GetParameters().color1, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(line->GetParameters().color2, ColorRGBA32(0, 0, 0, 255));
    trail->Stop();
    EXPECT_FALSE(line->GetEnabled());
}

TEST_F(LineTrailTest, PastMaxPointsTheVertexCountStaysAndTheOldestFallOff)
{
    LineTrail* trail = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f));
    ::LineRenderer* line = Line(trail);
    Frame();
    ASSERT_EQ(line->GetVertexCount(), 1) << "started";
    for (int i = 1; i <= 60; ++i)
    {
        MoveTo(trail, V(float(i), 0.0f));
        Frame();
        // The start point counts too, so move i makes i + 1 vertices: 50 at i = 49, and still 50
        // at i = 60.
        EXPECT_EQ(line->GetVertexCount(), std::min(i + 1, 50));
    }
    // head stays one less than the vertex count. It does not wrap round as a slot number would,
    // which would give 60 mod 50 = 10.
    EXPECT_EQ(trail->head, 49);
    EXPECT_EQ(line->GetPositions()[0], Vector3f(60.0f, 0.0f, 0.0f));
    // Going back 49 moves from x = 60 gives x = 11; the points at 0 to 10 have dropped off.
    EXPECT_EQ(line->GetPositions()[49], Vector3f(11.0f, 0.0f, 0.0f));
}

TEST_F(LineTrailTest, AFadingTrailFadesOverItsLifetimeAndThenDeactivates)
{
    FadingLineTrail* trail = AddEffect<FadingLineTrail>("Fading", V(0.0f, 0.0f));
    ::LineRenderer* line = Line(trail);
    EXPECT_TRUE(line->GetEnabled());
    EXPECT_EQ(line->GetVertexCount(), 1);
    // Quarter seconds are exact in binary, so four frames sum to exactly 1.0 and the end falls on
    // a known frame.
    Frame(0.25);
    Frame(0.25);
    EXPECT_FLOAT_EQ(trail->elapsed, 0.5f);
    // Half of the lifetime leaves half of the alpha: 0.5 * 255 = 127.5, which becomes 128.
    EXPECT_EQ(line->GetParameters().color1, ColorRGBA32(255, 255, 255, 128)) << "half alpha";
    EXPECT_EQ(line->GetParameters().color2, ColorRGBA32(0, 0, 0, 128));
    Frame(0.25);
    EXPECT_TRUE(trail->get_gameObject()->get_activeInHierarchy());
    Frame(0.25);
    EXPECT_FALSE(trail->get_gameObject()->get_activeInHierarchy()) << "gone at 1.0 s";

    // Enabled again, it starts a fresh trail from the object's position.
    MoveTo(trail, V(3.0f, 0.0f));
    // The object is moved first because the restart happens inside SetActive: no frame runs before
    // the checks, and the new trail takes the position it finds.
    trail->get_gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(trail->elapsed, 0.0f);
    EXPECT_EQ(trail->head, 0);
    EXPECT_EQ(line->GetPositions()[0], Vector3f(3.0f, 0.0f, 0.0f));

    // A lifetime of 0 or less means no fading: after 8 * 0.25 = 2 s the object is still active
    // with full alpha.
    for (float lifetime : {0.0f, -1.0f})
    {
        SCOPED_TRACE(lifetime);
        FadingLineTrail* lasting = AddEffect<FadingLineTrail>("Lasting", V(0.0f, 0.0f),
                                                              [&](FadingLineTrail* t) { t->lifetime = lifetime; });
        for (int i = 0; i < 8; ++i)
            Frame(0.25);
        EXPECT_TRUE(lasting->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(Line(lasting)->GetParameters().color1, ColorRGBA32(255, 255, 255, 255));
    }
}
} // namespace

namespace
{
// The stored ring size sets what the trail allocates and draws: past the
// most a ring holds (1024), or below 0, it is named once and reads as 50.
TEST_F(LineTrailTest, AStoredRingSizePastTheMostIsNamedAndReadsAsTheDefault)
{
    const struct
    {
        int32_t stored;
        int32_t read;
        const char* line;  // none when kept
    } cases[] = {
        {INT32_MAX, 50,
         "A value read in field maxPoints is damaged: the value 2147483647, which is none of its values 1 to 1024: it "
         "reads as 50"},
        {1025, 50, "A value read in field maxPoints is damaged: the value 1025, which is none of its values 1 to 1024: it reads as 50"},
        {-1, 50, "A value read in field maxPoints is damaged: the value -1, which is none of its values 1 to 1024: it reads as 50"},
        // A trail holds at least the point it starts at.
        {0, 50, "A value read in field maxPoints is damaged: the value 0, which is none of its values 1 to 1024: it reads as 50"},
        {1024, 1024, nullptr},
        {16, 16, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        scenetest::ClearLog();
        LineTrail* trail = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f), [&](LineTrail* t) { t->maxPoints = c.stored; });
        EXPECT_EQ(trail->maxPoints, c.read);
        ASSERT_NE(trail->points, nullptr);
        EXPECT_EQ(trail->points->Length(), c.read);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // One entry for a damaged value, none for a kept one. As an ASSERT it also keeps log[0]
        // from being read on an empty log.
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
    }
}
} // namespace
