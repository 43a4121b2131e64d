// Sampling one legacy clip of 100 curves (30 transforms: position, rotation
// and scale of each, and float curves on the z scale of the first ten) through
// Animation.Sample, next to evaluating the same 100 curves in a plain loop.
// Compare items_per_second (samples per second). SampleVsPlainLoop times both
// in one run; vs_plain is the plain loop's time over the sample's (how much of
// a sample the curve evaluation itself is).
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "bench/BenchEngine.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Builds one animated hierarchy and measures sampling it against evaluating its curves directly.
// GetRig creates the objects and the clip once and hands the same rig to all three benchmarks.
// Each of them steps a time through the clip's one second; Sample sets it on the animation state
// first, while the plain loop passes it straight to the curves. The curves read by EvaluatePlain
// are the clip's own, so both sides work from the same keys.
const int kTransformCount = 30;
const int kKeyCount = 8;

struct Rig
{
    Animation* animation = nullptr;
    AnimationState* state = nullptr;
    AnimationClip* clip = nullptr;
};

template<class Curve, class Value, class Make>
void AddKeys(Curve& curve, Make make)
{
    for (int k = 0; k < kKeyCount; ++k)
    {
        // Eight keys spread evenly over 0 to 1: key 0 is at 0, key 1 at 1/7 and key 7 at exactly
        // 1.
        const float t = float(k) / float(kKeyCount - 1);
        KeyframeTpl<Value> key(t, make(k));
        curve.AddKey(key);
    }
}

Rig& GetRig()
{
    static Rig rig;
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; later calls get the finished rig. The pointer is set only at the end of the
    // build.
    if (rig.animation != nullptr)
        return rig;
    StartBenchEngine();
    Animation::InitializeClass();
    AnimationClip::InitializeClass();
    Quarn::GameObject& root = CreateGameObjectWithComponents("Root", "Transform", "Animation", nullptr);
    Transform* parent = root.GetTransformPtr();
    std::string path;
    AnimationClip* clip = static_cast<AnimationClip*>(ProduceObject(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName("Rig");
    clip->m_Legacy = true;
    clip->m_WrapMode = kWrapModeLoop;
    for (int i = 0; i < kTransformCount; ++i)
    {
        const std::string name = "Bone" + std::to_string(i);
        Quarn::GameObject& bone = CreateGameObjectWithComponents(name.c_str(), "Transform", nullptr);
        bone.GetTransformPtr()->SetParent(parent);
        // Chains of three: every third bone starts again under the root.
        parent = i % 3 == 2 ? root.GetTransformPtr() : bone.GetTransformPtr();
        // Has to follow the parenting above, and leaves out the root's name. Bone0 gives "Bone0",
        // Bone1 "Bone0/Bone1", Bone2 "Bone0/Bone1/Bone2", and Bone3 starts again with "Bone3".
        path = (i % 3 == 0 ? std::string() : path + "/") + name;
        const float f = float(i);
        Vector3Curve position;
        position.path = path;
        AddKeys<AnimationCurveVec3, Vector3f>(position.curve, [&](int k) { return Vector3f(f, std::sin(float(k)), 0.0f); });
        clip->m_PositionCurves.push_back(position);
        QuaternionCurve rotation;
        rotation.path = path;
        AddKeys<AnimationCurveQuat, Quaternionf>(rotation.curve, [&](int k) {
            // Half the angle of a turn about y, so the quaternion has unit length. Bone 3 at key 2
            // has a = 0.5, a turn of one radian.
            const float a = 0.1f * float(k + i);
            return Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a));
        });
        clip->m_RotationCurves.push_back(rotation);
        Vector3Curve scale;
        scale.path = path;
        AddKeys<AnimationCurveVec3, Vector3f>(scale.curve, [&](int k) { return Vector3f(1.0f + 0.01f * float(k), 1.0f, 1.0f); });
        clip->m_ScaleCurves.push_back(scale);
    }
    // Ten float curves on fields of the first ten transforms.
    for (int i = 0; i < 10; ++i)
    {
        FloatCurve value;
        // Position curves were added in bone order, so index i is the path of bone i. These
        // transforms also have a scale curve, so two curves aim at their z scale.
        value.path = clip->m_PositionCurves[size_t(i)].path;
        value.classID = ClassID::Transform;
        value.attribute = "m_LocalScale.z";
        AddKeys<AnimationCurve, float>(value.curve, [&](int k) { return 1.0f + 0.02f * float(k); });
        clip->m_FloatCurves.push_back(value);
    }
    clip->AfterLoad(0);
    Animation* animation = root.QueryComponent<Animation>();
    animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    root.Activate();
    // Found by the name given to the clip above.
    AnimationState* state = animation->GetState("Rig");
    state->SetEnabled(true);
    state->SetWeight(1.0f);
    // One sample before timing starts, so work done only on the first sample stays out of the
    // results.
    animation->Sample();
    rig.animation = animation;
    rig.state = state;
    rig.clip = clip;
    return rig;
}

// The same 100 curves evaluated at the same time, results summed.
float EvaluatePlain(Rig& rig, float time)
{
    float sum = 0.0f;
    for (Vector3Curve& c : rig.clip->m_PositionCurves)
        sum += c.curve.EvaluateClamp(time).x;
    // Takes y because x and z are 0 in every rotation key. Adding each result to the sum keeps the
    // evaluations in use.
    for (QuaternionCurve& c : rig.clip->m_RotationCurves)
        sum += c.curve.EvaluateClamp(time).y;
    for (Vector3Curve& c : rig.clip->m_ScaleCurves)
        sum += c.curve.EvaluateClamp(time).x;
    for (FloatCurve& c : rig.clip->m_FloatCurves)
        sum += c.curve.EvaluateClamp(time);
    return sum;
}

void SetTimes(Rig& rig, float time) { rig.state->SetTime(time); }

void Sample(benchmark::State& state)
{
    Rig& rig = GetRig();
    float time = 0.0f;
    for (auto _ : state)
    {
        // Goes back to 0 rather than pass the last key at 1. From 0 it climbs to about 0.988 in 76
        // steps; the next would be 1.001, so it restarts.
        time = time + 0.013f > 1.0f ? 0.0f : time + 0.013f;
        SetTimes(rig, time);
        rig.animation->Sample();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Sample);

void PlainLoop(benchmark::State& state)
{
    Rig& rig = GetRig();
    float time = 0.0f;
    for (auto _ : state)
    {
        time = time + 0.013f > 1.0f ? 0.0f : time + 0.013f;
        benchmark::DoNotOptimize(EvaluatePlain(rig, time));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(PlainLoop);

void SampleVsPlainLoop(benchmark::State& state)
{
    Rig& rig = GetRig();
    typedef std::chrono::steady_clock Clock;
    Clock::duration sampling{}, plain{};
    float time = 0.0f;
    for (auto _ : state)
    {
        time = time + 0.013f > 1.0f ? 0.0f : time + 0.013f;
        const Clock::time_point a = Clock::now();
        SetTimes(rig, time);
        rig.animation->Sample();
        // Ends the sampling interval and starts the plain one, so both halves of an iteration run
        // at the same time value and under the same conditions.
        const Clock::time_point b = Clock::now();
        benchmark::DoNotOptimize(EvaluatePlain(rig, time));
        const Clock::time_point c = Clock::now();
        sampling += b - a;
        plain += c - b;
    }
    // An item here is one sample plus one plain evaluation, so this rate does not compare with
    // those of Sample and PlainLoop.
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Both counts are in the same clock ticks, so they divide directly: 2 ms plain over 8 ms
    // sampling gives 0.25. With no sampling time measured it reports 0 instead of dividing by
    // zero.
    state.counters["vs_plain"] = sampling.count() > 0 ? double(plain.count()) / double(sampling.count()) : 0.0;
}
BENCHMARK(SampleVsPlainLoop);
} // namespace

BENCHMARK_MAIN();
