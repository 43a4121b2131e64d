/*
 * Collects streamed, dense and constant curves through chained calls, and lays them out as one
 * muscle clip in Build. Curves are numbered streamed first, then the polynomial channels, the
 * dense curves, the plain constants and last the constant channels. Because the numbers are given
 * out in Build, constants and channels may be added in either order. Build works on copies of the
 * gathered frames and constants, so it can run again with other times.
 */
#include "MuscleClipBuilder.h"
#include <cstring>
#include <new>

namespace gaitworktest
{
using namespace gaitwork;

namespace
{
// Copies the bits instead of converting the value, so 1.0f becomes 0x3F800000; the stream mixes
// floats and integers in one word array.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Copies a vector into the allocator so that it outlives the vector; an empty one gives null. T
// must be trivially copyable and need no more than 4-byte alignment.
template<class T>
T* CopyOut(memory::Allocator& alloc, const std::vector<T>& v)
{
    if (v.empty())
        return nullptr;
    T* p = static_cast<T*>(alloc.Allocate(v.size() * sizeof(T), 4));
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}
} // namespace

// Raises the curve count to the highest curve number plus one, so keys for curves 0 and 3 give 4
// curves. Frames are stored in call order without sorting. The keys are read before they are moved
// away.
MuscleClipBuilder& MuscleClipBuilder::Frame(float time, std::vector<StreamedKey> keys)
{
    for (const StreamedKey& k : keys)
        if (k.curve + 1 > m_StreamedCurves)
            m_StreamedCurves = k.curve + 1;
    m_Frames.push_back({time, std::move(keys)});
    return *this;
}

// Replaces the count found so far. It must exceed the highest curve number in the keys, since the
// channels take the numbers from this count on.
MuscleClipBuilder& MuscleClipBuilder::StreamedCurves(uint32_t count)
{
    m_StreamedCurves = count;
    return *this;
}

MuscleClipBuilder& MuscleClipBuilder::NoEndFrame()
{
    m_EndFrame = false;
    return *this;
}

// A second call replaces the first. The clip's sample array size is taken from the vector, not
// from frames times curves.
MuscleClipBuilder& MuscleClipBuilder::Dense(int32_t frames, uint32_t curves, float rate, float begin, std::vector<float> samples)
{
    m_HasDense = true;
    m_DenseDesc.m_FrameCount = frames;
    m_DenseDesc.m_CurveCount = curves;
    m_DenseDesc.m_SampleRate = rate;
    m_DenseDesc.m_BeginTime = begin;
    m_DenseSamples = std::move(samples);
    return *this;
}

MuscleClipBuilder& MuscleClipBuilder::Constants(std::vector<float> values)
{
    m_Constants = std::move(values);
    return *this;
}

// Describes v0 + slope * t + quad * t * t from time 0 on: with v0 1, slope 2 and quad 0.5, the
// value at t = 2 is 1 + 4 + 2 = 7.
MuscleClipBuilder& MuscleClipBuilder::Channel(int channel, float v0, float slope, float quad)
{
    m_Channels.push_back({channel, v0, slope, quad});
    return *this;
}

MuscleClipBuilder& MuscleClipBuilder::ConstantChannel(int channel, float value)
{
    m_ConstantChannels.push_back({channel, value});
    return *this;
}

ClipMuscleConstant* MuscleClipBuilder::Build(float startTime, float stopTime)
{
    ClipMuscleConstant* constant = new (m_Alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    Clip* clip = new (m_Alloc.Allocate(sizeof(Clip), 8)) Clip();
    constant->m_Clip.Set(clip);
    constant->m_StartTime = startTime;
    constant->m_StopTime = stopTime;

    std::vector<Frame_> frames = m_Frames;
    const uint32_t firstChannelCurve = m_StreamedCurves;
    if (!m_Channels.empty())
    {
        std::vector<StreamedKey> keys;
        // The cubic coefficient is 0 and the rest go from highest to lowest power. Each channel
        // has just this key, so one polynomial holds for the whole clip.
        for (size_t i = 0; i < m_Channels.size(); ++i)
            keys.push_back({uint32_t(firstChannelCurve + i), 0.0f, m_Channels[i].quad, m_Channels[i].slope, m_Channels[i].v0});
        // Channel keys join a frame at time 0, made first when missing.
        bool placed = false;
        for (Frame_& f : frames)
            if (f.time == 0.0f)
            {
                f.keys.insert(f.keys.end(), keys.begin(), keys.end());
                placed = true;
            }
        // Goes to the front to stay ahead of later frames, for example those at 0.5 and 1.
        if (!placed)
            frames.insert(frames.begin(), Frame_{0.0f, keys});
    }
    const uint32_t streamedCount = firstChannelCurve + uint32_t(m_Channels.size());
    // A frame is its time, its key count and five words per key, so two keys take 2 + 2 * 5 = 12
    // words. The data size below counts words, not bytes.
    std::vector<uint32_t> words;
    for (const Frame_& f : frames)
    {
        words.push_back(FloatWord(f.time));
        words.push_back(uint32_t(f.keys.size()));
        for (const StreamedKey& k : f.keys)
        {
            words.push_back(k.curve);
            words.push_back(FloatWord(k.a));
            words.push_back(FloatWord(k.b));
            words.push_back(FloatWord(k.c));
            words.push_back(FloatWord(k.d));
        }
    }
    // A frame without keys at infinite time closes the stream, so it lies after every finite
    // sample time. A stream with no frames stays empty and its data null.
    if (m_EndFrame && !words.empty())
    {
        words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
        words.push_back(0);
    }
    clip->m_StreamedClip.curveCount = streamedCount;
    clip->m_StreamedClip.dataSize = uint32_t(words.size());
    clip->m_StreamedClip.data.Set(CopyOut(m_Alloc, words));
    if (m_HasDense)
    {
        clip->m_DenseClip.m_FrameCount = m_DenseDesc.m_FrameCount;
        clip->m_DenseClip.m_CurveCount = m_DenseDesc.m_CurveCount;
        clip->m_DenseClip.m_SampleRate = m_DenseDesc.m_SampleRate;
        clip->m_DenseClip.m_BeginTime = m_DenseDesc.m_BeginTime;
        clip->m_DenseClip.m_SampleArraySize = uint32_t(m_DenseSamples.size());
        clip->m_DenseClip.m_SampleArray.Set(CopyOut(m_Alloc, m_DenseSamples));
    }
    std::vector<float> constants = m_Constants;
    // Read from the clip itself, so the dense part has to be filled in first. With 5 streamed
    // curves, 2 dense ones and 3 constants, the first constant channel is curve 10.
    const uint32_t denseCount = DenseCurveCount(clip->m_DenseClip);
    const uint32_t firstConstantChannel = streamedCount + denseCount + uint32_t(constants.size());
    for (const auto& c : m_ConstantChannels)
        constants.push_back(c.second);
    clip->m_ConstantClip.dataSize = uint32_t(constants.size());
    clip->m_ConstantClip.data.Set(CopyOut(m_Alloc, constants));
    ValueArrayConstant* binding = new (m_Alloc.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    clip->m_Binding.Set(binding);

    // When a channel is named twice, the later entry wins, and a constant channel wins over a
    // polynomial one because its loop runs second.
    for (size_t i = 0; i < m_Channels.size(); ++i)
        constant->m_IndexArray[m_Channels[i].channel] = int32_t(firstChannelCurve + i);
    for (size_t i = 0; i < m_ConstantChannels.size(); ++i)
        constant->m_IndexArray[m_ConstantChannels[i].first] = int32_t(firstConstantChannel + i);

    // Start and stop values of every curve, sampled with a scratch memory.
    const uint32_t curveCount = ClipCurveCount(*clip);
    // Sampling reads the finished clip, so this must follow the streamed, dense and constant data.
    // The scratch memory goes away on return; only the sampled values are copied to m_Alloc.
    std::vector<ValueDelta> deltas(curveCount);
    memory::ChainedAllocator scratch(1024);
    ClipMemory* mem = CreateClipMemory(*clip, curveCount, scratch);
    for (uint32_t i = 0; i < curveCount; ++i)
    {
        deltas[i].m_Start = SampleClipCurve(*clip, startTime, *mem, i);
        deltas[i].m_Stop = SampleClipCurve(*clip, stopTime, *mem, i);
    }
    constant->m_ValueArrayDeltaCount = curveCount;
    constant->m_ValueArrayDelta.Set(CopyOut(m_Alloc, deltas));
    return constant;
}
} // namespace gaitworktest
