// The stored avatar and controller constants: every back end, old field
// names, and the checks on what a read produces.
#include "ControllerBuilder.h"
#include "MuscleClipBuilder.h"
#include "StateMachineTestSupport.h"
#include "animator/ControllerConstantStore.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <cstring>
#include <string>

using namespace gaitwork;
using namespace gaitworktest;
using namespace serializetest;
using controllerstore::StoredAvatarConstant;
using controllerstore::StoredControllerConstant;

namespace
{
// A humanoid avatar with a root-motion bone entry and name IDs, so that
// every part of the stored form holds something.
AvatarConstant* FullAvatar(ControllerBuilder& builder)
{
    // The default call leaves the avatar without a root-motion skeleton, so the bone, its
    // transform and the skeleton are filled in by hand. The root-motion skeleton and pose point at
    // the avatar's own, which belong to the builder, so the builder must outlive the result.
    AvatarConstant* avatar = builder.HumanoidAvatar();
    avatar->m_RootMotionBoneIndex = 2;
    avatar->m_RootMotionBoneX.t = float4(1, 2, 3, 0);
    avatar->m_RootMotionSkeleton = avatar->m_AvatarSkeleton.Get();
    avatar->m_RootMotionSkeletonPose = avatar->m_AvatarSkeletonPose.Get();
    return avatar;
}

// Two layers over one machine with a 2D blend tree, a selector, an any-state
// transition and parameters of several kinds.
ControllerConstant* FullController(ControllerBuilder& builder)
{
    NodeDesc root;
    root.type = kBlend2DFreeformCartesian;
    root.parameter = kSpeed;
    root.parameterY = kCycle;
    // The children are indices into the tree's node list below, where the root is node 0 and the
    // three leaves are 1 to 3. Each child has one position, in the same order.
    root.children = {1, 2, 3};
    root.positions = {{0, 0}, {1, 0}, {0, 1}};
    StateDesc a = PlayState(100, 0, {When(1, kGo, 0.25f), When(30000, kC)});
    a.trees = {TreeDesc{{root, Leaf(0), Leaf(1), Leaf(2)}}};
    SelectorDesc selector;
    selector.id = 500;
    selector.transitions = {{1, {{kConditionModeIf, kD}}}};
    MachineDesc machine;
    machine.states = {a, PlayState(200, 3)};
    machine.anyState = {When(0, kTrigger)};
    machine.selectors = {selector};
    // The second layer uses motion set 1 of the same machine, so two sets are needed.
    machine.motionSets = 2;
    ControllerDesc desc;
    desc.machines = {machine};
    LayerDesc synced;
    synced.motionSet = 1;
    synced.blending = kLayerBlendingModeAdditive;
    synced.weight = 0.75f;
    synced.timing = true;
    synced.mask.set(HumanPoseMask::kRootBit, false);
    desc.layers = {LayerDesc(), synced};
    // Slots are numbered within each kind in this order: kSpeed and kCycle are floats 0 and 1, and
    // kD is bool 2. The defaults set below depend on it, so a new parameter goes at the end of its
    // kind.
    desc.parameters = {{kGo, kBoolType}, {kC, kBoolType}, {kD, kBoolType}, {kTrigger, kTriggerType},
                       {kSpeed, kFloatType}, {kCycle, kFloatType}, {kCount, kIntType}};
    ControllerConstant* controller = builder.Controller(desc);
    // Values that differ from the builder's defaults, so that a field lost on the way through the
    // store shows up.
    controller->m_DefaultValues->m_FloatValues.Get()[1] = 0.5f;
    controller->m_DefaultValues->m_IntValues.Get()[0] = -3;
    controller->m_DefaultValues->m_BoolValues.Get()[2] = true;
    controller->m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[1]->m_WriteDefaultValues = false;
    controller->m_LayerArray.Get()[1]->m_IKPass = true;
    return controller;
}

// FromStored checks clip indices against this count, and the rig that plays the result is given
// the same number of clips.
constexpr uint32_t kFullControllerClips = 8;

struct ByteOrder
{
    const char* name;
    // Flags of 0 also select the streamed reader without swapping.
    uint32_t flags;
} const kOrders[] = {{"native", 0}, {"swapped", kTransferSwapEndianess}};

// The reader takes swapping as a template argument while the test has it as a run-time flag, so
// both versions are instantiated here. The returned size must equal the whole buffer, which
// catches a read that stops early or runs on.
template<class Stored>
void ReadStreamed(Stored& stored, const Bytes& bytes, uint32_t flags)
{
    if (flags != 0)
        EXPECT_EQ(ReadValue<true>(stored, bytes, 0), bytes.size());
    else
        EXPECT_EQ(ReadValue<false>(stored, bytes, 0), bytes.size());
}

// Both values are written in native order, whatever order they were read from. The size check
// leaves this helper early, so memcmp does not run over the end of the shorter buffer.
template<class Stored>
void ExpectSameBytes(Stored& a, Stored& b)
{
    const Bytes wa = WriteValue(a), wb = WriteValue(b);
    ASSERT_EQ(wa.size(), wb.size());
    EXPECT_EQ(std::memcmp(wa.data(), wb.data(), wa.size()), 0);
}

// Renames the top-level field of the tree.
void RenameField(TypeTree& tree, const char* from, const char* to)
{
    // Level 1 holds the direct fields of the stored type. Nested fields of the same name are left
    // alone.
    for (int i = 0; i < int(tree.Nodes().size()); ++i)
        if (tree.Nodes()[i].m_Level == 1 && std::string(tree.GetString(tree.Nodes()[i].m_NameStrOffset)) == from)
            tree.SetFieldName(i, to);
}
} // namespace

TEST(ControllerConstantStore, BothConstantsRoundTripThroughEveryBackEnd)
{
    ControllerBuilder builder;
    StoredAvatarConstant avatarOut;
    controllerstore::ToStored(*FullAvatar(builder), avatarOut);
    StoredControllerConstant controllerOut;
    controllerstore::ToStored(*FullController(builder), controllerOut);
    EXPECT_EQ(controllerOut.m_LayerArray.size(), 2u);
    for (const ByteOrder& order : kOrders)
    {
        SCOPED_TRACE(order.name);
        // The streamed read relies on the bytes having the current layout, while the safe read is
        // guided by the type tree of the written value.
        for (int safe = 0; safe < 2; ++safe)
        {
            SCOPED_TRACE(safe ? "safe read" : "streamed read");
            // A new allocator for each round; the rebuilt constants live in it and are used only
            // inside the round.
            memory::ChainedAllocator alloc(4096);
            StoredAvatarConstant avatarIn;
            StoredControllerConstant controllerIn;
            const Bytes avatarBytes = WriteValue(avatarOut, order.flags);
            const Bytes controllerBytes = WriteValue(controllerOut, order.flags);
            if (safe)
            {
                SafeReadValue(avatarIn, GenerateTree(avatarOut), avatarBytes, order.flags);
                SafeReadValue(controllerIn, GenerateTree(controllerOut), controllerBytes, order.flags);
            }
            else
            {
                ReadStreamed(avatarIn, avatarBytes, order.flags);
                ReadStreamed(controllerIn, controllerBytes, order.flags);
            }
            AvatarConstant* avatar = controllerstore::FromStored(avatarIn, alloc, 0);
            ControllerConstant* controller = controllerstore::FromStored(controllerIn, kFullControllerClips, alloc, 0);
            ASSERT_NE(avatar, nullptr);
            ASSERT_NE(controller, nullptr);
            // Written back, the rebuilt constants give the same bytes.
            StoredAvatarConstant avatarBack;
            controllerstore::ToStored(*avatar, avatarBack);
            ExpectSameBytes(avatarBack, avatarOut);
            StoredControllerConstant controllerBack;
            controllerstore::ToStored(*controller, controllerBack);
            ExpectSameBytes(controllerBack, controllerOut);
            EXPECT_TRUE(avatar->isHuman());
            // The byte comparison cannot show a field that ToStored leaves out both times, so a
            // few values set by FullController are also checked directly.
            EXPECT_EQ(controller->m_LayerArray.Get()[1]->m_DefaultWeight, 0.75f);
            EXPECT_FALSE(controller->m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[1]->m_WriteDefaultValues);
        }
    }
}

TEST(ControllerConstantStore, OldFieldNamesReadIntoTheNewFields)
{
    // The renames have to be registered before the safe reads below, which look up the old names
    // through them.
    RegisterAvatarConstantRenames();
    RegisterControllerConstantRenames();
    ControllerBuilder builder;
    StoredAvatarConstant avatarOut;
    controllerstore::ToStored(*builder.GenericAvatar(3), avatarOut);
    StoredControllerConstant controllerOut;
    controllerstore::ToStored(*FullController(builder), controllerOut);

    // Only the names in the tree change. The bytes are still written in the present layout, so the
    // tree describes data as it would look under the old names.
    TypeTree avatarTree = GenerateTree(avatarOut);
    RenameField(avatarTree, "m_AvatarSkeleton", "m_Skeleton");
    RenameField(avatarTree, "m_AvatarSkeletonPose", "m_SkeletonPose");
    StoredAvatarConstant avatarIn;
    SafeReadValue(avatarIn, avatarTree, WriteValue(avatarOut));
    EXPECT_EQ(avatarIn.m_AvatarSkeleton.data.m_Node.size(), 3u);
    EXPECT_EQ(avatarIn.m_AvatarSkeletonPose.data.m_X.size(), 3u);

    TypeTree controllerTree = GenerateTree(controllerOut);
    RenameField(controllerTree, "m_LayerCount", "m_HumanLayerCount");
    RenameField(controllerTree, "m_LayerArray", "m_HumanLayerArray");
    StoredControllerConstant controllerIn;
    SafeReadValue(controllerIn, controllerTree, WriteValue(controllerOut));
    EXPECT_EQ(controllerIn.m_LayerCount, 2u);
    ASSERT_EQ(controllerIn.m_LayerArray.size(), 2u);
    EXPECT_EQ(controllerIn.m_LayerArray[1].data.m_DefaultWeight, 0.75f);
}

TEST(ControllerConstantStore, AReadConstantIsCheckedAndEvaluates)
{
    ControllerBuilder builder;
    StoredControllerConstant stored;
    controllerstore::ToStored(*FullController(builder), stored);
    stored.m_LayerCount = 7; // more than the layers stored: the smaller count holds
    // There is one machine, so index 9 names none and becomes kNoStateMachine. The machine has two
    // states, so default state 40 falls back to 0.
    stored.m_LayerArray[1].data.m_StateMachineIndex = 9;
    stored.m_StateMachineArray[0].data.m_DefaultState = 40;
    memory::ChainedAllocator alloc(4096);
    ControllerConstant* controller = controllerstore::FromStored(stored, kFullControllerClips, alloc, 0);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->m_LayerCount, 2u);
    EXPECT_EQ(controller->m_LayerArray.Get()[1]->m_StateMachineIndex, kNoStateMachine);
    EXPECT_EQ(controller->m_StateMachineArray.Get()[0]->m_DefaultState, 0u);

    StoredAvatarConstant storedAvatar;
    controllerstore::ToStored(*builder.GenericAvatar(3, 2), storedAvatar);
    storedAvatar.m_RootMotionSkeletonIndexArray[0] = 99;
    // The chain has nodes 0 to 2, so a parent of 5 is out of range and the skeleton fails its
    // check.
    storedAvatar.m_AvatarSkeleton.data.m_Node[2].m_ParentId = 5;
    AvatarConstant* avatar = controllerstore::FromStored(storedAvatar, alloc, 0);
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->m_AvatarSkeleton.IsNull()) << "a skeleton that fails its check is dropped";
    EXPECT_EQ(avatar->m_RootMotionBoneIndex, -1) << "and with it the bone it named";

    // One bound float, driven by curve 0 of a clip that is constantly 4. The same clip fills all
    // eight places, so the expected value does not depend on which leaves of the blend tree play
    // or with what weights.
    ValueArrayConstant* bound = builder.constants().Values({{1, kFloatType}});
    MuscleClipBuilder clips;
    RigClip clip;
    clip.clip = clips.Constants({4.0f}).Build();
    clip.floats = {0};
    // Stepping the repaired constants shows that what FromStored returns can be evaluated, even
    // with a layer that has no machine.
    ControllerRig rig(controller, avatar, bound, std::vector<RigClip>(kFullControllerClips, clip));
    for (int frame = 0; frame < 3; ++frame)
        rig.Step(0.1f);
    EXPECT_FLOAT_EQ(rig.output().m_DynamicValuesOutput->m_FloatValues.Get()[0], 4.0f);
}
