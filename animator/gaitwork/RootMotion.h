#pragma once
// Root motion of one clip: the record a step leaves, clip time from a
// state's normalised time, the motion, root and goal transforms of a clip,
// and the evaluation of generic and humanoid root motion across a step.
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/MuscleClip.h"
#include <cstdint>

namespace gaitwork
{
// How far and how fast the root moved during the last step, the motion
// transforms it was measured between and the previous body and feet.
struct RootMotionRecord
{
    float m_DeltaTime = 0.0f;
    float4 m_Velocity;
    float4 m_AngularVelocity;
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0.0f;
    float m_PivotXZWeight = 0.0f;
};

// What a clip's evaluation takes from its state for one step.
struct ClipMotionInput
{
    float m_CurrentTime = 0.0f;
    float m_PreviousTime = 0.0f;
    // 0 root, 1 body, 2 left foot, 3 right foot, 4 left hand, 5 right hand.
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    // Only the sign is read: negative plays backwards.
    float m_Speed = 1.0f;
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0.0f;
};

// The fixed approximations of the library (not the library's functions):
// sine and cosine of a half angle in turns, and arc sine on 0 to 1.
float PolySin2Pi(float turns);
float PolyCos2Pi(float turns);
float PolyAsin(float s);
// The tangent of half an angle wrapped into one turn, from those sines and
// cosines, the half angle limited just below a quarter turn.
float PolyHalfTangent(float wrappedAngle);

float4 DisplacementFromVelocity(const RootMotionRecord& record);
float4 RotationFromAngularVelocity(const RootMotionRecord& record);
xform DeltaFromVelocities(const RootMotionRecord& record);
// Both give zero when m_DeltaTime is 0 (set it first).
void VelocityFromDisplacement(RootMotionRecord& record, const float4& displacement);
void AngularVelocityFromRotation(RootMotionRecord& record, const float4& rotation);
void VelocitiesFromDelta(RootMotionRecord& record, const xform& delta);
// Moves the selected parts of dst toward src by weight (a copy from 1 on).
// Velocities and gravity: generic, or humanoid with the root bit; motion
// transforms: generic; previous body and target: humanoid with the root bit;
// previous feet: humanoid with their goal bits; pivot weight: humanoid.
void BlendRootMotionRecords(RootMotionRecord& dst, const RootMotionRecord& src, bool generic, bool humanoid,
                            const HumanPoseMask& mask, float weight);

// Clip seconds of a normalised time. position gets the normalised clip
// position used, cycles the whole cycles of (time + cycle offset).
float ClipTimeFromNormalized(bool loop, float normalizedTime, float startTime, float stopTime, float cycleOffset,
                             float speed, bool negativeTime, float* position, float* cycles);

xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
xform SampleRootTransform(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipMemory& memory, int goal, float time);
xform MotionStartTransform(const ClipMuscleConstant& constant);
xform MotionStopTransform(const ClipMuscleConstant& constant);
xform RootStartTransform(const ClipMuscleConstant& constant);
xform RootStopTransform(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
// The record's previous motion, body and feet at the input's previous time.
void PrimePreviousTransforms(const ClipMuscleConstant& constant, const ClipMotionInput& input, RootMotionRecord& record,
                             ClipMemory& memory);
// The pose at the clip's start, from the start values of the value deltas.
void FillStartPose(const ClipMuscleConstant& constant, HumanPose& pose);

// The heading of q: its rotation about the vertical axis, tilt removed.
float4 HeadingRotation(const float4& q);
// X composed with itself count times (identity below 1, X itself at 1).
// Powers are taken by squaring, so a huge count costs a few dozen products.
xform CyclePower(const xform& x, uint32_t count);
// Delta from previous to current across n loop boundaries, entering cycles
// at entry and leaving them at exit.
xform LoopedDeltaTransform(const xform& current, const xform& previous, const xform& entry, const xform& exit, uint32_t n);

// Motion transform, start, stop, step time and velocities of a clip played
// without a human description (from its motion curves, else its root
// curves).
void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, RootMotionRecord& record,
                               ClipMemory& memory);
// The humanoid evaluation: values are the clip's sampled curves; pose is
// filled from them and re-expressed relative to the motion.
void EvaluateHumanRootMotion(const ClipMuscleConstant& constant, const ClipMotionInput& input, const float* values,
                             uint32_t valueCount, RootMotionRecord& record, HumanPose& pose, ClipMemory& memory);
} // namespace gaitwork
