/*
 * Samples animation clips into a flat array of floats and maps such arrays onto human poses. A
 * clip's curves are numbered streamed first, then dense, then constant, and every reader here
 * relies on that order. Streamed curves need state: the clip memory keeps the latest key of each
 * curve and a read position, so playing forward reads just the new frames while going back starts
 * over. The memory must be created for the clip before it is sampled. Poses are then built through
 * the index array, which names the curve of each channel.
 */
#include "animator/gaitwork/MuscleClip.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace gaitwork
{
namespace
{
// A key is a curve index followed by four coefficients, and a frame header is a time and a key
// count. A frame with 3 keys thus takes 2 + 15 = 17 words.
const uint32_t kKeyWords = 5;
const uint32_t kFrameHeaderWords = 2;

float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

// Evaluates a cubic in the time since the key, with key[4] as the value and key[3] as the slope at
// the key. For key time 1, value 5, slope 2 and no higher terms, time 1.5 gives 6. An entry that
// is still zeroed gives 0.
float EvaluateCached(const float* key, float time)
{
    const float dt = time - key[0];
    return key[4] + dt * (key[3] + dt * (key[2] + dt * key[1]));
}

// Interpolates linearly between stored frames, with all curves of one frame lying side by side. At
// least one frame is required, which holds for callers that check DenseCurveCount first.
float DenseValue(const DenseClip& dense, float time, uint32_t curve)
{
    const float* samples = dense.m_SampleArray.Get();
    const int32_t last = dense.m_FrameCount - 1;
    const float frame = (time - dense.m_BeginTime) * dense.m_SampleRate;
    // Past the last frame the last one holds, a frame or more before the
    // first the first one; NaN reads the first. The float is bounded before
    // it becomes an integer.
    if (frame >= float(last))
        return samples[size_t(last) * dense.m_CurveCount + curve];
    if (!(frame > -1.0f))
        return samples[curve];
    // The cast rounds toward zero, so a frame between -1 and 0 gives n = 0 and a negative f. The
    // first two samples are then extended backwards: samples 10 and 12 at frame -0.5 give 9.
    const int32_t n = int32_t(frame);
    const float f = frame - float(n);
    const int32_t a = n < 0 ? 0 : n;
    const int32_t b = n + 1 > last ? last : (n + 1 < 0 ? 0 : n + 1);
    const float va = samples[size_t(a) * dense.m_CurveCount + curve];
    const float vb = samples[size_t(b) * dense.m_CurveCount + curve];
    return va + f * (vb - va);
}

float4 ChannelQuat(const ClipMuscleConstant& constant, const float* values, uint32_t count, uint32_t stride, int base)
{
    float4 q;
    for (int i = 0; i < 4; ++i)
    {
        const int32_t index = constant.m_IndexArray[base + i];
        // A component without a usable curve takes its identity value, so a rotation with no
        // curves at all becomes (0, 0, 0, 1) and can be normalized.
        q[i] = index >= 0 && uint32_t(index) < count ? values[size_t(index) * stride] : (i == 3 ? 1.0f : 0.0f);
    }
    return quatNormalize(q);
}

float4 ChannelVector(const ClipMuscleConstant& constant, const float* values, uint32_t count, uint32_t stride, int base)
{
    float4 t;
    for (int i = 0; i < 3; ++i)
    {
        const int32_t index = constant.m_IndexArray[base + i];
        t[i] = index >= 0 && uint32_t(index) < count ? values[size_t(index) * stride] : 0.0f;
    }
    return t;
}

float ChannelValue(const ClipMuscleConstant& constant, const float* values, uint32_t count, uint32_t stride, int channel)
{
    const int32_t index = constant.m_IndexArray[channel];
    return index >= 0 && uint32_t(index) < count ? values[size_t(index) * stride] : 0.0f;
}

// The stride lets one routine read plain samples and the interleaved start and stop pairs of the
// delta table. Count is in curves, not floats.
void PoseFromValues(const ClipMuscleConstant& constant, const float* values, uint32_t count, uint32_t stride, HumanPose& pose)
{
    pose.m_RootX.t = ChannelVector(constant, values, count, stride, kRootCurveStart);
    pose.m_RootX.q = ChannelQuat(constant, values, count, stride, kRootCurveStart + 3);
    pose.m_RootX.s = kScaleOne;
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // Each goal takes seven channels, three for translation and four for rotation, so goal 2
        // starts 14 channels after the first.
        const int base = kGoalCurveStart + 7 * g;
        pose.m_GoalArray[g].m_X.t = ChannelVector(constant, values, count, stride, base);
        pose.m_GoalArray[g].m_X.q = ChannelQuat(constant, values, count, stride, base + 3);
    }
    for (int m = 0; m < kHumanMuscleCount; ++m)
        pose.m_DoFArray[m] = ChannelValue(constant, values, count, stride, kBodyMuscleCurveStart + m);
    for (int f = 0; f < kHandDoFCount; ++f)
    {
        pose.m_LeftHandPose.m_DoFArray[f] = ChannelValue(constant, values, count, stride, kLeftFingerCurveStart + f);
        pose.m_RightHandPose.m_DoFArray[f] = ChannelValue(constant, values, count, stride, kRightFingerCurveStart + f);
    }
}
} // namespace

ClipMuscleConstant::ClipMuscleConstant()
{
    // An index of -1 marks a channel without a curve; 0 would tie every channel to the first
    // curve.
    for (int32_t& index : m_IndexArray)
        index = -1;
}

// Walks the frames without evaluating them and accepts the data if each frame is complete and each
// key names a curve below curveCount. Empty data passes.
bool CheckStreamedData(const uint32_t* words, uint32_t wordCount, uint32_t curveCount)
{
    uint32_t pos = 0;
    while (pos < wordCount)
    {
        if (wordCount - pos < kFrameHeaderWords)
            return false;
        const uint32_t keys = words[pos + 1];
        // Dividing the remaining words avoids multiplying a key count from the data, which could
        // overflow. With 20 words left, (20 - 2) / 5 allows 3 keys.
        const uint32_t room = (wordCount - pos - kFrameHeaderWords) / kKeyWords;
        if (keys > room)
            return false;
        pos += kFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, pos += kKeyWords)
            if (words[pos] >= curveCount)
                return false;
    }
    return true;
}

// Yields 0 for a dense part without frames, curves or enough samples. The sampling functions all
// use this count, so the constant curves then follow the streamed ones directly. The product is
// taken in 64 bits so that it cannot wrap.
uint32_t DenseCurveCount(const DenseClip& dense)
{
    if (dense.m_FrameCount <= 0 || dense.m_CurveCount == 0 || dense.m_SampleArray.IsNull())
        return 0;
    if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
        return 0;
    return dense.m_CurveCount;
}

uint32_t ClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + DenseCurveCount(clip.m_DenseClip) + clip.m_ConstantClip.dataSize;
}

uint32_t ClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? ClipCurveCount(*clip) : 0;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t curveCount, memory::Allocator& alloc)
{
    ClipMemory* memory = new (alloc.Allocate(sizeof(ClipMemory), alignof(ClipMemory))) ClipMemory();
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    const uint64_t before = uint64_t(streamed) + DenseCurveCount(clip.m_DenseClip);
    // Constants fill what remains of curveCount: with 4 streamed, 2 dense and 10 constant curves,
    // a curveCount of 9 keeps 3.
    const uint64_t constants = curveCount > before ? curveCount - before : 0;
    memory->m_ConstantCount = uint32_t(constants < clip.m_ConstantClip.dataSize ? constants : clip.m_ConstantClip.dataSize);
    memory->m_CurveCount = streamed;
    if (streamed != 0)
    {
        const size_t bytes = size_t(streamed) * kKeyWords * sizeof(float);
        memory->m_KeyCache = static_cast<float*>(alloc.Allocate(bytes, 4));
        std::memset(memory->m_KeyCache, 0, bytes);
    }
    // Any finite time is later than this, so the first seek reads from the start of the data.
    memory->m_LastTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadPosition = 0;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    alloc.Deallocate(memory->m_KeyCache);
    alloc.Deallocate(memory);
}

ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& alloc)
{
    ClipOutput* output = new (alloc.Allocate(sizeof(ClipOutput), alignof(ClipOutput))) ClipOutput();
    output->m_Count = valueCount;
    if (valueCount != 0)
    {
        output->m_Values = static_cast<float*>(alloc.Allocate(size_t(valueCount) * sizeof(float), 4));
        std::memset(output->m_Values, 0, size_t(valueCount) * sizeof(float));
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.Deallocate(output->m_Values);
    alloc.Deallocate(output);
}

// Brings the key cache to the given time, so that each entry holds the last key read at or before
// it. Repeating a time costs nothing, and a lower time rewinds to the first frame.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time)
{
    if (time == memory.m_LastTime)
        return;
    if (time < memory.m_LastTime)
    {
        memory.m_LastTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadPosition = 0;
    }
    const uint32_t* words = streamed.data.Get();
    const uint32_t count = streamed.dataSize;
    uint32_t pos = memory.m_ReadPosition;
    // The scan stops at the data's end even when the final frame is missing,
    // and a key of a curve the cache does not hold is passed over.
    while (pos <= count && count - pos >= kFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[pos]);
        // A frame that is still ahead stays unread, and its position is where the next seek
        // resumes.
        if (!(frameTime <= time))
            break;
        const uint32_t keys = words[pos + 1];
        if (keys > (count - pos - kFrameHeaderWords) / kKeyWords)
        {
            // A frame claiming more keys than the data holds ends the stream; moving to the end
            // keeps later seeks from reading it again.
            pos = count;
            break;
        }
        pos += kFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, pos += kKeyWords)
        {
            const uint32_t curve = words[pos];
            if (curve >= memory.m_CurveCount)
                continue;
            float* entry = memory.m_KeyCache + size_t(curve) * kKeyWords;
            // The cached key holds the frame's time in place of the curve index, since the entry's
            // position already tells the curve.
            entry[0] = frameTime;
            for (uint32_t c = 1; c < kKeyWords; ++c)
                entry[c] = WordAsFloat(words[pos + c]);
        }
    }
    memory.m_ReadPosition = pos;
    memory.m_LastTime = time;
}

// Writes the three kinds of curves one after another, cutting each off at the room left in the
// output. Both out and room move on after each kind, so the next one starts right behind.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.m_Values;
    uint32_t room = output.m_Count;
    const uint32_t streamed = clip.m_StreamedClip.curveCount < memory.m_CurveCount ? clip.m_StreamedClip.curveCount : memory.m_CurveCount;
    if (streamed != 0)
    {
        SeekStreamedClip(clip.m_StreamedClip, memory, time);
        const uint32_t n = streamed < room ? streamed : room;
        uint32_t i = 0;
        // Four curves at a time, then the rest.
        for (; i + 4 <= n; i += 4)
        {
            out[i] = EvaluateCached(memory.m_KeyCache + size_t(i) * kKeyWords, time);
            out[i + 1] = EvaluateCached(memory.m_KeyCache + size_t(i + 1) * kKeyWords, time);
            out[i + 2] = EvaluateCached(memory.m_KeyCache + size_t(i + 2) * kKeyWords, time);
            out[i + 3] = EvaluateCached(memory.m_KeyCache + size_t(i + 3) * kKeyWords, time);
        }
        for (; i < n; ++i)
            out[i] = EvaluateCached(memory.m_KeyCache + size_t(i) * kKeyWords, time);
        out += n;
        room -= n;
    }
    const uint32_t dense = DenseCurveCount(clip.m_DenseClip);
    if (dense != 0)
    {
        const uint32_t n = dense < room ? dense : room;
        for (uint32_t c = 0; c < n; ++c)
            out[c] = DenseValue(clip.m_DenseClip, time, c);
        out += n;
        room -= n;
    }
    const uint32_t constants = memory.m_ConstantCount < room ? memory.m_ConstantCount : room;
    if (constants != 0)
        std::memcpy(out, clip.m_ConstantClip.data.Get(), size_t(constants) * sizeof(float));
}

// Reads a single curve by the numbering EvaluateClip uses, giving 0 past the last one. It moves
// the same streamed cache, so sampling an earlier time makes the next later read start from the
// beginning.
float SampleClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (curveIndex < streamed)
    {
        if (curveIndex >= memory.m_CurveCount)
            return 0.0f;
        SeekStreamedClip(clip.m_StreamedClip, memory, time);
        return EvaluateCached(memory.m_KeyCache + size_t(curveIndex) * kKeyWords, time);
    }
    curveIndex -= streamed;
    const uint32_t dense = DenseCurveCount(clip.m_DenseClip);
    if (curveIndex < dense)
        return DenseValue(clip.m_DenseClip, time, curveIndex);
    curveIndex -= dense;
    if (curveIndex < clip.m_ConstantClip.dataSize)
        return clip.m_ConstantClip.data[curveIndex];
    return 0.0f;
}

void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, HumanPose& pose)
{
    PoseFromValues(constant, values, values != nullptr ? valueCount : 0, 1, pose);
}

void HumanPoseFromValueDeltas(const ClipMuscleConstant& constant, bool useStop, HumanPose& pose)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t count = deltas != nullptr ? constant.m_ValueArrayDeltaCount : 0;
    // Starting at the stop or start member and stepping two floats at a time visits that member of
    // every entry: index 3 reads float 6 from there, which is deltas[3]. ValueDelta must therefore
    // remain exactly two floats.
    const float* first = deltas != nullptr ? (useStop ? &deltas->m_Stop : &deltas->m_Start) : nullptr;
    PoseFromValues(constant, first, count, 2, pose);
}
} // namespace gaitwork
