#pragma once
// The clip data the Animator plays (streamed, dense and constant curves), the
// clip's muscle constant around it, and their sampling.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

namespace gaitwork
{
// A curve's value at the clip's start and stop.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
};

// Keyed cubic segments as 32-bit words, frame after frame in ascending time:
// frame time (float), key count K, then K keys of {curve index, a, b, c, d}.
// A key holds its curve from the frame time t0 to the curve's next key:
// ((a dt + b) dt + c) dt + d with dt = t - t0.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;
};

// Values sampled at a fixed rate, frame-major (frame f, curve c at
// f * m_CurveCount + c), interpolated linearly.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
};

// One value per curve.
struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;
};

// The curves of a clip in one index space: streamed, then dense, then
// constant curves; the binding names what each value drives.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
};

// A clip as the skeletal system plays it. A new constant has no Clip, a stop
// time of 1, no channel mapped (every index -1) and keeps its original
// vertical position.
struct ClipMuscleConstant
{
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed = float4(0.0f, 0.0f, 0.0f, 0.0f);
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    // The clip curve of each muscle-curve channel, -1 where none.
    int32_t m_IndexArray[kMuscleCurveCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
};

// Whether every frame of the words lies inside them and every key names a
// curve below curveCount (a final frame may be cut short only if no time can
// reach it; the scan stops at the data's end either way).
bool CheckStreamedData(const uint32_t* words, uint32_t wordCount, uint32_t curveCount);
// Dense curves the part can give: 0 when it has no frame or its samples do
// not cover frames x curves.
uint32_t DenseCurveCount(const DenseClip& dense);
// Streamed + dense + constant curves of the constant's Clip (0 without one).
uint32_t ClipCurveCount(const ClipMuscleConstant& constant);
uint32_t ClipCurveCount(const Clip& clip);

// What sampling carries from one time to the next for one clip.
struct ClipMemory
{
    // Per streamed curve {t0, a, b, c, d} of the key in force; zero until a
    // key of the curve is applied, so the curve reads 0 before its first key.
    float* m_KeyCache = nullptr;
    uint32_t m_CurveCount = 0;
    float m_LastTime = 0.0f;
    // Word position of the first frame not applied yet.
    uint32_t m_ReadPosition = 0;
    uint32_t m_ConstantCount = 0;
};

// The sampled values, one per curve.
struct ClipOutput
{
    uint32_t m_Count = 0;
    float* m_Values = nullptr;
};

// curveCount is the number of values full sampling gives (the clip's curve
// count, or fewer when the binding wants fewer): the constant part is cut to
// what remains after the streamed and dense curves, and to what it stores.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& alloc);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc);
ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& alloc);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc);

// Brings the key cache to time t: forward from the last time, from the start
// when t is earlier.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time);
// Every curve in index order into the output, as far as the output holds.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// One curve; 0 for an index past the clip's curves.
float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex);

// The pose's root, goals, muscles and finger values from sampled values
// through the index array; an unmapped channel (or one past valueCount)
// takes its default. The motion channels are not read.
void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, HumanPose& pose);
// The same from the start (useStop false) or stop values of the constant's
// value deltas.
void HumanPoseFromValueDeltas(const ClipMuscleConstant& constant, bool useStop, HumanPose& pose);
} // namespace gaitwork
