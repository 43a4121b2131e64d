/*
 * Turns a clip's motion, root and goal curves into the movement of one step, stored in the record
 * as velocities over a delta time. Both evaluators map normalised times to clip times, obtain a
 * previous and a current transform, take the delta between them, stitched over loop boundaries,
 * and let FinishStep divide it by the elapsed time. The generic one samples both ends itself. The
 * humanoid one reads the previous end from the record, which must be filled first, as
 * PrimePreviousTransforms does, and also rewrites the pose relative to the motion.
 */
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/Angles.h"
#include <cmath>
#include <initializer_list>

namespace gaitwork
{
namespace
{
const float kTwoPow23 = 8388608.0f;
// Whole cycles a single step may cross; beyond it the count stops growing.
const float kMaxCycleCount = 16777216.0f;

float Nearest(float x)
{
    // Adding 2^23 with the sign of x pushes the fraction out of the float, and subtracting it
    // again leaves the nearest integer: 2.3 gives 2 and -2.7 gives -3. This holds for magnitudes
    // below 2^23 and needs the two operations kept in this order in single precision.
    const float big = std::copysign(kTwoPow23, x);
    return (x + big) - big;
}

float Poly(float u)
{
    // Approximates sin(2 pi u) for u from -0.25 to 0.25; u = 0.25 comes out as 1. Callers fold
    // their argument into that range first.
    const float u2 = u * u;
    return u * (6.2831855f + u2 * (-41.283184f + u2 * 76.03546f));
}

float Length3(const float4& v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

xform Identity() { return xform(); }

// A·B and inverse(A)·B for unit scales (translation and rotation only).
xform Mul1(const xform& a, const xform& b)
{
    // The scales of a and b are not read; the result keeps the scale of a new xform, so callers
    // that need one must put it back.
    xform r;
    r.t = a.t + quatRotate(a.q, b.t);
    r.q = quatNormalize(quatMul(a.q, b.q));
    return r;
}

xform InvMul1(const xform& a, const xform& b)
{
    xform r;
    r.t = quatRotate(quatConj(a.q), b.t - a.t);
    r.q = quatNormalize(quatMul(quatConj(a.q), b.q));
    return r;
}

// The inverse with scale.
xform Inverse(const xform& a)
{
    xform r;
    // Undoes translation, then rotation, then scale, which is why the rotated translation is
    // divided by the scale. No scale lane may be zero, w included.
    const float4 t = quatRotate(quatConj(a.q), -a.t);
    r.t = float4(t.x / a.s.x, t.y / a.s.y, t.z / a.s.z, 0.0f);
    r.q = quatConj(a.q);
    r.s = float4(1.0f / a.s.x, 1.0f / a.s.y, 1.0f / a.s.z, 1.0f / a.s.w);
    return r;
}

// W(X, p): the transform moved only part of the way.
xform Weighted(const xform& x, float p)
{
    // A translation of (2, 0, 0) at p = 0.25 becomes (0.5, 0, 0). The scale of x is not carried
    // over.
    xform r;
    r.t = x.t * p;
    r.q = quatNormalize(quatWeight(x.q, p));
    return r;
}

xform Headed(const xform& x)
{
    // Position and scale stay; the rotation loses its tilt and keeps its turn about y.
    xform r = x;
    r.q = HeadingRotation(x.q);
    return r;
}

// Mirror across the x = 0 plane of a rotation.
float4 MirrorQ(const float4& q) { return float4(q.x, -q.y, -q.z, q.w); }

float4 LerpLinear(const float4& d, const float4& s, float w) { return d + (s - d) * w; }

void BlendX(xform& d, const xform& s, float w)
{
    d.t = LerpLinear(d.t, s.t, w);
    d.q = quatLerpAligned(d.q, s.q, w);
    d.s = LerpLinear(d.s, s.s, w);
}

xform ChannelTransform(const ClipMuscleConstant& constant, ClipMemory& memory, int base, float time)
{
    const Clip* clip = constant.m_Clip.Get();
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        // Seven channels in a row from base: three of position, four of rotation. An unmapped one
        // takes its identity value, 0 or 1 for the rotation's w, so a clip with none of them
        // mapped yields the identity.
        const int32_t index = constant.m_IndexArray[base + i];
        if (index < 0 || clip == nullptr)
            v[i] = i == 6 ? 1.0f : 0.0f;
        else
            v[i] = SampleClipCurve(*clip, time, memory, uint32_t(index));
    }
    xform x;
    x.t = float4(v[0], v[1], v[2], 0.0f);
    x.q = quatNormalize(float4(v[3], v[4], v[5], v[6]));
    return x;
}

xform DeltaTransform(const ClipMuscleConstant& constant, int base, bool stop)
{
    // Reads the stored start or stop values instead of sampling, so it needs no ClipMemory and
    // does not move the read position. An index past the delta count is treated as unmapped.
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    float v[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[base + i];
        if (index < 0 || deltas == nullptr || uint32_t(index) >= constant.m_ValueArrayDeltaCount)
            v[i] = i == 6 ? 1.0f : 0.0f;
        else
            v[i] = stop ? deltas[index].m_Stop : deltas[index].m_Start;
    }
    xform x;
    x.t = float4(v[0], v[1], v[2], 0.0f);
    x.q = quatNormalize(float4(v[3], v[4], v[5], v[6]));
    return x;
}

bool AnyChannel(const ClipMuscleConstant& constant, int base)
{
    for (int i = 0; i < 7; ++i)
        if (constant.m_IndexArray[base + i] != -1)
            return true;
    return false;
}

// Boundary count of a step from whole-cycle counts; false when either is
// not finite (the step then has no delta).
bool CycleCount(float from, float to, uint32_t* count)
{
    const float diff = to - from;
    if (!std::isfinite(diff))
        return false;
    float n = std::fabs(diff);
    // Capped before the conversion, because a float too large for uint32_t has no defined result
    // there. The sign is already dropped; StepDelta judges the direction itself.
    if (n > kMaxCycleCount)
        n = kMaxCycleCount;
    *count = uint32_t(n);
    return true;
}

// The orientation offset about y and the position offset of a clip's root
// settings, from its start transform.
struct RootOffset
{
    float4 o = kQuatIdentity;
    float4 p;
};

RootOffset MakeRootOffset(const ClipMuscleConstant& constant, const xform& start)
{
    RootOffset r;
    // The offset is stored in degrees. At 90 the half tangent is 1, and (0, 1, 0, 1) normalised is
    // a quarter turn about y.
    const float wrapped = WrapAngle(constant.m_OrientationOffsetY * 0.017453292f);
    r.o = quatNormalize(float4(0.0f, PolyHalfTangent(wrapped), 0.0f, 1.0f));
    // Taking the start rotation out first makes the start face exactly the offset angle once
    // ApplyRootOffset has run.
    if (constant.m_KeepOriginalOrientation)
        r.o = quatNormalize(quatMul(r.o, quatConj(start.q)));
    // With the flag set, a start height of 0.9 and a level of 0.1 give -0.8, which puts the start
    // at 0.1. Without it the level is simply added to the height.
    r.p.y = constant.m_Level - (constant.m_KeepOriginalPositionY ? start.t.y : 0.0f);
    if (constant.m_KeepOriginalPositionXZ)
    {
        r.p.x = -start.t.x;
        r.p.z = -start.t.z;
    }
    return r;
}

void ApplyRootOffset(const RootOffset& r, xform& x)
{
    // The position is shifted but not turned by the offset rotation; that acts on the orientation
    // alone.
    x.t = x.t + r.p;
    x.q = quatNormalize(quatMul(r.o, x.q));
}

void PinToStart(const ClipMuscleConstant& constant, const xform& start, xform& x)
{
    // A component set equal to the start contributes no movement to the delta. In the humanoid
    // evaluator it then shows up in the body's transform relative to the motion, so the pose still
    // carries it.
    if (constant.m_LoopBlendOrientation)
        x.q = start.q;
    if (constant.m_LoopBlendPositionY)
        x.t.y = start.t.y;
    if (constant.m_LoopBlendPositionXZ)
    {
        x.t.x = start.t.x;
        x.t.z = start.t.z;
    }
}

// Delta from previous to current: stitched across loop boundaries on a
// looping clip, the identity for a standing step of one that does not loop.
xform StepDelta(const ClipMuscleConstant& constant, const ClipMotionInput& input, const xform& start, const xform& stop,
                const xform& previous, const xform& current, float wPrev, float wCur)
{
    if (!std::isfinite(input.m_CurrentTime) || !std::isfinite(input.m_PreviousTime))
        return Identity();
    if (constant.m_LoopTime)
    {
        uint32_t n = 0;
        if (!CycleCount(wPrev, wCur, &n))
            return Identity();
        // Negative speed makes rising time run the clip from stop to start, so a boundary is left
        // at the start and entered at the stop. Falling cycles at negative speed run forwards
        // again, hence the comparison of the two signs.
        const bool backwards = (wCur - wPrev < 0.0f) != (input.m_Speed < 0.0f);
        return backwards ? LoopedDeltaTransform(current, previous, stop, start, n)
                         : LoopedDeltaTransform(current, previous, start, stop, n);
    }
    if (input.m_PreviousTime == input.m_CurrentTime)
        return Identity();
    return InvMul1(previous, current);
}

// The rotation of a delta reduced through its rotation vector.
float4 RotationVector(const float4& q)
{
    // Dividing by w gives half-angle tangents, the same for q and -q. Callers can then clear the x
    // and z parts and normalise with w = 1 to keep just the turn about y.
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

void FinishStep(const ClipMuscleConstant& constant, const ClipMotionInput& input, RootMotionRecord& record, const xform& delta)
{
    float dt = 0.0f;
    // Normalised progress times clip length over speed: from 0.5 to 0.75 in a 2 second clip at
    // speed 2 is 0.25 * 2 / 2 = 0.25 seconds. At speed 0 the time stays 0 and both velocities
    // become zero.
    if (input.m_Speed != 0.0f)
        dt = (input.m_CurrentTime - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.m_Speed);
    if (!std::isfinite(dt))
        dt = 0.0f;
    // Must be stored before the two calls below, which divide by it.
    record.m_DeltaTime = dt;
    VelocityFromDisplacement(record, delta.t);
    AngularVelocityFromRotation(record, delta.q);
}
} // namespace

// h is in turns. Its distance to the nearest whole turn is at most 0.5, so Poly gets a value from
// -0.25 to 0.25: h = 1 gives Poly(0.25) = 1, h = 0.5 gives Poly(-0.25) = -1.
float PolyCos2Pi(float h) { return Poly(0.25f - std::fabs(h - Nearest(h))); }

float PolySin2Pi(float h)
{
    // Sine is the cosine a quarter turn later: h = 0.25 shifts to 0 and gives 1.
    const float shifted = h - 0.25f;
    return Poly(0.25f - std::fabs(shifted - Nearest(shifted)));
}

float PolyHalfTangent(float wrappedAngle)
{
    // Expects an angle already wrapped to half a turn either way. The clamp holds the half angle
    // just short of 90 degrees, where the cosine it divides by reaches zero.
    float half = wrappedAngle * 0.5f;
    if (half > 1.5707954f)
        half = 1.5707954f;
    if (half < -1.5707954f)
        half = -1.5707954f;
    const float turns = half * kInverseTwoPi;
    return PolySin2Pi(turns) / PolyCos2Pi(turns);
}

// Takes s from 0 to 1 and handles no sign; above 1 the root has a negative argument.
float PolyAsin(float s) { return 1.57046f - std::sqrt(1.0f - s) * (1.57046f - 0.202755f * s + 0.0472596f * (s * s)); }

float4 DisplacementFromVelocity(const RootMotionRecord& record) { return record.m_Velocity * record.m_DeltaTime; }

float4 RotationFromAngularVelocity(const RootMotionRecord& record)
{
    const float4 r = record.m_AngularVelocity * record.m_DeltaTime;
    const float theta = Length3(r);
    // Written as a negation so that NaN takes this way out as well as zero, which could not be
    // divided by below.
    if (!(theta > 0.0f))
        return kQuatIdentity;
    // Half the angle, in turns. An angular velocity of (0, pi, 0) over 0.5 seconds is a quarter
    // turn: h = 0.125, and the result is about (0, 0.707, 0, 0.707).
    const float h = (theta * 0.5f) * kInverseTwoPi;
    const float s = PolySin2Pi(h) / theta;
    return float4(s * r.x, s * r.y, s * r.z, PolyCos2Pi(h));
}

xform DeltaFromVelocities(const RootMotionRecord& record)
{
    xform x;
    x.t = DisplacementFromVelocity(record);
    x.t.w = 0.0f;
    x.q = RotationFromAngularVelocity(record);
    return x;
}

void VelocityFromDisplacement(RootMotionRecord& record, const float4& displacement)
{
    // A step without duration has no velocity; dividing would give infinities that spread through
    // later blends.
    if (record.m_DeltaTime == 0.0f)
    {
        record.m_Velocity = float4();
        return;
    }
    const float dt = record.m_DeltaTime;
    record.m_Velocity = float4(displacement.x / dt, displacement.y / dt, displacement.z / dt, displacement.w / dt);
}

void AngularVelocityFromRotation(RootMotionRecord& record, const float4& rotation)
{
    const float4 q = quatNormalize(rotation);
    // The length of the vector part is the sine of the half angle, and w is not consulted, so it
    // should not be negative. Both evaluators ensure that by rebuilding the rotation from tangents
    // with w = 1. A quarter turn has s = 0.707 and gives 2 * pi / 4 over the delta time.
    float s = Length3(q);
    if (record.m_DeltaTime == 0.0f || !(s > 0.0f))
    {
        record.m_AngularVelocity = float4();
        return;
    }
    // Rounding can leave the length a hair above 1, outside the arc sine.
    if (s > 1.0f)
        s = 1.0f;
    const float scale = 2.0f * PolyAsin(s) / s / record.m_DeltaTime;
    record.m_AngularVelocity = float4(q.x * scale, q.y * scale, q.z * scale, 0.0f);
}

void VelocitiesFromDelta(RootMotionRecord& record, const xform& delta)
{
    VelocityFromDisplacement(record, delta.t);
    AngularVelocityFromRotation(record, delta.q);
}

void BlendRootMotionRecords(RootMotionRecord& dst, const RootMotionRecord& src, bool generic, bool humanoid,
                            const HumanPoseMask& mask, float weight)
{
    if (!generic && !humanoid)
        return;
    const bool root = mask.test(HumanPoseMask::kRootBit);
    // At full weight the source is copied, so dst takes its exact values with no rounding from the
    // interpolation. The delta time and m_PrevMotionX are not blended and stay as dst has them.
    const bool copy = weight >= 1.0f;
    auto blendF = [&](float& d, float s) { d = copy ? s : d + weight * (s - d); };
    auto blend4 = [&](float4& d, const float4& s) { d = copy ? s : LerpLinear(d, s, weight); };
    auto blendX = [&](xform& d, const xform& s) {
        if (copy)
            d = s;
        else
            BlendX(d, s, weight);
    };
    // A generic blend ignores the mask here; a purely humanoid one needs the root bit.
    if (generic || (humanoid && root))
    {
        blend4(dst.m_Velocity, src.m_Velocity);
        blend4(dst.m_AngularVelocity, src.m_AngularVelocity);
        blendF(dst.m_GravityWeight, src.m_GravityWeight);
    }
    if (generic)
    {
        blendX(dst.m_MotionX, src.m_MotionX);
        blendX(dst.m_MotionStartX, src.m_MotionStartX);
        blendX(dst.m_MotionStopX, src.m_MotionStopX);
    }
    if (humanoid)
    {
        if (root)
        {
            blendX(dst.m_PrevRootX, src.m_PrevRootX);
            blendX(dst.m_TargetX, src.m_TargetX);
        }
        if (HumanPoseMaskHasLeftFootGoal(mask))
            blendX(dst.m_PrevLeftFootX, src.m_PrevLeftFootX);
        if (HumanPoseMaskHasRightFootGoal(mask))
            blendX(dst.m_PrevRightFootX, src.m_PrevRightFootX);
        blendF(dst.m_PivotXZWeight, src.m_PivotXZWeight);
    }
}

float ClipTimeFromNormalized(bool loop, float normalizedTime, float startTime, float stopTime, float cycleOffset,
                             float speed, bool negativeTime, float* position, float* cycles)
{
    float whole = 0.0f;
    // modf truncates towards zero and keeps the sign: 2.25 splits into 0.25 and 2, while -0.25
    // stays -0.25 with no whole cycle. The clamped value used by clips that do not loop leaves the
    // cycle offset out.
    const float wrapped = std::modf(normalizedTime + cycleOffset, &whole);
    const float clamped = normalizedTime < 0.0f ? 0.0f : (normalizedTime > 1.0f ? 1.0f : normalizedTime);
    float p = loop ? wrapped : clamped;
    // Moves a negative fraction into the cycle, -0.25 to 0.75. The caller decides on the flag, so
    // that both ends of a step are treated alike.
    if (loop && negativeTime)
        p = p + 1.0f;
    // Reversed playback reads the clip from its end: position 0.25 becomes 0.75. The sign bit is
    // tested, so a speed of -0.0 reverses too.
    if (std::signbit(speed))
        p = 1.0f - p;
    if (position != nullptr)
        *position = p;
    if (cycles != nullptr)
        *cycles = whole;
    return startTime + (stopTime - startTime) * p;
}

xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return ChannelTransform(constant, memory, kMotionCurveStart, time);
}

xform SampleRootTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return ChannelTransform(constant, memory, kRootCurveStart, time);
}

xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float time)
{
    // The mask keeps the index within the four goals; goal 1 starts at channel 21.
    return ChannelTransform(constant, memory, kGoalCurveStart + 7 * (goal & 3), time);
}

xform MotionStartTransform(const ClipMuscleConstant& constant) { return DeltaTransform(constant, kMotionCurveStart, false); }
xform MotionStopTransform(const ClipMuscleConstant& constant) { return DeltaTransform(constant, kMotionCurveStart, true); }
xform RootStartTransform(const ClipMuscleConstant& constant) { return DeltaTransform(constant, kRootCurveStart, false); }
xform RootStopTransform(const ClipMuscleConstant& constant) { return DeltaTransform(constant, kRootCurveStart, true); }
bool HasMotionCurves(const ClipMuscleConstant& constant) { return AnyChannel(constant, kMotionCurveStart); }
bool HasRootCurves(const ClipMuscleConstant& constant) { return AnyChannel(constant, kRootCurveStart); }

void PrimePreviousTransforms(const ClipMuscleConstant& constant, const ClipMotionInput& input, RootMotionRecord& record,
                             ClipMemory& memory)
{
    // Uses the same offsets and the sign of the current time, as the evaluators do, so that the
    // previous end matches the current one. The foot goals are stored as sampled, relative to the
    // root.
    const float time = ClipTimeFromNormalized(constant.m_LoopTime, input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime,
                                              constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed,
                                              input.m_CurrentTime < 0.0f, nullptr, nullptr);
    record.m_PrevMotionX = SampleMotionTransform(constant, memory, time);
    record.m_PrevRootX = SampleRootTransform(constant, memory, time);
    record.m_PrevLeftFootX = SampleGoalTransform(constant, memory, 0, time);
    record.m_PrevRightFootX = SampleGoalTransform(constant, memory, 1, time);
}

void FillStartPose(const ClipMuscleConstant& constant, HumanPose& pose) { HumanPoseFromValueDeltas(constant, false, pose); }

float4 HeadingRotation(const float4& q)
{
    // Where the rotation takes the up axis. Turning that back onto the vertical removes the tilt,
    // and a rotation that leaves the vertical in place can only be a turn about y.
    const float4 u = quatRotate(q, float4(0.0f, 1.0f, 0.0f, 0.0f));
    // Shortest arc taking u onto the vertical: cross(u, y), dot(u, y) + |u|.
    const float4 f = quatNormalize(float4(-u.z, 0.0f, u.x, u.y + Length3(u)));
    return quatNormalize(quatMul(f, q));
}

xform CyclePower(const xform& x, uint32_t count)
{
    if (count < 1)
        return Identity();
    if (count == 1)
        return x;
    xform base = x;
    // Mul1 ignores scale, so the powers are kept at unit scale; a count of 1 has already returned
    // x with its own.
    base.s = kScaleOne;
    xform result;
    bool any = false;
    while (count != 0)
    {
        // Repeated squaring: a count of 5, binary 101, multiplies x by x^4, so large cycle counts
        // cost few products.
        if (count & 1u)
        {
            result = any ? Mul1(result, base) : base;
            any = true;
        }
        count >>= 1;
        if (count != 0)
            base = Mul1(base, base);
    }
    return result;
}

xform LoopedDeltaTransform(const xform& current, const xform& previous, const xform& entry, const xform& exit, uint32_t n)
{
    if (n == 0)
        return InvMul1(previous, current);
    // The step runs from previous to the exit, through n - 1 whole cycles, then from the entry to
    // current. On a clip moving from 0 to 2 along one axis, previous 1.5 and current 0.5 give 0.5
    // + 0.5 = 1 for n = 1, and 0.5 + 2 * 2 + 0.5 = 5 for n = 3.
    const xform toExit = InvMul1(previous, exit);
    const xform fromEntry = InvMul1(entry, current);
    if (n == 1)
        return Mul1(toExit, fromEntry);
    return Mul1(Mul1(toExit, CyclePower(InvMul1(entry, exit), n - 1)), fromEntry);
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, RootMotionRecord& record,
                               ClipMemory& memory)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    // Cleared before the early return, so a clip with neither kind of curve reports no movement;
    // the rest of the record is left as it was.
    record.m_Velocity = float4();
    record.m_AngularVelocity = float4();
    record.m_MotionX = Identity();
    if (!hasMotion && !hasRoot)
        return;

    const bool negative = input.m_CurrentTime < 0.0f;
    const float offset = constant.m_CycleOffset + input.m_CycleOffset;
    float wPrev = 0.0f;
    float wCur = 0.0f;
    const float prevTime = ClipTimeFromNormalized(constant.m_LoopTime, input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime,
                                                  offset, input.m_Speed, negative, nullptr, &wPrev);
    const float curTime = ClipTimeFromNormalized(constant.m_LoopTime, input.m_CurrentTime, constant.m_StartTime, constant.m_StopTime,
                                                 offset, input.m_Speed, negative, nullptr, &wCur);
    xform start, stop, previous, current;
    // Motion curves win over root curves and are used as they are. Without them the motion is
    // derived from the root, reduced to its heading.
    if (hasMotion)
    {
        start = MotionStartTransform(constant);
        stop = MotionStopTransform(constant);
        previous = SampleMotionTransform(constant, memory, prevTime);
        current = SampleMotionTransform(constant, memory, curTime);
    }
    else
    {
        start = Headed(RootStartTransform(constant));
        stop = Headed(RootStopTransform(constant));
        previous = Headed(SampleRootTransform(constant, memory, prevTime));
        current = Headed(SampleRootTransform(constant, memory, curTime));
        // Computed from the start before the start itself is shifted; the pinning after it then
        // uses the shifted start as its reference.
        const RootOffset offsets = MakeRootOffset(constant, start);
        ApplyRootOffset(offsets, start);
        ApplyRootOffset(offsets, stop);
        ApplyRootOffset(offsets, previous);
        ApplyRootOffset(offsets, current);
        PinToStart(constant, start, stop);
        PinToStart(constant, start, previous);
        PinToStart(constant, start, current);
    }
    record.m_MotionX = current;
    record.m_MotionStartX = start;
    record.m_MotionStopX = stop;

    xform delta = StepDelta(constant, input, start, stop, previous, current, wPrev, wCur);
    float4 v = RotationVector(delta.q);
    // Depends on the root channels alone, so a clip that also has motion curves gets it too.
    // Root-derived transforms were pinned above; for motion curves this is the step that removes
    // the locked movement.
    if (hasRoot)
    {
        v.x = 0.0f;
        v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (constant.m_LoopBlendOrientation)
            v = float4();
    }
    delta.q = quatNormalize(float4(v.x, v.y, v.z, 1.0f));
    FinishStep(constant, input, record, delta);
}

void EvaluateHumanRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values,
                             uint32_t valueCount, RootMotionRecord& record, HumanPose& pose, ClipMemory& memory)
{
    const bool loop = constant.m_LoopTime;
    const bool negative = input.m_CurrentTime < 0.0f;
    const float offset = constant.m_CycleOffset + input.m_CycleOffset;
    float pPrev = 0.0f, wPrev = 0.0f, pCur = 0.0f, wCur = 0.0f;
    // The returned time is not needed, since the previous transforms come from the record; the
    // position and cycle count are.
    ClipTimeFromNormalized(loop, input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime, offset, input.m_Speed, negative,
                           &pPrev, &wPrev);
    const float curTime = ClipTimeFromNormalized(loop, input.m_CurrentTime, constant.m_StartTime, constant.m_StopTime, offset,
                                                 input.m_Speed, negative, &pCur, &wCur);
    const bool hasMotion = HasMotionCurves(constant);
    // Mirroring in both the clip and the input cancels out.
    const bool mirror = constant.m_Mirror != (input.m_Mirror != 0);
    // 0 targets the motion itself, 1 the body, and 2 to 5 the four goals; values outside are
    // clamped.
    const int32_t targetIndex = input.m_TargetIndex < 0 ? 0 : (input.m_TargetIndex > 5 ? 5 : input.m_TargetIndex);

    // The delta pose's root leads from the stop to the start, so its inverse applied after the
    // start gives the body at the stop.
    const xform stopX = xformMul(constant.m_StartX, Inverse(constant.m_DeltaPose.m_RootX));
    const xform prevBody = record.m_PrevRootX;
    xform prevLeft = record.m_PrevLeftFootX;
    xform prevRight = record.m_PrevRightFootX;
    HumanPoseFromClipValues(constant, values, valueCount, pose);
    const xform curBody = pose.m_RootX;

    xform start, stop, prev, cur;
    float4 leftStop, rightStop;
    if (hasMotion)
    {
        start = MotionStartTransform(constant);
        stop = MotionStopTransform(constant);
        prev = record.m_PrevMotionX;
        cur = SampleMotionTransform(constant, memory, curTime);
    }
    else
    {
        start = Headed(constant.m_StartX);
        stop = Headed(stopX);
        prev = Headed(prevBody);
        cur = Headed(curBody);
        if (constant.m_HeightFromFeet)
        {
            // The same reasoning for a foot: its start undone by its delta is the foot at the
            // stop, placed in the space of the body.
            leftStop = xformMul(xformMul(stopX, constant.m_LeftFootStartX), Inverse(constant.m_DeltaPose.m_GoalArray[0].m_X)).t;
            rightStop = xformMul(xformMul(stopX, constant.m_RightFootStartX), Inverse(constant.m_DeltaPose.m_GoalArray[1].m_X)).t;
        }
    }

    // Where the target is at the target time.
    float pTgt = 1.0f, wTgt = 0.0f, targetTime = constant.m_StopTime;
    xform targetBody, target;
    float4 leftTgt, rightTgt;
    // At exactly 1 the target is the clip's stop, already known from the constant, so body and
    // motion need no sampling.
    if (input.m_TargetTime == 1.0f)
    {
        targetBody = stopX;
        target = stop;
        leftTgt = leftStop;
        rightTgt = rightStop;
    }
    else
    {
        targetTime = ClipTimeFromNormalized(loop, input.m_TargetTime, constant.m_StartTime, constant.m_StopTime, offset, input.m_Speed,
                                            input.m_TargetTime < 0.0f, &pTgt, &wTgt);
        targetBody = SampleRootTransform(constant, memory, targetTime);
        leftTgt = xformMul(targetBody, SampleGoalTransform(constant, memory, 0, targetTime)).t;
        rightTgt = xformMul(targetBody, SampleGoalTransform(constant, memory, 1, targetTime)).t;
        target = hasMotion ? SampleMotionTransform(constant, memory, targetTime) : Headed(targetBody);
    }
    int goal = 0;
    xform goalTarget;
    if (targetIndex >= 2)
    {
        goal = targetIndex - 2;
        // The clip is sampled unmirrored, so a mirrored target reads its partner: goal 0 swaps
        // with 1, and 2 with 3.
        if (mirror)
            goal ^= 1;
        goalTarget = SampleGoalTransform(constant, memory, goal, targetTime);
    }

    if (!hasMotion)
    {
        if (constant.m_HeightFromFeet)
        {
            // Drops the motion's height to the lowest of the body and both feet: body 0.9 with
            // feet at 0.1 and 0.3 gives 0.1. The target compares with the higher foot and gets
            // 0.3.
            auto lower = [](xform& x, float a, float b) { x.t.y = std::fmin(x.t.y, std::fmin(a, b)); };
            lower(start, xformMul(constant.m_StartX, constant.m_LeftFootStartX).t.y,
                  xformMul(constant.m_StartX, constant.m_RightFootStartX).t.y);
            lower(stop, leftStop.y, rightStop.y);
            lower(prev, xformMul(prevBody, prevLeft).t.y, xformMul(prevBody, prevRight).t.y);
            lower(cur, xformMul(curBody, pose.m_GoalArray[0].m_X).t.y, xformMul(curBody, pose.m_GoalArray[1].m_X).t.y);
            target.t.y = std::fmin(target.t.y, std::fmax(leftTgt.y, rightTgt.y));
        }
        // Has to follow the lowering, so that the offset is measured from the height just chosen.
        const RootOffset offsets = MakeRootOffset(constant, start);
        for (xform* x : {&start, &stop, &prev, &cur, &target})
            ApplyRootOffset(offsets, *x);
        for (xform* x : {&stop, &prev, &cur, &target})
            PinToStart(constant, start, *x);
        record.m_PivotXZWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // The body as seen from the motion: cur times curIn is curBody again. Whatever the motion
    // leaves out, such as tilt or a pinned axis, is held here.
    xform prevIn = InvMul1(prev, prevBody);
    xform curIn = InvMul1(cur, curBody);
    xform targetIn = InvMul1(target, targetBody);

    if (loop && constant.m_LoopBlend)
    {
        // Spreads the gap between the clip's stop and start over the cycle: nothing is added at
        // position 0 and the full difference at 1, so the last pose meets the first.
        HumanPose bend;
        HumanPoseWeight(bend, constant.m_DeltaPose, pCur);
        HumanPoseAdd(pose, pose, bend);
        prevLeft = xformMul(prevLeft, Weighted(constant.m_DeltaPose.m_GoalArray[0].m_X, pPrev));
        prevRight = xformMul(prevRight, Weighted(constant.m_DeltaPose.m_GoalArray[1].m_X, pPrev));
        // The body relative to the motion at the start and at the stop. The mismatch carries the
        // second onto the first, b1 times mismatch being b0, and is weighted by the position of
        // each sample.
        const xform b0 = InvMul1(start, constant.m_StartX);
        const xform b1 = InvMul1(stop, stopX);
        const xform mismatch = InvMul1(b1, b0);
        prevIn = Mul1(prevIn, Weighted(mismatch, pPrev));
        curIn = Mul1(curIn, Weighted(mismatch, pCur));
        targetIn = Mul1(targetIn, Weighted(mismatch, pTgt));
        uint32_t cycles = 0;
        // Just a target at least one whole cycle ahead is moved on: from cycle 1 to 3 it gains the
        // clip's start-to-stop movement twice.
        if (std::isfinite(wTgt - wCur) && wTgt - wCur >= 1.0f)
            CycleCount(wCur, wTgt, &cycles);
        target = xformMul(target, CyclePower(InvMul1(start, stop), cycles));
        if (targetIndex >= 2)
            goalTarget = xformMul(goalTarget, Weighted(constant.m_DeltaPose.m_GoalArray[goal].m_X, pTgt));
    }

    // From here on the pose's root is relative to the motion, with the scale of a new xform. The
    // goals, until now relative to the body, are moved into the same space and keep their scale.
    pose.m_RootX = xform();
    pose.m_RootX.t = curIn.t;
    pose.m_RootX.q = curIn.q;
    for (HumanGoal& g : pose.m_GoalArray)
    {
        g.m_X.t = curIn.t + quatRotate(curIn.q, g.m_X.t);
        g.m_X.q = quatNormalize(quatMul(curIn.q, g.m_X.q));
    }
    auto inPrev = [&prevIn](const xform& foot) {
        xform r = Mul1(prevIn, foot);
        r.s = foot.s;
        return r;
    };
    // The feet were read relative to the body and are written relative to the previous motion. The
    // record must therefore be filled afresh before it serves as input again.
    record.m_PrevLeftFootX = inPrev(prevLeft);
    record.m_PrevRightFootX = inPrev(prevRight);

    xform delta = StepDelta(constant, input, start, stop, prev, cur, wPrev, wCur);
    float4 v = RotationVector(delta.q);
    // The delta of real motion curves keeps its full rotation and translation; a derived one is
    // cut to the turn about y and the axes that are not locked.
    if (!hasMotion)
    {
        v.x = 0.0f;
        v.z = 0.0f;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
        if (constant.m_LoopBlendOrientation)
            v = float4();
    }
    delta.q = quatNormalize(float4(v.x, v.y, v.z, 1.0f));

    // The target relative to the current motion, mirrored with the rest.
    xform targetX = InvMul1(cur, target);
    if (mirror)
    {
        targetX.t.x = -targetX.t.x;
        targetX.q = MirrorQ(targetX.q);
        if (targetIndex >= 1)
        {
            targetIn.t.x = -targetIn.t.x;
            targetIn.q = MirrorQ(targetIn.q);
        }
        if (targetIndex >= 2)
        {
            // Reflection alone leaves a goal's axes facing the wrong way for the opposite limb, so
            // a half turn is added: about y for the first two goals, about z for the other two.
            const float4 k = targetIndex <= 3 ? float4(0.0f, 1.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 1.0f, 0.0f);
            goalTarget.t.x = -goalTarget.t.x;
            goalTarget.q = quatMul(MirrorQ(goalTarget.q), k);
        }
    }
    // The target is built as a chain, motion to body to goal, and each index adds one link to the
    // one before.
    if (targetIndex >= 1)
        targetX = Mul1(targetX, targetIn);
    if (targetIndex >= 2)
    {
        targetX = Mul1(targetX, goalTarget);
        // Mul1 drops scale, so the goal's own is put back.
        targetX.s = goalTarget.s;
    }
    record.m_TargetX = targetX;

    // Comes after the work in the clip's own space and before FinishStep, so the velocities are
    // mirrored as well. The stored m_MotionX is not.
    if (mirror)
    {
        HumanPoseMirror(pose);
        delta.t.x = -delta.t.x;
        delta.q = MirrorQ(delta.q);
        auto mirrorFoot = [](const xform& foot) {
            xform r = foot;
            r.t.x = -r.t.x;
            r.q = quatMul(MirrorQ(foot.q), float4(0.0f, 1.0f, 0.0f, 0.0f));
            return r;
        };
        // Kept aside because the next line overwrites it before the right foot is derived from it.
        const xform left = record.m_PrevLeftFootX;
        record.m_PrevLeftFootX = mirrorFoot(record.m_PrevRightFootX);
        record.m_PrevRightFootX = mirrorFoot(left);
    }

    record.m_MotionX = cur;
    FinishStep(constant, input, record, delta);
}
} // namespace gaitwork
