#pragma once
// Makes muscle clips in memory for the tests: streamed frames, dense
// samples, constants, and channels driven by simple curves.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/MuscleClip.h"
#include <cstdint>
#include <limits>
#include <vector>

namespace gaitworktest
{
struct StreamedKey
{
    uint32_t curve;
    float a, b, c, d;
};

class MuscleClipBuilder
{
public:
    MuscleClipBuilder() : m_Alloc(4096) {}

    // Streamed frames in ascending time; Build adds the end frame at
    // +infinity unless told not to.
    MuscleClipBuilder& Frame(float time, std::vector<StreamedKey> keys);
    MuscleClipBuilder& StreamedCurves(uint32_t count);
    MuscleClipBuilder& NoEndFrame();
    MuscleClipBuilder& Dense(int32_t frames, uint32_t curves, float rate, float begin, std::vector<float> samples);
    MuscleClipBuilder& Constants(std::vector<float> values);
    // A channel of the muscle-curve table driven by a streamed curve of value
    // v0 + slope x t + quad x t^2 (from time 0; channel curves come after any
    // curves given with Frame).
    MuscleClipBuilder& Channel(int channel, float v0, float slope = 0.0f, float quad = 0.0f);
    // A channel driven by a constant curve.
    MuscleClipBuilder& ConstantChannel(int channel, float value);

    // The constant with its Clip; value deltas are each curve's value at the
    // start and stop times. The allocator keeps it alive with the builder.
    gaitwork::ClipMuscleConstant* Build(float startTime = 0.0f, float stopTime = 1.0f);
    gaitwork::memory::ChainedAllocator& Allocator() { return m_Alloc; }

private:
    struct Frame_
    {
        float time;
        std::vector<StreamedKey> keys;
    };
    struct ChannelCurve
    {
        int channel;
        float v0, slope, quad;
    };
    gaitwork::memory::ChainedAllocator m_Alloc;
    std::vector<Frame_> m_Frames;
    uint32_t m_StreamedCurves = 0;
    bool m_EndFrame = true;
    bool m_HasDense = false;
    gaitwork::DenseClip m_DenseDesc;
    std::vector<float> m_DenseSamples;
    std::vector<float> m_Constants;
    std::vector<ChannelCurve> m_Channels;
    std::vector<std::pair<int, float>> m_ConstantChannels;
};
} // namespace gaitworktest
