// Sampling the streamed, dense and constant curves of a muscle clip.
#include "GaitworkBuilder.h"
#include "MuscleClipBuilder.h"
#include "animator/gaitwork/MuscleClip.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace gaitwork;
using gaitworktest::MuscleClipBuilder;

namespace
{
struct Sampler
{
    memory::ChainedAllocator alloc{4096};
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    Sampler(const Clip& clip, uint32_t count, uint32_t outputCount = ~0u)
    {
        memory = CreateClipMemory(clip, count, alloc);
        output = CreateClipOutput(outputCount == ~0u ? ClipCurveCount(clip) : outputCount, alloc);
    }
    std::vector<float> At(const Clip& clip, float t)
    {
        EvaluateClip(clip, t, *memory, *output);
        return std::vector<float>(output->m_Values, output->m_Values + output->m_Count);
    }
};

// Two streamed curves with keys at different frames.
ClipMuscleConstant* TwoStreamedCurves(MuscleClipBuilder& b)
{
    b.Frame(0.0f, {{0, 1.0f, 2.0f, 3.0f, 4.0f}, {1, 0.0f, 0.0f, 1.0f, 0.0f}})
        .Frame(0.75f, {{0, 0.0f, 0.0f, -1.0f, 10.0f}})
        .Frame(1.5f, {{1, 0.5f, 0.0f, 0.0f, 7.0f}});
    return b.Build(0.0f, 3.0f);
}
} // namespace

TEST(MuscleClipSampling, StreamedSeekForwardBackwardAndRepeat)
{
    MuscleClipBuilder b;
    const Clip& clip = *TwoStreamedCurves(b)->m_Clip;
    Sampler walked(clip, ClipCurveCount(clip));
    walked.At(clip, 2.0f);
    const std::vector<float> back = walked.At(clip, 1.0f);
    Sampler fresh(clip, ClipCurveCount(clip));
    const std::vector<float> once = fresh.At(clip, 1.0f);
    EXPECT_EQ(back, once);
    // At 1.0 curve 0 is the key of 0.75 and curve 1 still the key of 0.
    EXPECT_FLOAT_EQ(once[0], 10.0f - 0.25f);
    EXPECT_FLOAT_EQ(once[1], 1.0f);
    EXPECT_EQ(walked.memory->m_ReadPosition, fresh.memory->m_ReadPosition);

    // The same time again changes nothing in the memory.
    const ClipMemory before = *fresh.memory;
    std::vector<float> cache(fresh.memory->m_KeyCache, fresh.memory->m_KeyCache + 10);
    fresh.At(clip, 1.0f);
    EXPECT_EQ(fresh.memory->m_ReadPosition, before.m_ReadPosition);
    EXPECT_EQ(fresh.memory->m_LastTime, before.m_LastTime);
    EXPECT_EQ(std::vector<float>(fresh.memory->m_KeyCache, fresh.memory->m_KeyCache + 10), cache);

    // One curve at a time gives what full sampling gives.
    for (float t : {0.1f, 0.8f, 2.5f, 0.3f})
    {
        const std::vector<float> all = fresh.At(clip, t);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(SampleClipCurve(clip, t, *walked.memory, i), all[i]) << t;
    }
    // The cubic of the first key: ((a dt + b) dt + c) dt + d.
    EXPECT_FLOAT_EQ(fresh.At(clip, 0.5f)[0], ((0.5f + 2.0f) * 0.5f + 3.0f) * 0.5f + 4.0f);
}

TEST(MuscleClipSampling, DenseFramesAndExtrapolation)
{
    std::vector<float> samples;
    for (int f = 0; f < 10; ++f)
        for (int c = 0; c < 3; ++c)
            samples.push_back(float(f * 10 + c * c));
    MuscleClipBuilder b;
    b.Dense(10, 3, 30.0f, 0.0f, samples);
    const Clip& clip = *b.Build()->m_Clip;
    Sampler s(clip, 3);
    struct Case
    {
        float time;
        float frame; // expected value of curve c is frame * 10 + c * c
    } cases[] = {
        {1.0f, 9.0f},                 // past the end: the last frame
        {9.0f / 30.0f, 9.0f},         // exactly the last frame
        {-0.5f / 30.0f, -0.5f},       // half a frame early: extrapolated
        {-1.5f / 30.0f, 0.0f},        // earlier: the first frame
        {2.25f / 30.0f, 2.25f},       // between frames
        {std::nanf(""), 0.0f},        // no time: the first frame
        {1e30f, 9.0f},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> v = s.At(clip, c.time);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v[k], c.frame * 10.0f + float(k * k), 1e-4f) << c.time << " curve " << k;
    }
}

TEST(MuscleClipSampling, DenseWithoutEnoughSamplesHasNoCurves)
{
    for (int32_t frames : {0, 5})
    {
        MuscleClipBuilder b;
        b.Dense(frames, 2, 30.0f, 0.0f, std::vector<float>(4, 1.0f)).Constants({7.0f});
        const Clip& clip = *b.Build()->m_Clip;
        EXPECT_EQ(DenseCurveCount(clip.m_DenseClip), 0u);
        EXPECT_EQ(ClipCurveCount(clip), 1u);
        Sampler s(clip, 3);
        EXPECT_EQ(s.At(clip, 0.5f), std::vector<float>{7.0f});
        EXPECT_EQ(SampleClipCurve(clip, 0.5f, *s.memory, 0), 7.0f);
    }
}

TEST(MuscleClipSampling, IndexSpaceAndConstantCount)
{
    MuscleClipBuilder b;
    b.Frame(0.0f, {{0, 0.0f, 0.0f, 1.0f, 5.0f}})
        .Dense(2, 1, 1.0f, 0.0f, {20.0f, 30.0f})
        .Constants({100.0f, 200.0f});
    const Clip& clip = *b.Build()->m_Clip;
    ASSERT_EQ(ClipCurveCount(clip), 4u);

    Sampler full(clip, 4);
    EXPECT_EQ(full.memory->m_ConstantCount, 2u);
    EXPECT_EQ(full.At(clip, 0.5f), (std::vector<float>{5.5f, 25.0f, 100.0f, 200.0f}));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(SampleClipCurve(clip, 0.5f, *full.memory, i), full.At(clip, 0.5f)[i]);
    EXPECT_EQ(SampleClipCurve(clip, 0.5f, *full.memory, 4), 0.0f);

    // A count of streamed plus dense curves writes no constant.
    Sampler cut(clip, 2, 4);
    EXPECT_EQ(cut.memory->m_ConstantCount, 0u);
    cut.output->m_Values[2] = -1.0f;
    EXPECT_EQ(cut.At(clip, 0.5f)[2], -1.0f);
    // A count below streamed plus dense, or above every curve, is bounded.
    EXPECT_EQ(Sampler(clip, 1).memory->m_ConstantCount, 0u);
    EXPECT_EQ(Sampler(clip, 50).memory->m_ConstantCount, 2u);
    // An output smaller than the curves is filled as far as it goes.
    Sampler small(clip, 4, 3);
    EXPECT_EQ(small.At(clip, 0.5f), (std::vector<float>{5.5f, 25.0f, 100.0f}));
}

TEST(MuscleClipSampling, StreamedDataChecks)
{
    MuscleClipBuilder good;
    const Clip& clip = *TwoStreamedCurves(good)->m_Clip;
    const uint32_t* words = clip.m_StreamedClip.data.Get();
    const uint32_t n = clip.m_StreamedClip.dataSize;
    EXPECT_TRUE(CheckStreamedData(words, n, 2));
    EXPECT_TRUE(CheckStreamedData(nullptr, 0, 0));
    EXPECT_FALSE(CheckStreamedData(words, n, 1)); // a key of curve 1
    EXPECT_FALSE(CheckStreamedData(words, n - 1, 2)); // end frame cut
    EXPECT_FALSE(CheckStreamedData(words, n - 3, 2)); // a key cut

    std::vector<uint32_t> bad(words, words + n);
    bad[2] = 1000; // the first key's curve index
    EXPECT_FALSE(CheckStreamedData(bad.data(), n, 2));
    bad[2] = 0;
    bad[1] = 0xFFFFFFFFu; // key count past the data
    EXPECT_FALSE(CheckStreamedData(bad.data(), n, 2));

    // The seek itself never writes outside the cache nor reads past the
    // data, whatever the words say.
    for (uint32_t cut = 0; cut <= n; ++cut)
    {
        std::vector<uint32_t> part(bad.begin(), bad.begin() + cut);
        part.resize(cut + 1);
        StreamedClip streamed;
        streamed.dataSize = cut;
        streamed.data.Set(part.data());
        streamed.curveCount = 2;
        memory::ChainedAllocator alloc(1024);
        Clip holder;
        holder.m_StreamedClip.curveCount = 2;
        ClipMemory* memory = CreateClipMemory(holder, 2, alloc);
        SeekStreamedClip(streamed, *memory, 100.0f);
        EXPECT_LE(memory->m_ReadPosition, cut);
    }
}

TEST(MuscleClipSampling, CurveBeforeItsFirstKeyReadsZero)
{
    MuscleClipBuilder b;
    b.Frame(0.5f, {{0, 0.0f, 0.0f, 0.0f, 3.0f}});
    const Clip& clip = *b.Build()->m_Clip;
    Sampler s(clip, 1);
    EXPECT_EQ(s.At(clip, 0.25f)[0], 0.0f);
    EXPECT_EQ(s.At(clip, 0.75f)[0], 3.0f);
}

TEST(MuscleClipSampling, HumanPoseFromValues)
{
    MuscleClipBuilder b;
    ClipMuscleConstant* constant = b.Build();
    // Nothing mapped: root and goals at the origin with identity rotation,
    // muscles and fingers 0.
    HumanPose pose = gaitworktest::MakePose(0.3f);
    const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    HumanPoseFromClipValues(*constant, values, 4, pose);
    EXPECT_EQ(pose.m_RootX.t, float4());
    gaitworktest::ExpectNear4(pose.m_RootX.q, kQuatIdentity, 1e-6f);
    EXPECT_EQ(pose.m_RootX.s, kScaleOne);
    gaitworktest::ExpectNear4(pose.m_GoalArray[2].m_X.q, kQuatIdentity, 1e-6f);
    EXPECT_EQ(pose.m_DoFArray[10], 0.0f);

    constant->m_IndexArray[kRootCurveStart + 1] = 1;      // RootT.y
    constant->m_IndexArray[kRootCurveStart + 6] = 0;      // RootQ.w
    constant->m_IndexArray[kRootCurveStart + 4] = 0;      // RootQ.y
    constant->m_IndexArray[kGoalCurveStart + 7 + 2] = 2;  // right foot T.z
    constant->m_IndexArray[kBodyMuscleCurveStart + 5] = 3;
    constant->m_IndexArray[kRightFingerCurveStart + 19] = 2;
    constant->m_IndexArray[kLeftFingerCurveStart] = 9;    // past the values
    constant->m_IndexArray[kMotionCurveStart] = 3;        // never read
    HumanPoseFromClipValues(*constant, values, 4, pose);
    EXPECT_EQ(pose.m_RootX.t, float4(0.0f, 2.0f, 0.0f, 0.0f));
    gaitworktest::ExpectNear4(pose.m_RootX.q, float4(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    EXPECT_EQ(pose.m_GoalArray[1].m_X.t, float4(0.0f, 0.0f, 3.0f, 0.0f));
    EXPECT_EQ(pose.m_DoFArray[5], 4.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 3.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], 0.0f);
}

TEST(MuscleClipSampling, HumanPoseFromValueDeltas)
{
    MuscleClipBuilder b;
    b.Channel(kRootCurveStart, 1.0f, 2.0f).Channel(kBodyMuscleCurveStart, 0.5f, -1.0f);
    ClipMuscleConstant* constant = b.Build(0.0f, 2.0f);
    HumanPose start, stop;
    HumanPoseFromValueDeltas(*constant, false, start);
    HumanPoseFromValueDeltas(*constant, true, stop);
    EXPECT_EQ(start.m_RootX.t.x, 1.0f);
    EXPECT_EQ(stop.m_RootX.t.x, 5.0f);
    EXPECT_EQ(start.m_DoFArray[0], 0.5f);
    EXPECT_EQ(stop.m_DoFArray[0], -1.5f);
}
