// The avatar constant with its node maps, the avatar and controller runtime
// blocks, the old field names of both constants, and the checks that drop
// records of a constant read from outside.
#include "ControllerBuilder.h"
#include "MuscleClipBuilder.h"
#include "StateMachineTestSupport.h"
#include "serialize/SafeReadVisitor.h"
#include "tests/scene/SceneTestSupport.h"
#include <functional>
#include <map>
#include <string>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
// Records every live block with its size, to see what a create allocated
// and that each destroy frees exactly that.
class SizingAllocator final : public memory::Allocator
{
public:
    // Forwards to the animation heap and notes the size as requested, not as rounded by the heap,
    // so SizeOf can be compared with an exact count times sizeof. The alignment check runs on each
    // block handed out.
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Heap.Allocate(size, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        m_Live[p] = size;
        return p;
    }
    // Null is accepted, as by the library's own allocators.
    void Deallocate(void* p) override
    {
        // Null has to leave before the erase below: it is not a recorded block, so erasing it
        // would answer 0 and fail the expectation.
        if (p == nullptr)
            return;
        // erase answers how many entries went, so a second free of the same pointer, or a pointer
        // from another allocator, gives 0 and fails the test at that point.
        EXPECT_EQ(m_Live.erase(p), 1u) << "freed twice or never allocated";
        m_Heap.Deallocate(p);
    }
    size_t Live() const { return m_Live.size(); }
    // Answers 0 for a pointer that does not start a live block, so an exact size check also fails
    // when an array was not allocated or came from another heap. The map is keyed by plain void*,
    // hence the const_cast.
    size_t SizeOf(const void* p) const
    {
        auto it = m_Live.find(const_cast<void*>(p));
        return it != m_Live.end() ? it->second : 0;
    }

private:
    memory::GaitworkAllocator m_Heap{kMemAnimation};
    // Start address to requested size. An entry lives from Allocate to Deallocate, so an empty map
    // at the end of a test means that nothing leaked.
    std::map<void*, size_t> m_Live;
};

// The smallest machine these tests play: one state, with as many motion sets as the caller asks
// for. Two or more let several layers share the machine.
MachineDesc OneStateMachine(uint32_t motionSets = 1)
{
    MachineDesc desc;
    desc.states = {PlayState(100, 0)};
    desc.motionSets = motionSets;
    return desc;
}

// The set borrows the vector's storage. The vector must outlive the set and must not grow
// afterwards, while changes to its existing elements remain visible through the set.
AnimationSet ClipSet(std::vector<AnimationSetClip>& clips)
{
    AnimationSet set;
    set.m_ClipCount = uint32_t(clips.size());
    set.m_Clips = clips.data();
    return set;
}
} // namespace

// With no skeleton and no human, each create makes exactly one block. The live count therefore
// goes from 1 for the constant to 5 once input, memory, workspace and output exist, and a stray
// pose or map would raise it.
TEST(AvatarBlocks, WithoutAnAvatarTheConstantIsEmptyAndTheBlocksHoldNoPoses)
{
    SizingAllocator heap;
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), heap);
    EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(constant->m_Human.IsNull());
    EXPECT_FALSE(constant->isHuman());
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(heap.Live(), 1u) << "no node map";

    AvatarInput* input = CreateAvatarInput(constant, heap);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetNormalizedTime, 1.0f);
    EXPECT_EQ(input->m_PivotScale, 1.0f);
    AvatarMemory* memory = CreateAvatarMemory(constant, heap);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    // A merely zeroed block would hold a quaternion of length 0. A w of 1 shows that the transform
    // starts as a real rotation.
    EXPECT_EQ(memory->m_AvatarX.q.w, 1.0f);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, heap);
    AvatarOutput* output = CreateAvatarOutput(constant, false, heap);
    EXPECT_EQ(workspace->m_BodySkeletonPoseA, nullptr);
    EXPECT_EQ(workspace->m_RootMotionSkeletonPoseWsA, nullptr);
    EXPECT_EQ(workspace->m_HumanPoseWs, nullptr);
    EXPECT_EQ(output->m_SkeletonPoseOutput, nullptr);
    EXPECT_EQ(output->m_HumanPoseOutput, nullptr);
    EXPECT_EQ(output->m_HumanPoseBaseOutput, nullptr);
    EXPECT_EQ(heap.Live(), 5u);

    // The input is created without requests, so the test hangs a block on it from the same heap.
    // The live count reaches 0 below only if DestroyAvatarInput frees this array along with the
    // input.
    input->m_GotoStateInfos = static_cast<GotoStateRequest*>(heap.Allocate(sizeof(GotoStateRequest) * 2, 4));
    DestroyAvatarOutput(output, heap);
    DestroyAvatarWorkspace(workspace, heap);
    // The memory goes through the plain FreeBlock, which is enough because it is a single block
    // that owns no others here.
    FreeBlock(memory, heap);
    DestroyAvatarInput(input, heap);
    DestroyAvatarConstant(constant, heap);
    EXPECT_EQ(heap.Live(), 0u);
    // Null is ignored everywhere.
    DestroyAvatarOutput(nullptr, heap);
    DestroyAvatarWorkspace(nullptr, heap);
    DestroyAvatarInput(nullptr, heap);
    DestroyAvatarConstant(nullptr, heap);
    FreeBlock(nullptr, heap);
}

// The table pins which poses exist. Body poses need a human and an avatar skeleton together;
// root-motion poses need a root motion bone and no human; human output needs just the human. A
// generic avatar gets a skeleton output only without a hierarchy.
TEST(AvatarBlocks, PosesFollowTheHumanTheSkeletonAndTheRootMotionBone)
{
    ControllerBuilder builder;
    SizingAllocator heap;
    struct Case
    {
        const char* what;
        AvatarConstant* constant;
        bool hierarchy;
        bool bodyPoses, rootMotionPoses, skeletonOutput, humanOutput;
    };
    // The flags follow the order of the struct: hierarchy, then body poses, root-motion poses,
    // skeleton output and human output. The constants come from the builder's own memory, so they
    // do not show up in the live count of the sizing heap.
    const Case cases[] = {
        {"humanoid without avatar skeleton", builder.HumanoidAvatar(false), true, false, false, false, true},
        {"humanoid", builder.HumanoidAvatar(true), true, true, false, true, true},
        {"humanoid with a root motion bone", builder.HumanoidAvatar(true, 2), true, true, false, true, true},
        {"generic with hierarchy", builder.GenericAvatar(4), true, false, false, false, false},
        {"generic without hierarchy", builder.GenericAvatar(4), false, false, false, true, false},
        {"generic with root motion bone", builder.GenericAvatar(4, 2), true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(c.constant, heap);
        AvatarOutput* output = CreateAvatarOutput(c.constant, c.hierarchy, heap);
        EXPECT_EQ(workspace->m_BodySkeletonPoseA != nullptr, c.bodyPoses);
        EXPECT_EQ(workspace->m_BodySkeletonPoseB != nullptr, c.bodyPoses);
        EXPECT_EQ(workspace->m_BodySkeletonPoseC != nullptr, c.bodyPoses);
        EXPECT_EQ(workspace->m_HumanPoseWs != nullptr, c.bodyPoses);
        EXPECT_EQ(workspace->m_RootMotionSkeletonPoseWsA != nullptr, c.rootMotionPoses);
        EXPECT_EQ(workspace->m_RootMotionSkeletonPoseWsB != nullptr, c.rootMotionPoses);
        EXPECT_EQ(output->m_SkeletonPoseOutput != nullptr, c.skeletonOutput);
        EXPECT_EQ(output->m_HumanPoseOutput != nullptr, c.humanOutput);
        EXPECT_EQ(output->m_HumanPoseBaseOutput != nullptr, c.humanOutput);
        if (c.rootMotionPoses)
        {
            // The skeleton has 4 nodes and the root motion bone is node 2, yet the pose holds 3
            // transforms: it is sized by the root-motion part and not by the whole skeleton.
            EXPECT_EQ(workspace->m_RootMotionSkeletonPoseWsA->m_Count, 3u);
        }
        // With a human the root-motion map is never made.
        EXPECT_EQ(!c.constant->m_RootMotionSkeletonIndexArray.IsNull(), c.rootMotionPoses);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarWorkspace(workspace, heap);
        EXPECT_EQ(heap.Live(), 0u);
    }
}

// Worked through with n = 4 and humanoid nodes h0 to h3: the avatar holds {extra, h2, h1, h0}. The
// forward map, from humanoid to avatar, is then {3, 2, 1, -1}, and the reverse map, from avatar to
// humanoid, is {-1, 2, 1, 0}.
TEST(AvatarBlocks, NodeMapsRunBothWaysAndMarkMissingNodes)
{
    ControllerBuilder builder;
    const Humanoid& body = builder.humanoid();
    const Skeleton* human = body.skeleton();
    const uint32_t n = human->m_Count;
    // The avatar skeleton: a leading extra node, then every humanoid node
    // but the last, in reverse order.
    std::vector<SkeletonNode> nodes(n);
    std::vector<uint32_t> ids(n);
    // This ID must not occur in the humanoid skeleton, or the reverse map would find a partner for
    // node 0 and the -1 expected there would be wrong.
    ids[0] = 0x12345u;
    for (uint32_t i = 1; i < n; ++i)
    {
        // The hierarchy is flat, with node 0 as the parent of all the others. The expected maps
        // follow from the order of the IDs alone. Starting at i = 1, the last ID taken is humanoid
        // node 0, and node n - 1 is left out.
        nodes[i].m_ParentId = 0;
        ids[i] = human->m_ID.Get()[n - 1 - i];
    }
    nodes[0].m_ParentId = -1;
    Skeleton* avatar = BuildSkeleton(builder.Allocator(), nodes, ids);
    ASSERT_NE(avatar, nullptr);
    SizingAllocator heap;
    // Bone 3 is passed on purpose although there is a human. Without a bone, the missing
    // root-motion map checked below would prove nothing about the human.
    AvatarConstant* constant = CreateAvatarConstant(avatar, nullptr, nullptr, &builder.humanoid().human(), avatar, 3,
                                                    xform(), heap);
    // The forward map has one entry per humanoid node and the reverse map one per avatar node.
    // Both counts are n here because the avatar gained one node and lost one.
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, n);
    ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, n);
    EXPECT_EQ(heap.SizeOf(constant->m_HumanSkeletonIndexArray.Get()), n * sizeof(int32_t));
    EXPECT_EQ(heap.SizeOf(constant->m_HumanSkeletonReverseIndexArray.Get()), n * sizeof(int32_t));
    const int32_t* forward = constant->m_HumanSkeletonIndexArray.Get();
    const int32_t* reverse = constant->m_HumanSkeletonReverseIndexArray.Get();
    for (uint32_t i = 0; i + 1 < n; ++i)
    {
        EXPECT_EQ(forward[i], int32_t(n - 1 - i)) << i;
        EXPECT_EQ(reverse[n - 1 - i], int32_t(i)) << i;
    }
    EXPECT_EQ(forward[n - 1], -1) << "the humanoid node the avatar lacks";
    EXPECT_EQ(reverse[0], -1) << "the avatar node no humanoid node maps to";
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull()) << "a human takes no root-motion map";
    // The avatar skeleton came from the builder's allocator. If the destroy tried to free it
    // through this heap, the unknown pointer would fail the allocator's check.
    DestroyAvatarConstant(constant, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

TEST(AvatarBlocks, ClipMemoriesTakeTheBoundOrTheFullCurveCount)
{
    MuscleClipBuilder clipBuilder;
    const ClipMuscleConstant* clip = clipBuilder.Constants({1.0f, 2.0f, 3.0f}).Build();
    const uint32_t full = ClipCurveCount(*clip);
    std::vector<AnimationSetClip> clips = {{clip, 0}, {nullptr, 5}, {clip, 0}};
    // One less than the full count makes the bound and the full case tell apart; the test for 0
    // keeps the unsigned subtraction from wrapping. The last clip gets 0 so that an output sized
    // by the last clip would be noticed.
    clips[0].m_BoundCurveCount = full > 0 ? full - 1 : 0;
    clips[2].m_BoundCurveCount = 0;
    const AnimationSet set = ClipSet(clips);
    SizingAllocator heap;
    for (bool bound : {false, true})
    {
        SCOPED_TRACE(bound);
        ClipMemorySet* memories = CreateClipMemorySet(&set, bound, heap);
        ASSERT_EQ(memories->m_Count, 3u);
        ASSERT_NE(memories->m_ClipMemory[0], nullptr);
        // A null clip keeps its place in the array, so indices into the memories still match those
        // of the animation set.
        EXPECT_EQ(memories->m_ClipMemory[1], nullptr);
        ASSERT_NE(memories->m_ClipOutput, nullptr);
        EXPECT_EQ(memories->m_ClipOutput->m_Count, bound ? clips[0].m_BoundCurveCount : full);
        DestroyClipMemorySet(memories, heap);
        EXPECT_EQ(heap.Live(), 0u);
    }
    // A null set still answers a set with an output block, both with a count of 0, so the output
    // can be read without a null check.
    ClipMemorySet* none = CreateClipMemorySet(nullptr, false, heap);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_EQ(none->m_ClipOutput->m_Count, 0u);
    DestroyClipMemorySet(none, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// Two layers play motion sets 0 and 1 of one machine. Machine memory is counted by machine, giving
// one, while blending states are counted by layer, giving two in each array. All four mixes of
// humanoid or generic avatar, with or without root motion, are run.
TEST(ControllerBlocks, LayersSharingAMachineGetOneMemoryAndTwoBlendingStates)
{
    ControllerBuilder builder;
    ControllerDesc desc;
    desc.machines = {OneStateMachine(2)};
    LayerDesc synced;
    synced.motionSet = 1;
    synced.weight = 0.25f;
    desc.layers = {LayerDesc(), synced};
    desc.parameters = {{kSpeed, kFloatType}, {kGo, kBoolType}};
    ControllerConstant* controller = builder.Controller(desc);
    // Written before any memory is created, since the controller memory takes its starting
    // parameter values from these defaults; 3.5 is looked for there below.
    controller->m_DefaultValues->m_FloatValues.Get()[0] = 3.5f;
    // These are the values the clips animate, apart from the controller's parameters. One float
    // and one position let the checks below see that blending blocks are sized by this list:
    // parameters contain no position.
    ValueArrayConstant* bound = builder.constants().Values({{1, kFloatType}, {2, kPositionType}});
    AvatarConstant* avatar = builder.HumanoidAvatar();
    std::vector<AnimationSetClip> clips(3);
    const AnimationSet set = ClipSet(clips);

    SizingAllocator heap;
    for (bool rootMotion : {true, false})
    {
        for (AvatarConstant* a : {avatar, builder.GenericAvatar(2)})
        {
            const bool human = a == avatar;
            // The first part has to be a std::string, as two plain character pointers cannot be
            // joined with +.
            SCOPED_TRACE(std::string(human ? "humanoid" : "generic") + (rootMotion ? " with root motion" : ""));
            ControllerMemory* memory = CreateControllerMemory(controller, a, &set, bound, rootMotion, heap);
            EXPECT_EQ(memory->m_StateMachineCount, 1u);
            EXPECT_EQ(memory->m_LayerCount, 2u);
            EXPECT_EQ(heap.SizeOf(memory->m_StateMachineMemory.Get()), sizeof(OffsetPtr<StateMachineMemory>));
            EXPECT_EQ(heap.SizeOf(memory->m_BlendingStateArray.Get()), 2 * sizeof(BlendingState));
            EXPECT_EQ(heap.SizeOf(memory->m_InteruptedTransitionsBlendingStateArray.Get()), 2 * sizeof(BlendingState));
            EXPECT_EQ(memory->m_LayerWeights.Get()[1], 0.25f);
            EXPECT_EQ(memory->m_Values->m_FloatValues.Get()[0], 3.5f);
            // Unlike the avatar memory, whose flag starts as true, the controller memory starts
            // with 0 here.
            EXPECT_EQ(memory->m_FirstEval, 0);
            // Both arrays must have the same layout, so that a layer finds the same set of blocks
            // in either one.
            for (BlendingState* states : {memory->m_BlendingStateArray.Get(),
                                          memory->m_InteruptedTransitionsBlendingStateArray.Get()})
            {
                for (uint32_t l = 0; l < 2; ++l)
                {
                    EXPECT_EQ(states[l].m_DynamicValuesBlending->m_PositionCount, 1u);
                    EXPECT_EQ(states[l].m_DynamicValuesBlendingMask->m_FloatCount, 1u);
                    EXPECT_EQ(states[l].m_MotionBlending.IsNull(), !rootMotion);
                    EXPECT_EQ(states[l].m_HumanPoseBlending.IsNull(), !human);
                    EXPECT_EQ(states[l].m_BlendFactor, 0.0f);
                }
            }

            ControllerWorkspace* workspace = CreateControllerWorkspace(controller, a, &set, bound, rootMotion, heap);
            EXPECT_EQ(workspace->m_StateMachineCount, 1u);
            // One float for each of the machine's two motion sets.
            EXPECT_EQ(heap.SizeOf(workspace->m_MotionSetWeights), 2 * sizeof(float));
            EXPECT_EQ(workspace->m_StateMachineOutput[0]->m_MotionSetCount, 2u);
            const LeafResultSet& leaves = *workspace->m_LeafResults;
            EXPECT_EQ(leaves.m_Count, 3u);
            EXPECT_EQ(leaves.m_RootMotions != nullptr, rootMotion);
            EXPECT_EQ(leaves.m_HumanPoses != nullptr, human);
            EXPECT_EQ(workspace->m_LayerResult.m_MotionBlending.IsNull(), !rootMotion);
            EXPECT_EQ(workspace->m_LayerResult.m_HumanPoseBlending.IsNull(), !human);
            // The layer result carries no mask, in contrast to the blending states of the memory
            // above, which each have one.
            EXPECT_TRUE(workspace->m_LayerResult.m_DynamicValuesBlendingMask.IsNull());
            EXPECT_EQ(heap.SizeOf(workspace->m_FiredClips), 6 * sizeof(FiredClipRecord));
            // Index 5 is the last of the six records, so these checks show that the starting
            // values reach the end of the array. A -1 stands for no clip and no layer, because 0
            // is a valid index for both.
            EXPECT_EQ(workspace->m_FiredClips[5].m_ClipIndex, -1);
            EXPECT_EQ(workspace->m_FiredClips[5].m_LayerIndex, -1);
            EXPECT_EQ(workspace->m_FiredClips[5].m_Direction, 1.0f);
            // One byte for the bool parameter; the float parameter beside it takes no flag.
            EXPECT_EQ(heap.SizeOf(workspace->m_TriggerResetFlags), 1u);
            DestroyControllerWorkspace(workspace, heap);
            DestroyControllerMemory(memory, heap);
            EXPECT_EQ(heap.Live(), 0u);
        }
    }
    DestroyControllerWorkspace(nullptr, heap);
    DestroyControllerMemory(nullptr, heap);
}

// Two of the three parameters are triggers, so the flags take 2 bytes and the float adds none.
// Avatar and animation set are null throughout, which the creates must accept.
TEST(ControllerBlocks, TriggerFlagsCountBoolsAndTriggersAndEmptyControllersGetNoArrays)
{
    ControllerBuilder builder;
    ControllerDesc desc;
    desc.machines = {OneStateMachine()};
    desc.layers = {LayerDesc()};
    desc.parameters = {{kSpeed, kFloatType}, {kTrigger, kTriggerType}, {kGo, kTriggerType}};
    ControllerConstant* controller = builder.Controller(desc);
    ValueArrayConstant* bound = builder.constants().Values({});
    SizingAllocator heap;
    ControllerWorkspace* workspace = CreateControllerWorkspace(controller, nullptr, nullptr, bound, false, heap);
    EXPECT_EQ(heap.SizeOf(workspace->m_TriggerResetFlags), 2u);
    EXPECT_EQ(workspace->m_LeafResults->m_Values, nullptr) << "no clips, no leaves";
    EXPECT_EQ(workspace->m_FiredClips, nullptr);
    DestroyControllerWorkspace(workspace, heap);

    // No machines, layers or parameters: the arrays stay null instead of becoming blocks of size
    // 0. Both destroys then have to cope with the null arrays, as the final live count confirms.
    ControllerConstant* empty = builder.Controller(ControllerDesc());
    ControllerMemory* memory = CreateControllerMemory(empty, nullptr, nullptr, bound, false, heap);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory->m_BlendingStateArray.IsNull());
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    workspace = CreateControllerWorkspace(empty, nullptr, nullptr, bound, false, heap);
    EXPECT_EQ(workspace->m_StateMachineOutput, nullptr);
    EXPECT_EQ(workspace->m_MotionSetWeights, nullptr);
    EXPECT_EQ(workspace->m_TriggerResetFlags, nullptr);
    DestroyControllerWorkspace(workspace, heap);
    DestroyControllerMemory(memory, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

// Registration must come first, because the lookup reads the shared conversion table. It goes from
// type and current name to the set of old names, and the count checks one member, so further old
// names would not break the test.
TEST(ControllerBlocks, OldFieldNamesOfBothConstantsAreRegistered)
{
    RegisterAvatarConstantRenames();
    RegisterControllerConstantRenames();
    const struct
    {
        const char* type;
        const char* current;
        const char* old;
    } renames[] = {
        {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
        {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
    };
    for (const auto& r : renames)
    {
        const NameConversionTable::NameSet* names = FindNameConversion(&GetNameConversionTable(), r.type, r.current);
        // Stops the test on a missing entry, since the set is dereferenced next.
        ASSERT_NE(names, nullptr) << r.current;
        EXPECT_EQ(names->count(r.old), 1u) << r.old;
    }
}

class ConstantCheckTest : public scenetest::SceneTest
{
};

TEST_F(ConstantCheckTest, BadRecordsAreDroppedWithTheirReportAndTheRestEvaluates)
{
    // Each case damages one field of freshly built constants through spoil, then expects exactly
    // one message equal to report. The spoilers rely on the layout built in the loop: two layers,
    // one machine with two states and two motion sets, one parameter and a three-node avatar.
    struct Case
    {
        const char* what;
        std::function<void(ControllerConstant&, AvatarConstant&)> spoil;
        const char* report;
    };
    // Several values are the first ones out of range, to catch a check that is off by one: motion
    // set 2 of two, and root motion bone 3 of three nodes.
    const Case cases[] = {
        {"layer naming a missing state machine",
         [](ControllerConstant& c, AvatarConstant&) { c.m_LayerArray.Get()[1]->m_StateMachineIndex = 4; },
         "Controller layer 1 names state machine 4, which does not exist; the layer plays none"},
        {"layer naming a missing motion set",
         [](ControllerConstant& c, AvatarConstant&) { c.m_LayerArray.Get()[1]->m_StateMachineMotionSetIndex = 2; },
         "Controller layer 1 names motion set 2, which its state machine lacks; the layer plays none"},
        {"more motion sets than a controller plays",
         [](ControllerConstant& c, AvatarConstant&) { c.m_StateMachineArray.Get()[0]->m_MotionSetCount = 1000000; },
         "State machine 0 has more motion sets than a controller can play; 256 are kept"},
        {"missing layer",
         [](ControllerConstant& c, AvatarConstant&) { c.m_LayerArray.Get()[1] = nullptr; },
         "Controller dropped layer 1: it is missing"},
        {"parameter slot past the default values",
         [](ControllerConstant& c, AvatarConstant&) { c.m_Values->m_ValueArray.Get()[0].m_Index = 3; },
         "Controller dropped parameter 0: its slot 3 lies past the default values"},
        {"leaf clip index past the clip list",
         [](ControllerConstant& c, AvatarConstant&) {
             // The clip list has four entries, 0 to 3, so an offset of 4 is the first that lies
             // outside.
             c.m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[1]->m_LeafInfoArray.Get()[0].m_IndexOffset = 4;
         },
         "State machine 0 dropped a motion of a state: its clips lie past the clip list (state 1)"},
        {"blend tree index past the trees",
         [](ControllerConstant& c, AvatarConstant&) {
             c.m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[1]->m_BlendTreeConstantIndexArray.Get()[0] = 3;
         },
         "State 1 dropped the motion of motion set 0: its blend tree index names no tree"},
        {"state transition to a missing state",
         [](ControllerConstant& c, AvatarConstant&) {
             // The machine has two states, so 9 names neither of them. This needs state 0 to own a
             // transition, which the one on kGo provides.
             c.m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[0]->m_TransitionConstantArray.Get()[0]->m_DestinationState = 9;
         },
         "State machine transition 0 dropped: its destination 9 names no state or selector"},
        {"root-motion node map entry past the skeleton",
         [](ControllerConstant&, AvatarConstant& a) { a.m_RootMotionSkeletonIndexArray.Get()[1] = 7; },
         "Avatar constant: root motion node map entry past the avatar skeleton (1, 7); the record is dropped"},
        {"root motion bone past the skeleton",
         [](ControllerConstant&, AvatarConstant& a) { a.m_RootMotionBoneIndex = 3; },
         "Avatar constant: root motion bone past the avatar skeleton (3, 3); the record is dropped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the checks alter the constants and damage from one
        // case must not reach the next.
        ControllerBuilder builder;
        ControllerDesc desc;
        MachineDesc machine;
        machine.states = {PlayState(100, 0, {When(1, kGo)}), PlayState(200, 1)};
        machine.motionSets = 2; // clips 0-3: state by state, motion set by motion set
        desc.machines = {machine};
        LayerDesc synced;
        synced.motionSet = 1;
        desc.layers = {LayerDesc(), synced};
        desc.parameters = {{kGo, kBoolType}};
        ControllerConstant* controller = builder.Controller(desc);
        // The root motion bone is needed here: without it the avatar would have no root-motion
        // map, and the case that writes entry 1 of that map would go through a null pointer.
        AvatarConstant* avatar = builder.GenericAvatar(3, 2);
        c.spoil(*controller, *avatar);

        // Drops whatever building the constants may have logged, so that the count of one entry
        // below covers the checks alone.
        scenetest::ClearLog();
        // Each check answers the number of records it had to correct, and the sum must be 1
        // whichever constant was damaged. The 4 is the clip count and 42 the instance ID that the
        // log entry has to carry. The order of the two calls does not matter, as just one of them
        // reports.
        EXPECT_EQ(ValidateControllerConstant(*controller, 4, 42) + ValidateAvatarConstant(*avatar, 42), 1u);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, c.report);
        EXPECT_EQ(log[0].instanceID, 42);
        // The first pass corrected the constants in place, so the same calls now find nothing. A
        // drop that left a dangling index behind would show up here.
        EXPECT_EQ(ValidateControllerConstant(*controller, 4, 42) + ValidateAvatarConstant(*avatar, 42), 0u)
            << "a checked constant passes a second check";

        // What is left evaluates.
        ValueArrayConstant* bound = builder.constants().Values({{1, kFloatType}});
        RigClip a, b;
        MuscleClipBuilder clips;
        // Both rig clips share one clip with the constant 4. The expected result is therefore the
        // same whichever state, motion set or mix of the two is playing, and the test does not
        // depend on which record was dropped.
        a.clip = b.clip = clips.Constants({4.0f}).Build();
        a.floats = b.floats = {0};
        // Four clips, matching the clip count given to the check, since the constants index this
        // list with 0 to 3.
        ControllerRig rig(controller, avatar, bound, {a, b, a, b});
        // In the case that drops the only parameter there is no value left to set. In the others,
        // setting it lets the transition on kGo fire if it is still there.
        if (controller->m_Values->m_Count > 0)
            rig.memory().m_Values->m_BoolValues.Get()[0] = true;
        // More than one frame, so that evaluation also runs on the state that the first step left
        // behind.
        for (int frame = 0; frame < 3; ++frame)
            rig.Step(0.1f);
        EXPECT_FLOAT_EQ(rig.output().m_DynamicValuesOutput->m_FloatValues.Get()[0], 4.0f);
    }
}

TEST(AvatarBlocks, HumanoidNodesMissingFromTheAvatarAreNotCopiedToIt)
{
    // The destination is a view of the last two of three transforms: a
    // write through a -1 entry would land on the first.
    xform storage[3];
    // A marker that none of the source transforms holds (their x values are 0, 1 and 2), so an
    // overwrite cannot go unnoticed.
    storage[0].t = float4(9, 9, 9, 0);
    SkeletonPose destination;
    destination.m_Count = 2;
    destination.m_X = &storage[1];
    xform from[3];
    for (int i = 0; i < 3; ++i)
        from[i].t = float4(float(i), 0, 0, 0);
    SkeletonPose source;
    source.m_Count = 3;
    source.m_X = from;
    // Indexed by source node, giving the destination node. Node 0 has no partner, node 1 goes to
    // destination 0, and node 2 names index 5, which lies past the two destination transforms and
    // must be skipped as well.
    const int32_t map[] = {-1, 0, 5};
    SkeletonPoseCopyToIndices(&source, &destination, 3, map);
    EXPECT_EQ(storage[0].t.x, 9.0f);
    // Destination 0 is storage[1], and it received x = 1 from source node 1, the one entry of the
    // map that is in range.
    EXPECT_EQ(storage[1].t.x, 1.0f);
    // Still at its starting value; a copy of source node 2 would have left 2 here.
    EXPECT_EQ(storage[2].t.x, 0.0f);
}
