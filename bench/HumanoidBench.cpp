// Blending a humanoid skeleton: a human pose turned into the skeleton pose,
// its global pose and the limb goals solved, per pose, next to composing the
// same number of local transforms into global ones with plain xformMul in a
// loop, in the same run. Compare items_per_second (poses per second).
#include "animator/gaitwork/Human.h"
#include "animator/gaitwork/HumanIK.h"
#include "tests/animator/HumanoidBuilder.h"
#include <benchmark/benchmark.h>
#include <vector>

using namespace gaitwork;

namespace
{
struct Rig
{
    gaitworktest::Humanoid humanoid;
    SkeletonPose* local = humanoid.NewPose();
    SkeletonPose* global = humanoid.NewPose();
    SkeletonPose* scratch = humanoid.NewPose();
    HumanPose pose;

    Rig()
    {
        pose.m_RootX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
        for (int i = 0; i < kHumanMuscleCount; ++i)
            pose.m_DoFArray[i] = 0.02f * float(i % 9) - 0.08f;
        HumanPose placed;
        HumanPoseToSkeletonPose(humanoid.human(), pose, nullptr, xform(), placed, local, global);
        SkeletonPoseComputeGlobal(humanoid.skeleton(), local, global);
        // Every limb reaches a little way from where it hangs.
        for (int g = 0; g < kHumanGoalCount; ++g)
        {
            HumanGoal& goal = pose.m_GoalArray[g];
            goal.m_X = global->m_X[humanoid.node(HumanGoalInfo(g).endBone)];
            goal.m_X.t = goal.m_X.t + float4(0.03f, 0.05f, 0.04f, 0.0f);
            goal.m_WeightT = 1.0f;
            goal.m_WeightR = 1.0f;
            goal.m_HintT = global->m_X[humanoid.node(HumanGoalInfo(g).middleBone)].t + float4(0.0f, 0.0f, 0.3f, 0.0f);
            goal.m_HintWeightT = 0.5f;
        }
    }
};

void BM_HumanPoseToSkeletonWithLimbIK(benchmark::State& state)
{
    Rig rig;
    const Human& human = rig.humanoid.human();
    HumanPose output;
    for (auto _ : state)
    {
        HumanPoseToSkeletonPose(human, rig.pose, nullptr, xform(), output, rig.local, rig.global);
        SkeletonPoseComputeGlobal(human.m_Skeleton.Get(), rig.local, rig.global);
        HumanIK(human, output, rig.local, rig.global, rig.scratch);
        benchmark::DoNotOptimize(rig.local->m_X.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = float(human.m_Skeleton->m_Count);
}

// The baseline: the same node count composed parent-first.
void BM_ComposeLocalsWithXformMul(benchmark::State& state)
{
    Rig rig;
    const Skeleton* skeleton = rig.humanoid.skeleton();
    const uint32_t count = skeleton->m_Count;
    std::vector<int32_t> parents(count);
    for (uint32_t i = 0; i < count; ++i)
        parents[i] = skeleton->m_Node[i].m_ParentId;
    const xform* local = rig.local->m_X.Get();
    std::vector<xform> global(count);
    for (auto _ : state)
    {
        global[0] = local[0];
        for (uint32_t i = 1; i < count; ++i)
            global[i] = xformMul(global[parents[i]], local[i]);
        benchmark::DoNotOptimize(global.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = float(count);
}
} // namespace

BENCHMARK(BM_HumanPoseToSkeletonWithLimbIK);
BENCHMARK(BM_ComposeLocalsWithXformMul);
BENCHMARK_MAIN();
