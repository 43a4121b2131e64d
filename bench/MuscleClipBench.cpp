// Sampling a muscle clip of 100 curves (40 streamed, 40 dense, 20 constant)
// at advancing times, next to evaluating 100 AnimationCurves of the same key
// count in a plain loop; and generic root motion across a loop boundary.
// Compare items_per_second (samples, or root-motion steps, per second).
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/RootMotion.h"
#include "core/math/AnimationCurve.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

using namespace gaitwork;

namespace
{
// Builds a looping two-second clip in memory and times sampling it, evaluating separate
// AnimationCurves, and stepping root motion over the loop point. BenchClip holds the curve data in
// vectors and hands their pointers to the clip, so it must outlive the clip's use and its vectors
// must not grow afterwards. Clip memory and output come from the same allocator and are created
// once per run, outside the timed loops.
const uint32_t kStreamed = 40;
const uint32_t kDense = 40;
const uint32_t kConstant = 20;
const int kKeys = 30;
const float kLength = 2.0f;

// Copies the bits of a float unchanged, so that times and values can sit in one word array beside
// integer counts and curve indices.
uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

struct BenchClip
{
    memory::ChainedAllocator alloc{256 * 1024};
    std::vector<uint32_t> words;
    std::vector<float> dense;
    std::vector<float> constants;
    std::vector<ValueDelta> deltas;
    ClipMuscleConstant* constant = nullptr;

    BenchClip()
    {
        // Streamed: every curve keyed at each of kKeys frames.
        for (int k = 0; k < kKeys; ++k)
        {
            // A frame is its time, a curve count, then an index and four floats per curve: 2 + 40
            // x 5 = 202 words. Thirty frames and the two closing words make 6,062.
            words.push_back(Word(kLength * float(k) / float(kKeys)));
            words.push_back(kStreamed);
            for (uint32_t c = 0; c < kStreamed; ++c)
            {
                words.push_back(c);
                for (float v : {0.01f * float(c), -0.2f, 0.5f, float(k)})
                    words.push_back(Word(v));
            }
        }
        // Closes the stream with a frame at infinite time holding no curves, so any finite sample
        // time falls before it.
        words.push_back(Word(std::numeric_limits<float>::infinity()));
        words.push_back(0);
        // At 30 samples per second, 61 frames run from 0 to 60 / 30 = 2 seconds, both ends
        // included, which matches kLength.
        const int frames = 61;
        // Samples are stored frame by frame: curve c of frame f is at f x 40 + c.
        for (int f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < kDense; ++c)
                dense.push_back(std::sin(0.1f * float(f) + float(c)));
        for (uint32_t c = 0; c < kConstant; ++c)
            constants.push_back(float(c));
        constant = new (alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        Clip* clip = new (alloc.Allocate(sizeof(Clip), 8)) Clip();
        constant->m_Clip.Set(clip);
        constant->m_StopTime = kLength;
        constant->m_LoopTime = true;
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        clip->m_StreamedClip.data.Set(words.data());
        clip->m_StreamedClip.curveCount = kStreamed;
        clip->m_DenseClip.m_FrameCount = frames;
        clip->m_DenseClip.m_CurveCount = kDense;
        clip->m_DenseClip.m_SampleRate = 30.0f;
        clip->m_DenseClip.m_SampleArraySize = uint32_t(dense.size());
        clip->m_DenseClip.m_SampleArray.Set(dense.data());
        clip->m_ConstantClip.dataSize = kConstant;
        clip->m_ConstantClip.data.Set(constants.data());
        // Root position x from a streamed curve, y from a dense one, the
        // rotation from constants.
        constant->m_IndexArray[kRootCurveStart + 0] = 0;
        // Curve indices run through the streamed, dense and constant groups in turn, so 40 is the
        // first dense curve and 80 the first constant one.
        constant->m_IndexArray[kRootCurveStart + 1] = int32_t(kStreamed);
        constant->m_IndexArray[kRootCurveStart + 6] = int32_t(kStreamed + kDense);
        // One entry for each of the 100 curves, in that same order.
        deltas.assign(kStreamed + kDense + kConstant, ValueDelta{0.0f, 1.0f});
        constant->m_ValueArrayDeltaCount = uint32_t(deltas.size());
        constant->m_ValueArrayDelta.Set(deltas.data());
    }
};

void BM_MuscleClipSample100(benchmark::State& state)
{
    BenchClip bench;
    const Clip& clip = *bench.constant->m_Clip;
    // The same memory serves all samples of a run, so state kept from one sample is there for the
    // next.
    ClipMemory* memory = CreateClipMemory(clip, ClipCurveCount(clip), bench.alloc);
    ClipOutput* output = CreateClipOutput(ClipCurveCount(clip), bench.alloc);
    float t = 0.0f;
    for (auto _ : state)
    {
        EvaluateClip(clip, t, *memory, *output);
        benchmark::DoNotOptimize(output->m_Values[0]);
        t += 1.0f / 60.0f;
        // Restarts at zero after about 120 samples, so the time jumps backwards once per pass; the
        // plain loop follows the same times.
        if (t > kLength)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MuscleClipSample100);

void BM_PlainCurves100(benchmark::State& state)
{
    std::vector<AnimationCurve> curves(kStreamed + kDense + kConstant);
    for (size_t c = 0; c < curves.size(); ++c)
        for (int k = 0; k < kKeys; ++k)
            curves[c].AddKey(Keyframe(kLength * float(k) / float(kKeys), std::sin(float(k + c))));
    float t = 0.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Summing uses every curve's result, so no evaluation can be dropped as unused. The last
        // key is at 2 x 29 / 30 = 1.93 s, and later times are past it.
        for (AnimationCurve& curve : curves)
            sum += curve.EvaluateClamp(t);
        benchmark::DoNotOptimize(sum);
        t += 1.0f / 60.0f;
        if (t > kLength)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCurves100);

void BM_GenericRootMotionAcrossLoop(benchmark::State& state)
{
    BenchClip bench;
    ClipMemory* memory = CreateClipMemory(*bench.constant->m_Clip, ClipCurveCount(*bench.constant), bench.alloc);
    RootMotionRecord record;
    ClipMotionInput input;
    // The step from 0.95 to 1.05 passes 1.0, the loop point. The input stays fixed, so all
    // iterations measure the crossing.
    input.m_PreviousTime = 0.95f;
    input.m_CurrentTime = 1.05f;
    for (auto _ : state)
    {
        EvaluateGenericRootMotion(*bench.constant, input, record, *memory);
        benchmark::DoNotOptimize(record.m_Velocity);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenericRootMotionAcrossLoop);
} // namespace

BENCHMARK_MAIN();
