// Evaluating a controller, one Animator on one thread: the builder's
// humanoid controller (two layers, a 2D blend tree of four clips on the
// base layer, retarget and IK with weighted feet) and a generic controller
// driving 30 bound transforms, each next to sampling the same clips
// directly with no state machine and no blending, in the same run. Compare
// items_per_second (evaluations per second).
#include "tests/animator/ControllerBuilder.h"
#include "tests/animator/MuscleClipBuilder.h"
#include "tests/animator/StateMachineTestSupport.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
// Puts a controller evaluation and bare clip sampling side by side by drawing both from the same
// setup struct, so the two sides read identical clips. A setup struct builds its clips first, then
// the controller description, and last the rig, which takes both. The controller benchmarks
// advance the rig by 1/60 s per iteration and let it keep the time. The direct benchmarks borrow
// only the rig's clip memories and keep a clock of their own. A setup is built before the timed
// loop, so its cost is not measured.
constexpr int kFirstMuscle = 42;
constexpr uint32_t kTransforms = 30;

// The builders stay members beside the clips because the clips hold plain pointers to what Build
// returned. The rig is declared last and is therefore destroyed first, before the builders and
// clips it was made from.
struct HumanoidSetup
{
    ControllerBuilder builder;
    std::vector<std::unique_ptr<MuscleClipBuilder>> clipBuilders;
    std::vector<RigClip> clips;
    std::unique_ptr<ControllerRig> rig;

    HumanoidSetup()
    {
        // Clips 0 to 3 become the leaves of the blend tree, and clip 4 is the single motion of the
        // second layer.
        for (int c = 0; c < 5; ++c)
        {
            clipBuilders.push_back(std::make_unique<MuscleClipBuilder>());
            MuscleClipBuilder& b = *clipBuilders.back();
            // Only every second muscle gets a channel. The values differ between clips so that
            // blending has something to mix: clip 2 at m = 10 gets 0.01 * (2 + 10 % 7) = 0.05, and
            // clip 3 gets 0.06 for the same muscle.
            for (int m = 0; m < kHumanMuscleCount; m += 2)
                b.Channel(kFirstMuscle + m, 0.01f * float(c + m % 7), 0.1f);
            RigClip clip;
            clip.clip = b.Build();
            clips.push_back(clip);
        }
        NodeDesc root;
        root.type = kBlend2DSimpleDirectional;
        root.parameter = kSpeed;
        root.parameterY = kCycle;
        // Children are indices into the tree's node list, where the root is node 0, so Leaf(0) is
        // node 1 and Leaf(3) is node 4. Positions run parallel to this list.
        root.children = {1, 2, 3, 4};
        root.positions = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
        StateDesc state;
        state.id = 100;
        state.trees = {TreeDesc{{root, Leaf(0), Leaf(1), Leaf(2), Leaf(3)}}, TreeDesc{{Leaf(4)}}};
        // One entry per motion set: set 0 plays the blend tree, set 1 the lone leaf of clip 4. The
        // length has to agree with motionSets below.
        state.treeIndices = {0, 1};
        MachineDesc machine;
        machine.states = {state};
        machine.motionSets = 2;
        ControllerDesc desc;
        desc.machines = {machine};
        LayerDesc synced;
        // The second layer takes motion set 1 of the one machine, so it adds a motion and a blend
        // without a second state machine.
        synced.motionSet = 1;
        synced.weight = 0.5f;
        // With the root bit cleared, the half-weight layer leaves the root to the base layer.
        synced.mask.set(HumanPoseMask::kRootBit, false);
        desc.layers = {LayerDesc(), synced};
        // The order matters: kSpeed becomes float value 0 and kCycle float value 1, the indices
        // written at the end of this constructor.
        desc.parameters = {{kSpeed, kFloatType}, {kCycle, kFloatType}};
        ValueArrayConstant* bound = builder.constants().Values({});
        // Clip indices of the machine: the tree's four leaves, then the
        // second motion set's leaf.
        rig = std::make_unique<ControllerRig>(builder.Controller(desc), builder.HumanoidAvatar(), bound, clips, false);
        // Written straight into the value memory, once, and left constant while the benchmark
        // runs. The blend point (0.3, 0.4) lies between the children at (0, 1) and (1, 0), so it
        // does not fall on the position of a single clip.
        rig->memory().m_Values->m_FloatValues.Get()[0] = 0.3f;
        rig->memory().m_Values->m_FloatValues.Get()[1] = 0.4f;
    }
};

void BM_HumanoidController(benchmark::State& state)
{
    HumanoidSetup setup;
    ControllerRig& rig = *setup.rig;
    const AvatarConstant* avatar = rig.bindings().m_Avatar;
    const ControllerConstant* controller = rig.bindings().m_Controller;
    for (auto _ : state)
    {
        // The four stages run in this order because they hand results on through the rig's output
        // and workspace: the step evaluates the controller, then come retargeting, IK and the
        // final skeleton pose.
        rig.Step(1.0f / 60.0f);
        EvaluateRetarget(avatar, rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
        HumanPose& full = *rig.output().m_HumanPoseOutput;
        // Set in every iteration between retargeting and IK, so that IK sees both goals at full
        // weight whatever the earlier stages left there.
        for (int g = 0; g < 2; ++g)
            full.m_GoalArray[g].m_WeightT = full.m_GoalArray[g].m_WeightR = 1.0f;
        EvaluateIK(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller, false);
        EvaluateSkeletonPose(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
        benchmark::DoNotOptimize(rig.output().m_SkeletonPoseOutput->m_X.Get()[1]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanoidController);

void BM_HumanoidClipsSampledDirectly(benchmark::State& state)
{
    HumanoidSetup setup;
    ClipMemorySet& memories = setup.rig->clipMemories();
    HumanPose pose;
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        // The clock restarts at zero once it passes one second, about every 60 iterations, which
        // keeps the sampled time within 0 to 1.
        if (time > 1.0f)
            time = 0.0f;
        // All five clips are sampled, as many as the two layers refer to. Each clip has its own
        // memory but they share one output, so the values must be turned into a pose before the
        // next clip overwrites them. The pose is overwritten too, and nothing is blended.
        for (uint32_t c = 0; c < 5; ++c)
        {
            const ClipMuscleConstant& clip = *setup.clips[c].clip;
            EvaluateClip(*clip.m_Clip, time, *memories.m_ClipMemory[c], *memories.m_ClipOutput);
            HumanPoseFromClipValues(clip, memories.m_ClipOutput->m_Values, memories.m_ClipOutput->m_Count, pose);
        }
        benchmark::DoNotOptimize(pose.m_DoFArray[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanoidClipsSampledDirectly);

struct GenericSetup
{
    ControllerBuilder builder;
    MuscleClipBuilder clipBuilder;
    std::unique_ptr<ControllerRig> rig;
    const ClipMuscleConstant* clip = nullptr;

    GenericSetup()
    {
        std::vector<StreamedKey> keys;
        // Ten curves per transform: three for position, four for the quaternion and three for
        // scale, 300 in total.
        const uint32_t curves = kTransforms * 10;
        for (uint32_t c = 0; c < curves; ++c)
            keys.push_back({c, 0.0f, 0.0f, 0.5f, 0.001f * float(c)});
        clip = clipBuilder.StreamedCurves(curves).Frame(0.0f, keys).Build();
        std::vector<ValueDesc> values;
        for (uint32_t t = 0; t < kTransforms; ++t)
        {
            // The three identifier ranges stay apart as long as there are at most 1000 transforms:
            // the last one, t = 29, uses 1029, 2029 and 3029.
            values.push_back({1000 + t, kPositionType});
            values.push_back({2000 + t, kQuaternionType});
            values.push_back({3000 + t, kScaleType});
        }
        ValueArrayConstant* bound = builder.constants().Values(values);
        RigClip rc;
        rc.clip = clip;
        for (uint32_t t = 0; t < kTransforms; ++t)
        {
            // These are the first curve of each value within the transform's block of ten.
            // Transform 2 has its position at curve 20, its quaternion at 23 and its scale at 27.
            // The offsets must match the curve count above; the last scale starts at 297 and ends
            // at curve 299.
            rc.positions.push_back(int16_t(t * 10));
            rc.quaternions.push_back(int16_t(t * 10 + 3));
            rc.scales.push_back(int16_t(t * 10 + 7));
        }
        ControllerDesc desc;
        MachineDesc machine;
        machine.states = {PlayState(100, 0)};
        desc.machines = {machine};
        desc.layers = {LayerDesc()};
        rig = std::make_unique<ControllerRig>(builder.Controller(desc), builder.GenericAvatar(kTransforms), bound,
                                              std::vector<RigClip>{rc});
    }
};

void BM_GenericController(benchmark::State& state)
{
    GenericSetup setup;
    for (auto _ : state)
    {
        // The step is the whole evaluation here, since a generic avatar needs no retargeting or
        // IK; the result is read from the dynamic values.
        setup.rig->Step(1.0f / 60.0f);
        benchmark::DoNotOptimize(setup.rig->output().m_DynamicValuesOutput->m_PositionValues.Get()[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenericController);

void BM_GenericClipSampledDirectly(benchmark::State& state)
{
    GenericSetup setup;
    ClipMemorySet& memories = setup.rig->clipMemories();
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        if (time > 1.0f)
            time = 0.0f;
        // One call samples the 300 curves, because they belong to a single clip.
        EvaluateClip(*setup.clip->m_Clip, time, *memories.m_ClipMemory[0], *memories.m_ClipOutput);
        benchmark::DoNotOptimize(memories.m_ClipOutput->m_Values[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenericClipSampledDirectly);
} // namespace

BENCHMARK_MAIN();
