// The root-motion record, clip time, clip transforms and the generic and
// humanoid root-motion evaluations.
#include "GaitworkBuilder.h"
#include "MuscleClipBuilder.h"
#include "animator/gaitwork/RootMotion.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::ExpectNear4;
using gaitworktest::MuscleClipBuilder;

namespace
{
// Checks the root-motion evaluators against transforms composed by hand with RelTo and Then. A
// builder writes polynomial curve channels and yields a clip constant, working memory is created
// for that clip's curve count, and an evaluator fills a RootMotionRecord whose velocities are
// turned back into a delta for comparison. Generic clips go through a fresh evaluation per call.
// Humanoid clips go through HumanRun, which primes the previous transforms before it samples and
// evaluates. Several tests change flags on the built clip between runs, so later expectations in a
// test depend on the settings made before them.
const float kPi = 3.14159265f;

// Scale is left as a default xform holds it, since the expectations here work on translation and
// rotation.
xform Xf(float4 t, float4 q)
{
    xform x;
    x.t = t;
    x.q = q;
    return x;
}

// inverse(a)·b and a·b with unit scale, written out for the expectations.
xform RelTo(const xform& a, const xform& b)
{
    // The conjugate stands in for the inverse, which holds for unit quaternions. The offset is
    // subtracted first and then turned into a's frame, so the result is b as seen from a.
    return Xf(quatRotate(quatConj(a.q), b.t - a.t), quatNormalize(quatMul(quatConj(a.q), b.q)));
}
// The translation of b is read in a's frame, so segments chain in travel order: Then(RelTo(x, y),
// RelTo(y, z)) equals RelTo(x, z). The loop tests rely on this to join the pieces of a step.
xform Then(const xform& a, const xform& b) { return Xf(a.t + quatRotate(a.q, b.t), quatNormalize(quatMul(a.q, b.q))); }

// Compares translation and rotation and ignores scale, so a test that cares about scale must check
// it separately. The one eps applies both to distances and to quaternion components.
void ExpectXformNear(const xform& a, const xform& b, float eps = 1e-4f)
{
    ExpectNear4(a.t, b.t, eps);
    // Same orientation: q or -q.
    const float4 q = dot(a.q, b.q) < 0.0f ? -b.q : b.q;
    ExpectNear4(a.q, q, eps);
}

// Working memory for sampling one clip. The memory comes from the member allocator, so it must not
// be used after the Eval is gone, and it is sized for the curve count of the clip given to the
// constructor.
struct Eval
{
    memory::ChainedAllocator alloc{4096};
    ClipMemory* memory;
    explicit Eval(const ClipMuscleConstant& c) { memory = CreateClipMemory(*c.m_Clip, ClipCurveCount(c), alloc); }
};

// Builds an input from normalised times, where 1 is one full clip length and values above 1 mean
// further cycles. Mirror, cycle offset and target keep their defaults until a test sets them.
ClipMotionInput Step(float prev, float cur, float speed = 1.0f)
{
    ClipMotionInput in;
    in.m_PreviousTime = prev;
    in.m_CurrentTime = cur;
    in.m_Speed = speed;
    return in;
}

// A clip whose motion moves along x and x^2 on z and turns about y.
ClipMuscleConstant* MovingMotionClip(MuscleClipBuilder& b)
{
    // The values after the channel index are polynomial coefficients in time: x = 2t, z = t²,
    // rotation y = 0.5t with w = 1. The sampled quaternion is normalised, so at t = 1 the heading
    // is 2·atan(0.5), about 0.93 radians.
    b.Channel(kMotionCurveStart + 0, 0.0f, 2.0f)
        .Channel(kMotionCurveStart + 2, 0.0f, 0.0f, 1.0f)
        .Channel(kMotionCurveStart + 4, 0.0f, 0.5f)
        .ConstantChannel(kMotionCurveStart + 6, 1.0f);
    ClipMuscleConstant* c = b.Build(0.0f, 1.0f);
    // Looping is on by default here; the test of standing still switches it off and later on
    // again.
    c->m_LoopTime = true;
    return c;
}

// Each call gets new clip memory and a new record, so nothing carries over from one step to the
// next and the result depends on the clip's settings and the input.
RootMotionRecord Generic(const ClipMuscleConstant& c, const ClipMotionInput& in)
{
    Eval e(c);
    RootMotionRecord r;
    EvaluateGenericRootMotion(c, in, r, *e.memory);
    return r;
}

// The delta the record's velocities describe.
xform DeltaOf(const RootMotionRecord& r) { return DeltaFromVelocities(r); }
} // namespace

// Maps normalised time to a position within the clip and a cycle count. Looping clips wrap and add
// the offset: 0.5 + 0.25 gives 0.75. Clips that do not loop clamp and ignore the offset: 1.7 gives
// 1.0. A negative speed flips the position, 0.25 to 0.75, and the -0.0 row shows that the sign bit
// decides this, not a comparison with zero.
TEST(ClipTime, FromNormalizedTime)
{
    struct Case
    {
        bool loop;
        float time, offset, speed;
        bool negative;
        float position, cycles;
    } cases[] = {
        {true, 2.25f, 0.0f, 1.0f, false, 0.25f, 2.0f},
        {true, -0.25f, 0.0f, 1.0f, true, 0.75f, -0.0f},
        {true, 0.5f, 0.25f, 1.0f, false, 0.75f, 0.0f},
        {false, 0.5f, 0.3f, 1.0f, false, 0.5f, 0.0f},
        {false, 1.7f, 0.0f, 1.0f, false, 1.0f, 1.0f},
        {false, -0.5f, 0.0f, 1.0f, true, 0.0f, -0.0f},
        {true, 0.25f, 0.0f, -1.0f, false, 0.75f, 0.0f},
        {true, 0.25f, 0.0f, -0.0f, false, 0.75f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The start values lie outside the valid results, so an output the function fails to write
        // shows up as a mismatch.
        float position = -9.0f, cycles = -9.0f;
        const float t = ClipTimeFromNormalized(c.loop, c.time, 2.0f, 4.0f, c.offset, c.speed, c.negative, &position, &cycles);
        EXPECT_NEAR(position, c.position, 1e-6f) << c.time;
        // Floating-point equality treats -0.0 and 0.0 as equal, so the sign of a zero cycle count
        // in the table is not checked.
        EXPECT_EQ(cycles, c.cycles) << c.time;
        // The clip runs from 2 to 4 seconds, so position 0.25 must come back as 2.5 seconds.
        EXPECT_NEAR(t, 2.0f + 2.0f * c.position, 1e-5f) << c.time;
    }
}

// Absent curves must yield a usable identity transform, and the start, stop and sampled values
// must agree with the polynomial on a clip that does not begin at time zero.
TEST(ClipTransforms, ChannelsStartStopAndPresence)
{
    MuscleClipBuilder none;
    ClipMuscleConstant* empty = none.Build();
    Eval e(*empty);
    EXPECT_FALSE(HasMotionCurves(*empty));
    EXPECT_FALSE(HasRootCurves(*empty));
    const xform m = SampleMotionTransform(*empty, *e.memory, 0.4f);
    EXPECT_EQ(m.t, float4());
    ExpectNear4(m.q, kQuatIdentity, 1e-6f);
    EXPECT_EQ(m.s, kScaleOne);

    // A lone rotation-w curve gives the identity rotation of its sign.
    MuscleClipBuilder w;
    w.Channel(kMotionCurveStart + 6, -2.0f);
    ClipMuscleConstant* lone = w.Build();
    Eval e2(*lone);
    EXPECT_TRUE(HasMotionCurves(*lone));
    // The raw quaternion (0, 0, 0, -2) is normalised to w = -1. ExpectNear4 is used because it
    // compares components, while ExpectXformNear would accept either sign.
    ExpectNear4(SampleMotionTransform(*lone, *e2.memory, 0.5f).q, float4(0.0f, 0.0f, 0.0f, -1.0f), 1e-6f);

    MuscleClipBuilder b;
    // Each goal takes seven channels, three for translation and four for rotation, so start + 7 +
    // 1 is the y of goal 1, the right foot. Over the clip from 1 to 2 seconds, x = 1 + 3t gives 4
    // at the start and 7 at the stop.
    b.Channel(kRootCurveStart + 0, 1.0f, 3.0f).Channel(kGoalCurveStart + 7 + 1, 0.5f, 1.0f);
    ClipMuscleConstant* c = b.Build(1.0f, 2.0f);
    Eval e3(*c);
    EXPECT_TRUE(HasRootCurves(*c));
    EXPECT_FALSE(HasMotionCurves(*c));
    EXPECT_FLOAT_EQ(RootStartTransform(*c).t.x, 4.0f);
    EXPECT_FLOAT_EQ(RootStopTransform(*c).t.x, 7.0f);
    EXPECT_EQ(MotionStopTransform(*c).t, float4());
    EXPECT_FLOAT_EQ(SampleRootTransform(*c, *e3.memory, 1.5f).t.x, 5.5f);
    EXPECT_FLOAT_EQ(SampleGoalTransform(*c, *e3.memory, 1, 1.5f).t.y, 2.0f);

    // Priming reads the previous time on the clip's own time line.
    ClipMotionInput in = Step(0.5f, 0.75f);
    RootMotionRecord r;
    PrimePreviousTransforms(*c, in, r, *e3.memory);
    // Previous time 0.5 on a clip from 1 to 2 seconds is 1.5 seconds, hence 5.5. Reading the
    // current time 0.75 instead would give 6.25.
    EXPECT_FLOAT_EQ(r.m_PrevRootX.t.x, 1.0f + 3.0f * 1.5f);
    EXPECT_FLOAT_EQ(r.m_PrevRightFootX.t.y, 2.0f);
    EXPECT_EQ(r.m_PrevMotionX.t, float4());
}

// Conversions between a delta and velocities must cope with a zero delta time, where a division
// would give infinities. Both directions then report no motion.
TEST(RootMotionRecordOps, VelocityConversions)
{
    RootMotionRecord r;
    r.m_DeltaTime = 0.0f;
    VelocitiesFromDelta(r, Xf(float4(1.0f, 2.0f, 3.0f, 0.0f), AxisAngle(0, 1, 0, 1.0f)));
    EXPECT_EQ(r.m_Velocity, float4());
    EXPECT_EQ(r.m_AngularVelocity, float4());
    // Non-zero velocities are put in while the delta time is still zero, so the identity delta
    // must follow from the time and not from empty velocities.
    r.m_Velocity = float4(5.0f, 0.0f, 0.0f, 0.0f);
    r.m_AngularVelocity = float4(0.0f, 3.0f, 0.0f, 0.0f);
    EXPECT_EQ(DeltaFromVelocities(r).t, float4());
    EXPECT_EQ(DeltaFromVelocities(r).q, kQuatIdentity);

    r.m_DeltaTime = 0.5f;
    AngularVelocityFromRotation(r, AxisAngle(0, 1, 0, kPi / 2));
    // A quarter turn in half a second is π/2 ÷ 0.5 = π radians per second. The tolerance is wider
    // than for the displacement because the conversion uses polynomial approximations.
    ExpectNear4(r.m_AngularVelocity, float4(0.0f, kPi, 0.0f, 0.0f), 2e-3f);
    VelocityFromDisplacement(r, float4(1.0f, 0.0f, -2.0f, 0.0f));
    EXPECT_EQ(r.m_Velocity, float4(2.0f, 0.0f, -4.0f, 0.0f));
    EXPECT_EQ(DisplacementFromVelocity(r), float4(1.0f, 0.0f, -2.0f, 0.0f));

    r.m_DeltaTime = 1.0f;
    r.m_AngularVelocity = float4(0.0f, kPi, 0.0f, 0.0f);
    // Half a turn about y has the quaternion (0, sin(π/2), 0, cos(π/2)), which is (0, 1, 0, 0).
    ExpectNear4(RotationFromAngularVelocity(r), float4(0.0f, 1.0f, 0.0f, 0.0f), 1e-5f);
    // Round trip through the approximations, several axes and angles.
    for (float angle : {0.1f, 0.7f, 1.5f, 2.5f})
    {
        // The angles stay below half a turn, so the shortest rotation has a positive w and the
        // components can be compared without choosing between q and -q.
        const float4 q = AxisAngle(0.3f, 1.0f, -0.5f, angle);
        AngularVelocityFromRotation(r, q);
        ExpectNear4(RotationFromAngularVelocity(r), q, 2e-3f);
    }
}

TEST(RootMotionRecordOps, ApproximationsFollowTheLibrary)
{
    // The argument counts whole turns, not radians. Running from -2 to 2 covers wrapping in both
    // directions, and the step does not divide a turn evenly, so each turn is sampled at different
    // phases.
    for (float turns = -2.0f; turns <= 2.0f; turns += 0.0173f)
    {
        EXPECT_NEAR(PolySin2Pi(turns), std::sin(2.0f * kPi * turns), 6e-4f) << turns;
        EXPECT_NEAR(PolyCos2Pi(turns), std::cos(2.0f * kPi * turns), 6e-4f) << turns;
    }
    // The bound on the arcsine is established for arguments from 0 to 1 and says nothing about
    // negative ones.
    for (float s = 0.0f; s <= 1.0f; s += 0.01f)
        EXPECT_NEAR(PolyAsin(s), std::asin(s), 1e-3f) << s;
}

// Checks which fields a blend touches. The first flag selects the generic root motion and the
// second the humanoid one; with both off, even weight 1 and a full mask leave the velocity alone.
TEST(RootMotionRecordOps, BlendAndCopy)
{
    RootMotionRecord a, b;
    a.m_Velocity = float4(1.0f, 0.0f, 0.0f, 0.0f);
    b.m_Velocity = float4(3.0f, 2.0f, 0.0f, 0.0f);
    a.m_DeltaTime = 0.1f;
    b.m_DeltaTime = 0.9f;
    a.m_MotionX.q = AxisAngle(0, 1, 0, 0.8f);
    // The negated quaternion is the same orientation. A plain component blend at weight 0.5 would
    // cancel to zero, so the blend must bring both to the same sign first.
    b.m_MotionX.q = -a.m_MotionX.q;
    b.m_PrevMotionX.t = float4(9.0f, 9.0f, 9.0f, 0.0f);
    b.m_PivotXZWeight = 1.0f;
    const HumanPoseMask none;

    RootMotionRecord d = a;
    BlendRootMotionRecords(d, b, true, false, none, 0.5f);
    // Halfway between (1, 0) and (3, 2) is (2, 1). The checks that follow show that delta time,
    // previous transforms and pivot weight stay those of the destination in the generic case.
    EXPECT_EQ(d.m_Velocity, float4(2.0f, 1.0f, 0.0f, 0.0f));
    ExpectNear4(d.m_MotionX.q, a.m_MotionX.q, 1e-5f); // q and -q: same orientation
    EXPECT_EQ(d.m_DeltaTime, 0.1f);
    EXPECT_EQ(d.m_PrevMotionX.t, float4());
    EXPECT_EQ(d.m_PivotXZWeight, 0.0f);

    d = a;
    BlendRootMotionRecords(d, b, true, false, none, 1.0f);
    EXPECT_EQ(d.m_Velocity, b.m_Velocity);
    // Weight 1 must act as an exact copy, sign included. An aligned blend would end on the other
    // sign of this quaternion and fail the comparison.
    EXPECT_EQ(d.m_MotionX.q, b.m_MotionX.q);
    EXPECT_EQ(d.m_DeltaTime, 0.1f);
    d = a;
    BlendRootMotionRecords(d, b, true, false, none, 0.0f);
    EXPECT_EQ(d.m_Velocity, a.m_Velocity);
    d = a;
    BlendRootMotionRecords(d, b, false, false, FullHumanPoseMask(), 1.0f);
    EXPECT_EQ(d.m_Velocity, a.m_Velocity);

    // Humanoid: velocities only with the root bit, feet by their goal bits,
    // the pivot weight always, motion transforms never.
    HumanPoseMask leftFoot;
    // The mask holds a single goal bit and no root bit, so the left foot must change while the
    // velocity and the right foot stay as they were.
    leftFoot.set(HumanPoseMask::kFirstGoalBit + kLeftFootGoal);
    b.m_PrevLeftFootX.t = float4(1.0f, 1.0f, 1.0f, 0.0f);
    b.m_PrevRightFootX.t = float4(1.0f, 1.0f, 1.0f, 0.0f);
    d = a;
    BlendRootMotionRecords(d, b, false, true, leftFoot, 1.0f);
    EXPECT_EQ(d.m_Velocity, a.m_Velocity);
    EXPECT_EQ(d.m_PrevLeftFootX.t, b.m_PrevLeftFootX.t);
    EXPECT_EQ(d.m_PrevRightFootX.t, float4());
    EXPECT_EQ(d.m_PivotXZWeight, 1.0f);
    EXPECT_EQ(d.m_MotionX.q, a.m_MotionX.q);
}

// With neither motion nor root curves, the velocity and current motion translation are cleared to
// zero, while delta time and the start transform keep the values set by the caller. Stale values
// are written first so that both effects can be seen.
TEST(GenericRootMotion, ClipWithoutMotionOrRootLeavesTheRecord)
{
    MuscleClipBuilder b;
    b.Channel(kBodyMuscleCurveStart, 1.0f);
    ClipMuscleConstant* c = b.Build();
    Eval e(*c);
    RootMotionRecord r;
    r.m_DeltaTime = 0.25f;
    r.m_MotionStartX.t = float4(1.0f, 2.0f, 3.0f, 0.0f);
    r.m_Velocity = float4(1.0f, 1.0f, 1.0f, 0.0f);
    r.m_MotionX.t = float4(4.0f, 0.0f, 0.0f, 0.0f);
    EvaluateGenericRootMotion(*c, Step(0.1f, 0.2f), r, *e.memory);
    EXPECT_EQ(r.m_Velocity, float4());
    EXPECT_EQ(r.m_MotionX.t, float4());
    EXPECT_EQ(r.m_DeltaTime, 0.25f);
    EXPECT_EQ(r.m_MotionStartX.t, float4(1.0f, 2.0f, 3.0f, 0.0f));
}

// A step that crosses the loop end must be assembled from the travelled pieces, because
// subtracting the two sampled poses would lose the cycle and give a jump backwards.
TEST(GenericRootMotion, LoopBoundariesAreStitched)
{
    MuscleClipBuilder b;
    const ClipMuscleConstant& c = *MovingMotionClip(b);
    Eval e(c);
    // The clip runs from 0 to 1 second, so seconds and normalised positions coincide and can be
    // used directly here.
    auto at = [&](float t) { return SampleMotionTransform(c, *e.memory, t); };
    const xform start = MotionStartTransform(c), stop = MotionStopTransform(c);

    const RootMotionRecord within = Generic(c, Step(0.2f, 0.4f));
    ExpectXformNear(DeltaOf(within), RelTo(at(0.2f), at(0.4f)), 2e-3f);
    EXPECT_NEAR(within.m_DeltaTime, 0.2f, 1e-6f);

    const RootMotionRecord once = Generic(c, Step(0.9f, 1.1f));
    // The step from 0.9 to 1.1 is the rest of the first cycle, 0.9 to stop, followed by start to
    // 0.1 of the next.
    const xform expectOnce = Then(RelTo(at(0.9f), stop), RelTo(start, at(0.1f)));
    ExpectXformNear(DeltaOf(once), expectOnce, 2e-3f);

    const RootMotionRecord twice = Generic(c, Step(0.9f, 2.1f));
    // From 0.9 to 2.1 a whole cycle lies between the two partial ones. The order matters because
    // each piece is expressed in the frame where the previous one ended.
    const xform expectTwice = Then(Then(RelTo(at(0.9f), stop), RelTo(start, stop)), RelTo(start, at(0.1f)));
    ExpectXformNear(DeltaOf(twice), expectTwice, 3e-3f);

    // Backwards: increasing normalised time at negative speed runs through
    // the clip from stop to start.
    const RootMotionRecord back = Generic(c, Step(0.9f, 1.1f, -1.0f));
    // At negative speed, 0.9 becomes position 0.1 and 1.1 becomes 0.9. The motion therefore runs
    // from 0.1 down to the start, then re-enters at the stop and runs down to 0.9.
    const xform expectBack = Then(RelTo(at(0.1f), start), RelTo(stop, at(0.9f)));
    ExpectXformNear(DeltaOf(back), expectBack, 2e-3f);
}

TEST(GenericRootMotion, StandingStillAndBrokenTimes)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* c = MovingMotionClip(b);
    c->m_LoopTime = false;
    RootMotionRecord same = Generic(*c, Step(0.4f, 0.4f));
    EXPECT_EQ(same.m_DeltaTime, 0.0f);
    EXPECT_EQ(same.m_Velocity, float4());
    EXPECT_EQ(same.m_AngularVelocity, float4());
    // An empty step still samples the current transform, x = 2 · 0.4 = 0.8; just the change over
    // time is zero.
    EXPECT_FLOAT_EQ(same.m_MotionX.t.x, 0.8f);

    // Speed zero wins over differing times: although the input moves from 0.2 to 0.4, no time
    // passes and the velocity stays zero.
    RootMotionRecord still = Generic(*c, Step(0.2f, 0.4f, 0.0f));
    EXPECT_EQ(still.m_DeltaTime, 0.0f);
    EXPECT_EQ(still.m_Velocity, float4());

    // A long pause or a wild speed never loops for long nor gives NaN.
    c->m_LoopTime = true;
    for (float cur : {1e9f, std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        RootMotionRecord r = Generic(*c, Step(0.1f, cur));
        EXPECT_TRUE(std::isfinite(r.m_Velocity.x) || std::isnan(cur) || std::isinf(cur)) << cur;
        // For 1e9 a finite velocity is enough, since the cycle count is huge but valid. Infinite
        // and NaN times must instead produce an empty step with zero velocity and zero delta time.
        if (!std::isfinite(cur))
        {
            EXPECT_EQ(r.m_Velocity, float4()) << cur;
            EXPECT_EQ(r.m_DeltaTime, 0.0f) << cur;
        }
    }
}

TEST(GenericRootMotion, CyclePowerAndLoopedDelta)
{
    const xform x = Xf(float4(1.0f, 0.0f, 0.5f, 0.0f), AxisAngle(0, 1, 0, 0.3f));
    EXPECT_EQ(CyclePower(x, 0).q, kQuatIdentity);
    xform scaled = x;
    scaled.s = float4(2.0f, 2.0f, 2.0f, 1.0f);
    // The first power returns the transform with its scale intact, although the products compared
    // below use unit scale.
    EXPECT_EQ(CyclePower(scaled, 1).s, scaled.s);
    xform step = x;
    // Exponents from 2 to 9 include odd, even and power-of-two counts, each compared with plain
    // repeated multiplication.
    for (uint32_t n = 2; n <= 9; ++n)
    {
        step = Then(step, x);
        ExpectXformNear(CyclePower(x, n), step, 1e-4f);
    }
    const xform r = Xf(float4(0.1f, 0, 0, 0), kQuatIdentity), c = Xf(float4(0.2f, 0, 0, 0), kQuatIdentity);
    const xform e = Xf(float4(), kQuatIdentity), s = Xf(float4(1.0f, 0, 0, 0), kQuatIdentity);
    // The arguments are current, previous, start, stop and the number of loop ends crossed. With
    // previous 0.1 and current 0.2 on a unit cycle, no crossing gives 0.1, one gives 0.9 + 0.2 =
    // 1.1, and four give 0.9 + 3 + 0.2 = 4.1.
    EXPECT_NEAR(LoopedDeltaTransform(c, r, e, s, 0).t.x, 0.1f, 1e-6f);
    EXPECT_NEAR(LoopedDeltaTransform(c, r, e, s, 1).t.x, 1.1f, 1e-6f);
    EXPECT_NEAR(LoopedDeltaTransform(c, r, e, s, 4).t.x, 4.1f, 1e-5f);
    EXPECT_NEAR(CyclePower(s, 1u << 24).t.x, 16777216.0f, 64.0f);
}

TEST(GenericRootMotion, RootCurveClipSettings)
{
    // A root tilted about x, moving along x, turning about y.
    auto build = [](MuscleClipBuilder& b, float tiltX) {
        // The heading of 0.4 is applied outside the tilt, so removing the tilt leaves exactly that
        // heading. All four components stay constant over the clip.
        const float4 tilt = quatMul(AxisAngle(0, 1, 0, 0.4f), AxisAngle(1, 0, 0, tiltX));
        b.Channel(kRootCurveStart + 0, 2.0f, 1.0f)
            .Channel(kRootCurveStart + 2, 3.0f)
            .ConstantChannel(kRootCurveStart + 3, tilt.x)
            .ConstantChannel(kRootCurveStart + 4, tilt.y)
            .ConstantChannel(kRootCurveStart + 5, tilt.z)
            .Channel(kRootCurveStart + 6, tilt.w, 0.0f);
        return b.Build();
    };
    MuscleClipBuilder b;
    ClipMuscleConstant* c = build(b, 0.6f);
    const RootMotionRecord tilted = Generic(*c, Step(0.2f, 0.4f));
    // At time 0.4 the root is at x = 2 + 0.4, z = 3. The motion keeps the heading of 0.4 and drops
    // the tilt of 0.6.
    ExpectXformNear(Xf(tilted.m_MotionX.t, tilted.m_MotionX.q), Xf(float4(2.4f, 0, 3.0f, 0), AxisAngle(0, 1, 0, 0.4f)), 1e-4f);
    EXPECT_EQ(tilted.m_AngularVelocity.x, 0.0f);
    EXPECT_EQ(tilted.m_AngularVelocity.z, 0.0f);
    // The velocity is expressed in a frame turned by the heading, so its length is compared: 0.2
    // units in 0.2 seconds is 1.
    EXPECT_NEAR(std::hypot(tilted.m_Velocity.x, tilted.m_Velocity.z), 1.0f, 1e-3f);

    struct Case
    {
        // The offset is in degrees while the expected turn is in radians. An offset beyond a full
        // turn wraps: 540 is 360 + 180 and adds π.
        float offset;
        float turn; // expected heading after the offset
    } cases[] = {{90.0f, 0.4f + kPi / 2}, {540.0f, 0.4f + kPi}, {-90.0f, 0.4f - kPi / 2}, {0.0f, 0.4f}};
    for (const Case& k : cases)
    {
        c->m_OrientationOffsetY = k.offset;
        const RootMotionRecord r = Generic(*c, Step(0.2f, 0.4f));
        // The offset must reach the start and stop transforms as well as the current one,
        // otherwise a step across the loop end would mix two headings.
        for (const xform* x : {&r.m_MotionX, &r.m_MotionStartX, &r.m_MotionStopX})
            ExpectXformNear(Xf(float4(), x->q), Xf(float4(), AxisAngle(0, 1, 0, k.turn)), 2e-3f);
    }
    c->m_OrientationOffsetY = 0.0f;

    // Start-relative placement: start at (2, 0, 3), level 0.5.
    c->m_KeepOriginalPositionXZ = true;
    c->m_Level = 0.5f;
    const RootMotionRecord placed = Generic(*c, Step(0.2f, 0.4f));
    ExpectNear4(placed.m_MotionStartX.t, float4(0.0f, 0.5f, 0.0f, 0.0f), 1e-5f);
    // With the flag set, the start is subtracted in the ground plane: x = 2.4 - 2 = 0.4 and z = 3
    // - 3 = 0. The level supplies the height, and at the stop x is 3 - 2 = 1.
    ExpectNear4(placed.m_MotionX.t, float4(0.4f, 0.5f, 0.0f, 0.0f), 1e-5f);
    ExpectNear4(placed.m_MotionStopX.t, float4(1.0f, 0.5f, 0.0f, 0.0f), 1e-5f);

    // Loop pinning: everything back on the start, no motion left.
    c->m_LoopBlendOrientation = c->m_LoopBlendPositionY = c->m_LoopBlendPositionXZ = true;
    const RootMotionRecord pinned = Generic(*c, Step(0.2f, 0.4f));
    EXPECT_EQ(pinned.m_Velocity, float4());
    EXPECT_EQ(pinned.m_AngularVelocity, float4());
    EXPECT_EQ(pinned.m_MotionStopX.t, pinned.m_MotionStartX.t);

    // A motion-curve clip ignores the offsets.
    MuscleClipBuilder m;
    ClipMuscleConstant* motion = MovingMotionClip(m);
    const RootMotionRecord plain = Generic(*motion, Step(0.2f, 0.4f));
    motion->m_OrientationOffsetY = 90.0f;
    motion->m_Level = 3.0f;
    const RootMotionRecord offset = Generic(*motion, Step(0.2f, 0.4f));
    // Motion curves take precedence over root curves, and the offset and level apply to the
    // root-curve path alone. Exact equality is expected because the settings must not enter the
    // calculation.
    EXPECT_EQ(offset.m_MotionX.q, plain.m_MotionX.q);
    EXPECT_EQ(offset.m_MotionX.t, plain.m_MotionX.t);
}

namespace
{
// A humanoid clip evaluated as the leaf evaluation does: prime the previous
// transforms, sample the curves at the current time, then the root motion.
struct HumanRun
{
    memory::ChainedAllocator alloc{4096};
    ClipMuscleConstant* c;
    ClipMemory* memory;
    ClipOutput* output;
    HumanPose pose;

    // The memory depends on the clip's curves and not on its flags, so a test may change flags on
    // the constant and call Run again on the same object.
    explicit HumanRun(ClipMuscleConstant* constant) : c(constant)
    {
        memory = CreateClipMemory(*c->m_Clip, ClipCurveCount(*c), alloc);
        output = CreateClipOutput(ClipCurveCount(*c), alloc);
    }
    RootMotionRecord Run(const ClipMotionInput& in)
    {
        RootMotionRecord r;
        // A marker value that shows whether the evaluation wrote the weight: the tests expect 1, 0
        // or the unchanged 0.5, depending on the clip.
        r.m_PivotXZWeight = 0.5f;
        PrimePreviousTransforms(*c, in, r, *memory);
        // The clip's own cycle offset and the input's are added. Position and cycle count are not
        // needed here, so null is passed for both outputs.
        const float t = ClipTimeFromNormalized(c->m_LoopTime, in.m_CurrentTime, c->m_StartTime, c->m_StopTime,
                                               c->m_CycleOffset + in.m_CycleOffset, in.m_Speed, in.m_CurrentTime < 0.0f, nullptr,
                                               nullptr);
        EvaluateClip(*c->m_Clip, t, *memory, *output);
        EvaluateHumanRootMotion(*c, in, output->m_Values, output->m_Count, r, pose, *memory);
        return r;
    }
};

// A body moving along x at height 1, tilted forward about x, turning about
// y; feet below it, the left one lower; a left hand in front.
ClipMuscleConstant* WalkingBody(MuscleClipBuilder& b, float tilt = 0.0f)
{
    const float4 q = AxisAngle(1, 0, 0, tilt);
    // The body moves as x = t at height 1, with rotation y growing by 0.2t on top of the tilt.
    // Goals are relative to the body: the left foot lies 1.2 below it, the right foot 0.9 below
    // and rising slowly.
    b.Channel(kRootCurveStart + 0, 0.0f, 1.0f)
        .ConstantChannel(kRootCurveStart + 1, 1.0f)
        .Channel(kRootCurveStart + 4, 0.0f, 0.2f)
        .ConstantChannel(kRootCurveStart + 3, q.x)
        .ConstantChannel(kRootCurveStart + 6, q.w)
        .ConstantChannel(kGoalCurveStart + 0, -0.2f)
        .ConstantChannel(kGoalCurveStart + 1, -1.2f)
        .ConstantChannel(kGoalCurveStart + 7 + 0, 0.2f)
        .Channel(kGoalCurveStart + 7 + 1, -0.9f, 0.1f)
        .ConstantChannel(kGoalCurveStart + 14 + 2, 0.5f)
        .ConstantChannel(kGoalCurveStart + 21 + 2, 0.7f);
    ClipMuscleConstant* c = b.Build(0.0f, 1.0f);
    // The start transform is written by hand and must match the curves at time zero. Changing one
    // without the other would upset the target tests, which derive the stop body from it.
    c->m_StartX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    c->m_StartX.q = q;
    c->m_KeepOriginalPositionY = false;
    return c;
}
} // namespace

// The body transform is split in two: the motion takes position and heading, the pose root takes
// the remaining tilt. Multiplying the two rotations must give the sampled body rotation back.
TEST(HumanRootMotion, BodyDerivedMotionKeepsTheTiltInThePose)
{
    MuscleClipBuilder b;
    HumanRun run(WalkingBody(b, 0.5f));
    const RootMotionRecord r = run.Run(Step(0.2f, 0.4f));
    Eval e(*run.c);
    const xform body = SampleRootTransform(*run.c, *e.memory, 0.4f);
    // Motion: upright, at the body's position; the pose root keeps the tilt
    // relative to it.
    ExpectNear4(r.m_MotionX.t, float4(0.4f, 1.0f, 0.0f, 0.0f), 1e-5f);
    ExpectNear4(quatRotate(r.m_MotionX.q, float4(0, 1, 0, 0)), float4(0, 1, 0, 0), 1e-5f);
    ExpectNear4(run.pose.m_RootX.t, float4(), 1e-5f);
    ExpectXformNear(Xf(float4(), quatMul(r.m_MotionX.q, run.pose.m_RootX.q)), Xf(float4(), body.q), 1e-5f);
    // A tilt of 0.5 radians has a quaternion x of about sin(0.25) = 0.247, so the limit of 0.2
    // shows that the tilt did end up in the pose.
    EXPECT_GT(std::fabs(run.pose.m_RootX.q.x), 0.2f);
    EXPECT_EQ(r.m_PivotXZWeight, 1.0f);
    EXPECT_GT(r.m_Velocity.x, 0.5f);
    EXPECT_EQ(r.m_AngularVelocity.x, 0.0f);
    EXPECT_EQ(r.m_AngularVelocity.z, 0.0f);
    EXPECT_NEAR(r.m_DeltaTime, 0.2f, 1e-6f);
}

TEST(HumanRootMotion, LoopPinningAndHeightFromFeet)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* c = WalkingBody(b);
    HumanRun run(c);
    c->m_LoopBlendOrientation = true;
    RootMotionRecord r = run.Run(Step(0.2f, 0.4f));
    // Pinning the orientation stops the turning but not the travel; the velocity disappears once
    // the position flags are set as well.
    EXPECT_EQ(r.m_AngularVelocity, float4());
    EXPECT_NE(r.m_Velocity, float4());
    c->m_LoopBlendPositionY = c->m_LoopBlendPositionXZ = true;
    r = run.Run(Step(0.2f, 0.4f));
    EXPECT_EQ(r.m_Velocity, float4());
    EXPECT_EQ(r.m_PivotXZWeight, 0.0f);

    c->m_LoopBlendOrientation = c->m_LoopBlendPositionY = c->m_LoopBlendPositionXZ = false;
    EXPECT_NEAR(run.Run(Step(0.2f, 0.4f)).m_MotionX.t.y, 1.0f, 1e-6f);
    c->m_HeightFromFeet = true;
    // The lower (left) foot sits 1.2 below the body.
    EXPECT_NEAR(run.Run(Step(0.2f, 0.4f)).m_MotionX.t.y, -0.2f, 1e-5f);
}

// Once motion curves exist, the root settings must not affect the motion, even though this clip
// has a root curve too. The velocity of 2 is the slope of the motion curve.
TEST(HumanRootMotion, MotionCurveClipIgnoresRootSettings)
{
    MuscleClipBuilder b;
    b.Channel(kMotionCurveStart + 0, 0.0f, 2.0f).ConstantChannel(kMotionCurveStart + 6, 1.0f).ConstantChannel(kRootCurveStart + 1, 1.0f);
    ClipMuscleConstant* c = b.Build();
    HumanRun run(c);
    const RootMotionRecord plain = run.Run(Step(0.2f, 0.4f));
    c->m_HeightFromFeet = c->m_LoopBlendPositionXZ = c->m_LoopBlendOrientation = true;
    c->m_OrientationOffsetY = 45.0f;
    c->m_Level = 2.0f;
    const RootMotionRecord set = run.Run(Step(0.2f, 0.4f));
    EXPECT_EQ(set.m_MotionX.t, plain.m_MotionX.t);
    EXPECT_EQ(set.m_MotionX.q, plain.m_MotionX.q);
    EXPECT_EQ(set.m_Velocity, plain.m_Velocity);
    EXPECT_NEAR(set.m_Velocity.x, 2.0f, 1e-4f);
    EXPECT_EQ(set.m_PivotXZWeight, 0.5f); // left as it was
}

// An empty step must not skip the split between motion and pose, otherwise the character would
// jump to a different root rotation whenever time stands still.
TEST(HumanRootMotion, StandingStepStillReexpressesThePose)
{
    MuscleClipBuilder b;
    HumanRun run(WalkingBody(b, 0.3f));
    const RootMotionRecord r = run.Run(Step(0.4f, 0.4f));
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_EQ(r.m_Velocity, float4());
    EXPECT_EQ(r.m_AngularVelocity, float4());
    Eval e(*run.c);
    const xform body = SampleRootTransform(*run.c, *e.memory, 0.4f);
    ExpectNear4(run.pose.m_RootX.t, float4(), 1e-5f);
    ExpectXformNear(Xf(float4(), quatMul(r.m_MotionX.q, run.pose.m_RootX.q)), Xf(float4(), body.q), 1e-5f);
    EXPECT_GT(std::fabs(run.pose.m_RootX.q.x), 0.1f);
}

TEST(HumanRootMotion, MirrorSwapsFeetAndNegatesX)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* c = WalkingBody(b);
    HumanRun run(c);
    const RootMotionRecord plain = run.Run(Step(0.2f, 0.4f));
    ClipMotionInput in = Step(0.2f, 0.4f);
    in.m_Mirror = 1;
    const RootMotionRecord mirrored = run.Run(in);
    EXPECT_NEAR(mirrored.m_Velocity.x, -plain.m_Velocity.x, 1e-5f);
    EXPECT_NEAR(mirrored.m_Velocity.z, plain.m_Velocity.z, 1e-5f);
    // The feet are symmetric in x, so that check alone could not show a swap. The heights can: at
    // time 0.2 the right foot is at -0.88 and the left at -1.2.
    EXPECT_NEAR(mirrored.m_PrevLeftFootX.t.x, -plain.m_PrevRightFootX.t.x, 1e-5f);
    EXPECT_NEAR(mirrored.m_PrevLeftFootX.t.y, plain.m_PrevRightFootX.t.y, 1e-5f);
    EXPECT_NEAR(mirrored.m_PrevRightFootX.t.y, plain.m_PrevLeftFootX.t.y, 1e-5f);
    // The clip's own mirror flag cancels the input's.
    c->m_Mirror = true;
    EXPECT_NEAR(run.Run(in).m_Velocity.x, plain.m_Velocity.x, 1e-5f);
}

// Targets are given relative to the current motion transform. Index 0 asks for the motion, 1 for
// the body, and the higher ones used here for goals, 2 being the left foot.
TEST(HumanRootMotion, TargetTransforms)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* c = WalkingBody(b, 0.2f);
    HumanRun run(c);
    ClipMotionInput in = Step(0.2f, 0.4f);
    in.m_TargetTime = 1.0f;
    in.m_TargetIndex = 0;
    RootMotionRecord r = run.Run(in);
    // Stop motion: the stop body (start · inverse(delta root)) by heading.
    const xform stopBody = xformMul(c->m_StartX, xform());
    const xform stopMotion = Xf(stopBody.t, HeadingRotation(stopBody.q));
    ExpectXformNear(r.m_TargetX, RelTo(r.m_MotionX, stopMotion), 1e-4f);
    in.m_TargetIndex = 1;
    r = run.Run(in);
    ExpectXformNear(r.m_TargetX, Then(RelTo(r.m_MotionX, stopMotion), RelTo(stopMotion, stopBody)), 1e-4f);

    // A goal target at 0.5: body at that time, then the goal on top.
    Eval e(*c);
    in.m_TargetTime = 0.5f;
    in.m_TargetIndex = 4; // left hand
    r = run.Run(in);
    const xform body = SampleRootTransform(*c, *e.memory, 0.5f);
    const xform motion = Xf(body.t, HeadingRotation(body.q));
    const xform hand = SampleGoalTransform(*c, *e.memory, 2, 0.5f);
    // The chain goes from the current motion to the motion at the target time, from there to the
    // body, then to the hand. Goals are relative to the body, so leaving out the middle step would
    // lose the tilt.
    ExpectXformNear(r.m_TargetX, Then(Then(RelTo(r.m_MotionX, motion), RelTo(motion, body)), hand), 1e-4f);

    // Mirrored, a left-foot target samples the right foot and mirrors it.
    in.m_TargetIndex = 2;
    in.m_Mirror = 1;
    r = run.Run(in);
    const xform right = SampleGoalTransform(*c, *e.memory, 1, 0.5f);
    xform mirroredRight = right;
    mirroredRight.t.x = -right.t.x;
    // Mirroring across x negates the y and z parts of the quaternion. A foot also gets a half turn
    // about y, which is the quaternion (0, 1, 0, 0).
    mirroredRight.q = quatMul(float4(right.q.x, -right.q.y, -right.q.z, right.q.w), float4(0, 1, 0, 0));
    // The record's motion transform enters this product unmirrored. Each relative step is mirrored
    // on its own, which gives the same result as mirroring the finished chain.
    xform rel = RelTo(r.m_MotionX, motion);
    rel.t.x = -rel.t.x;
    rel.q = float4(rel.q.x, -rel.q.y, -rel.q.z, rel.q.w);
    xform in1 = RelTo(motion, body);
    in1.t.x = -in1.t.x;
    in1.q = float4(in1.q.x, -in1.q.y, -in1.q.z, in1.q.w);
    ExpectXformNear(r.m_TargetX, Then(Then(rel, in1), mirroredRight), 1e-4f);
}

TEST(HumanRootMotion, LoopBlendMovesTheTargetByWholeCycles)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* c = WalkingBody(b);
    c->m_LoopTime = true;
    // The cycle ends one unit further along x than it starts.
    c->m_DeltaPose.m_RootX.t = float4(-1.0f, 0.0f, 0.0f, 0.0f);
    HumanRun run(c);
    ClipMotionInput in = Step(0.2f, 0.4f);
    in.m_TargetTime = 0.6f;
    const RootMotionRecord here = run.Run(in);
    in.m_TargetTime = 1.6f;
    // Without loop blending the next cycle's target is not advanced.
    EXPECT_EQ(run.Run(in).m_TargetX.t, here.m_TargetX.t);

    c->m_LoopBlend = true;
    in.m_TargetTime = 0.6f;
    // The reference is taken again after loop blending is switched on, so the two runs compared
    // below differ in target time alone.
    const RootMotionRecord blendHere = run.Run(in);
    in.m_TargetTime = 1.6f;
    const RootMotionRecord next = run.Run(in);
    // One whole cycle K = inverse(start) · stop further.
    const xform start = Xf(c->m_StartX.t, HeadingRotation(c->m_StartX.q));
    xform stopBody = c->m_StartX;
    stopBody.t.x += 1.0f;
    const xform k = RelTo(start, Xf(stopBody.t, HeadingRotation(stopBody.q)));
    const xform cur = blendHere.m_MotionX;
    const xform tgtHere = Then(cur, blendHere.m_TargetX);
    // Both targets are relative to the same current motion. The earlier target is first brought
    // into world space, moved on by the cycle, and then expressed relative to the current motion
    // again.
    ExpectXformNear(next.m_TargetX, RelTo(cur, Then(tgtHere, k)), 1e-4f);
}
