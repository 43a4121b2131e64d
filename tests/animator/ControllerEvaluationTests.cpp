// One Animator frame of the library: the state machine step, layers from the
// leaves of their states, leaf sampling and the mix into the output.
#include "ControllerBuilder.h"
#include "MuscleClipBuilder.h"
#include "StateMachineTestSupport.h"
#include <cmath>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
MachineDesc OneStateMachineForFeet()
{
    MachineDesc machine;
    machine.states = {PlayState(100, 0)};
    return machine;
}

// Bound values of the generic fixture: two floats and a position.
enum : uint32_t
{
    // These are IDs, not slots. Slots count from 0 within each kind, so kBoundA is float 0,
    // kBoundB is float 1 and kBoundP is position 0.
    kBoundA = 1,
    kBoundB = 2,
    kBoundP = 3,
};

// A generic controller: state 100 plays clip 0, going to state 200 (clip 1)
// when kGo is set, over half the state's length.
class GenericControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clip 0: curve 0 = 10 + 10 t; clip 1: constants 20 and 5.
        m_Ramp = m_Clips.StreamedCurves(1).Frame(0.0f, {{0, 0.0f, 0.0f, 10.0f, 10.0f}}).Build();
        m_Flat = m_Flats.Constants({20.0f, 5.0f}).Build();
        // No clip of this fixture drives the position, so a test can look at the floats alone.
        m_Bound = m_Builder.constants().Values({{kBoundA, kFloatType}, {kBoundB, kFloatType}, {kBoundP, kPositionType}});
    }

    // The duration is a fraction of the state's length. All the layers use machine 0, and kGo is
    // bool slot 0 in the controller's values.
    ControllerConstant* Controller(float duration = 0.5f, uint32_t layers = 1)
    {
        ControllerDesc desc;
        MachineDesc machine;
        machine.states = {PlayState(100, 0, {When(1, kGo, duration)}), PlayState(200, 1)};
        desc.machines = {machine};
        desc.layers.assign(layers, LayerDesc());
        desc.parameters = {{kGo, kBoolType}, {kSpeed, kFloatType}};
        return m_Builder.Controller(desc);
    }

    std::vector<RigClip> Clips(bool rampPresent = true)
    {
        RigClip ramp;
        ramp.clip = rampPresent ? m_Ramp : nullptr;
        // Curve 0 drives the first float and nothing drives the second. The flat clip drives both,
        // so a transition also blends a driven value with an undriven one.
        ramp.floats = {0, -1};
        RigClip flat;
        flat.clip = m_Flat;
        flat.floats = {0, 1};
        return {ramp, flat};
    }

    static float Float(const ValueArray& values, uint32_t slot) { return values.m_FloatValues.Get()[slot]; }

    // The builders own the constants, and as members of the fixture they outlive each test's rig.
    ControllerBuilder m_Builder;
    MuscleClipBuilder m_Clips;
    MuscleClipBuilder m_Flats;
    ClipMuscleConstant* m_Ramp = nullptr;
    ClipMuscleConstant* m_Flat = nullptr;
    ValueArrayConstant* m_Bound = nullptr;
};
} // namespace

TEST_F(GenericControllerTest, ClipsDriveTheBoundValuesAndTransitionsBlendThem)
{
    ControllerRig rig(Controller(), m_Builder.GenericAvatar(1), m_Bound, Clips());
    // The layers' stored results were made before this change, so they need the reset below to
    // agree with the new default.
    rig.defaults().m_FloatValues.Get()[1] = 7.0f;
    rig.ResetLayerResults();
    EXPECT_EQ(rig.output().m_MotionOutput, nullptr) << "no root motion in a generic avatar without motion curves";

    rig.Step(0.25f);
    // The reference stays good for the whole test, because each step writes into the same array.
    const ValueArray& out = *rig.output().m_DynamicValuesOutput;
    const float t0 = rig.machineOutput(0).m_Left.m_NormalizedTime;
    // After 0.25 the ramp gives 10 + 10 * 0.25 = 12.5.
    EXPECT_FLOAT_EQ(Float(out, 0), 10.0f + 10.0f * t0);
    EXPECT_FLOAT_EQ(Float(out, 1), 7.0f) << "an undriven value takes its default";
    ASSERT_EQ(rig.workspace().m_FiredClipCount, 1u);
    const FiredClipRecord& fired = rig.workspace().m_FiredClips[0];
    EXPECT_EQ(fired.m_ClipIndex, 0);
    EXPECT_EQ(fired.m_LayerIndex, 0);
    EXPECT_FLOAT_EQ(fired.m_Weight, 1.0f);
    EXPECT_FLOAT_EQ(fired.m_CurrentTime, t0);
    EXPECT_EQ(fired.m_StateID, 100u);
    EXPECT_EQ(fired.m_FirstFrame, 1);

    // Sets kGo, so the next step starts the transition from state 100 to state 200.
    rig.memory().m_Values->m_BoolValues.Get()[0] = true;
    int blended = 0;
    // Three frames of 0.125 make 0.375, which is less than the 0.5 the transition lasts, so it is
    // still running at the end of the loop.
    for (int frame = 0; frame < 3; ++frame)
    {
        rig.Step(0.125f);
        const StateMachineOutput& sm = rig.machineOutput(0);
        const float f = sm.m_BlendFactor;
        const float a = 10.0f + 10.0f * sm.m_Left.m_NormalizedTime;
        // Counts the frames with a real mix. With a factor of 0 or 1 the checks below would pass
        // on one clip alone.
        blended += f > 0.0f && f < 1.0f ? 1 : 0;
        // With a factor of 0.25 and the ramp at 13, the first float is 0.75 * 13 + 0.25 * 20 =
        // 14.75. The second mixes the default 7 with the flat clip's 5 and gives 6.5.
        EXPECT_NEAR(Float(out, 0), (1.0f - f) * a + f * 20.0f, 1e-4f);
        EXPECT_NEAR(Float(out, 1), (1.0f - f) * 7.0f + f * 5.0f, 1e-4f);
        // During the transition the source and the destination each fire a clip.
        EXPECT_EQ(rig.workspace().m_FiredClipCount, 2u);
        EXPECT_EQ(rig.workspace().m_FiredClips[0].m_FirstFrame, 0);
    }
    EXPECT_GE(blended, 2);
    // One more second takes the transition past its end, and then only the flat clip's constants
    // are left.
    for (int frame = 0; frame < 4; ++frame)
        rig.Step(0.25f);
    EXPECT_FLOAT_EQ(Float(out, 0), 20.0f);
    EXPECT_FLOAT_EQ(Float(out, 1), 5.0f);
}

TEST_F(GenericControllerTest, ALeafWithoutAClipGivesNoLeafAndTheDefaultsStay)
{
    // State 100 still plays, but its clip is null. The leaf is dropped, so no clip fires and the
    // first float keeps its default of 3.
    ControllerRig rig(Controller(), m_Builder.GenericAvatar(1), m_Bound, Clips(false));
    rig.defaults().m_FloatValues.Get()[0] = 3.0f;
    rig.ResetLayerResults();
    rig.Step(0.25f);
    EXPECT_EQ(rig.workspace().m_FiredClipCount, 0u);
    EXPECT_FLOAT_EQ(Float(*rig.output().m_DynamicValuesOutput, 0), 3.0f);
}

TEST_F(GenericControllerTest, ASingleFullLeafOnLayerZeroIsSampledStraightIntoTheOutput)
{
    ControllerRig rig(Controller(), m_Builder.GenericAvatar(1), m_Bound, Clips());
    rig.StepStateMachines(0.25f);
    BlendingState& result = rig.workspace().m_LayerResult;
    // A mark that no clip or default produces. If the sampled value were also copied into the
    // layer result, the mark would be gone.
    result.m_DynamicValuesBlending->m_FloatValues.Get()[0] = -1.0f;
    ValueArray* out = rig.output().m_DynamicValuesOutput;
    bool direct = false;
    // Passing the output array lets the layer sample into it directly; tests that want to see the
    // layer result pass null instead. The last argument reports which way was taken.
    const uint32_t leaves = EvaluateLayer(rig.bindings(), rig.input(), 0, result, rig.avatarMemory(),
                                          rig.avatarWorkspace(), out, rig.clipMemories(), direct);
    EXPECT_EQ(leaves, 1u);
    EXPECT_TRUE(direct);
    EXPECT_FLOAT_EQ(Float(*out, 0), 12.5f);
    EXPECT_FLOAT_EQ(Float(*result.m_DynamicValuesBlending, 0), -1.0f) << "no copy into the layer result";
    EXPECT_FLOAT_EQ(Float(*rig.memory().m_BlendingStateArray.Get()[0].m_DynamicValuesBlending, 0), 12.5f)
        << "the layer's stored result still gets it";
}

TEST_F(GenericControllerTest, EnteringAtTimeZeroLetsAnEventAtZeroFire)
{
    ControllerRig rig(Controller(), m_Builder.GenericAvatar(1), m_Bound, Clips());
    rig.Step(0.0f);
    ASSERT_EQ(rig.workspace().m_FiredClipCount, 1u);
    EXPECT_EQ(rig.workspace().m_FiredClips[0].m_CurrentTime, 0.0f);
    // The previous time lies just below 0, so an event at exactly 0 falls between the previous and
    // the current time.
    EXPECT_FLOAT_EQ(rig.workspace().m_FiredClips[0].m_PreviousTime, -0.000001f);
}

TEST_F(GenericControllerTest, ALoopBlendedClipEndsWhereItStarts)
{
    // The flags are set on the clip before the rig is made from it.
    m_Ramp->m_LoopTime = true;
    m_Ramp->m_LoopBlend = true;
    ControllerRig rig(Controller(), m_Builder.GenericAvatar(1), m_Bound, Clips());
    rig.Step(0.5f);
    const float t = rig.machineOutput(0).m_Left.m_NormalizedTime;
    ASSERT_FLOAT_EQ(t, 0.5f);
    // 15 at the middle, shifted by half of (start 10 - stop 20).
    EXPECT_FLOAT_EQ(Float(*rig.output().m_DynamicValuesOutput, 0), 10.0f);
}

TEST_F(GenericControllerTest, WithoutWriteDefaultsUndrivenValuesKeepTheLayersLastResult)
{
    for (bool writeDefaults : {true, false})
    {
        SCOPED_TRACE(writeDefaults);
        ControllerConstant* controller = Controller();
        controller->m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[0]->m_WriteDefaultValues = writeDefaults;
        ControllerRig rig(controller, m_Builder.GenericAvatar(1), m_Bound, Clips());
        rig.defaults().m_FloatValues.Get()[1] = 7.0f;
        rig.ResetLayerResults();
        // Written after the reset, which would otherwise overwrite it. The default of 7 and the
        // stored 42 now differ, so the result tells which of them was used.
        rig.memory().m_BlendingStateArray.Get()[0].m_DynamicValuesBlending->m_FloatValues.Get()[1] = 42.0f;
        rig.StepStateMachines(0.25f);
        BlendingState& result = rig.workspace().m_LayerResult;
        bool direct = false;
        // A null output keeps the layer from sampling straight into it, so the values arrive in
        // the layer result.
        EvaluateLayer(rig.bindings(), rig.input(), 0, result, rig.avatarMemory(), rig.avatarWorkspace(), nullptr,
                      rig.clipMemories(), direct);
        // The second float has no curve. With write defaults the leaf takes the default, without
        // it the layer's last stored value.
        EXPECT_FLOAT_EQ(Float(*rig.workspace().m_LeafResults->m_Values[0], 1), writeDefaults ? 7.0f : 42.0f);
        // Only what the leaf marked reaches the layer result.
        EXPECT_FLOAT_EQ(Float(*result.m_DynamicValuesBlending, 1), writeDefaults ? 0.0f : 42.0f);
        // A value kept from the stored result counts as written by the leaf, while one filled from
        // the defaults does not. The driven float is marked in both cases.
        EXPECT_EQ(rig.workspace().m_LeafMask->m_FloatValues.Get()[1], writeDefaults ? 0 : 1);
        EXPECT_EQ(rig.workspace().m_LeafMask->m_FloatValues.Get()[0], 1);
    }
}

// Calls the blend directly with one leaf, to find where a plain copy gives way to a weighted mix
// with the defaults.
TEST(LeafBlending, ASingleLeafIsCopiedOnlyWhenItsWeightIsOne)
{
    ConstantBuilder constants;
    ValueArrayConstant* bound = constants.Values({{1, kFloatType}});
    memory::GaitworkAllocator heap(kMemAnimation);
    ValueArray* defaults = CreateValueArray(bound, heap);
    ValueArray* leaf = CreateValueArray(bound, heap);
    ValueArray* result = CreateValueArray(bound, heap);
    ValueArrayMask* mask = CreateValueArrayMask(bound, heap);
    SetValueArrayMask(mask, 1);
    // The huge default makes a tiny missing weight visible. At 0.9999995 a mix would add 0.0000005
    // * 100000 = 0.05, far above the tolerance, so the expected 1 proves a copy. At 0.99999 the
    // missing part adds 1 and the result is about 2.
    defaults->m_FloatValues.Get()[0] = 100000.0f;
    leaf->m_FloatValues.Get()[0] = 1.0f;
    const struct
    {
        float weight;
        bool additive;
        float expected;
    } cases[] = {
        {0.9999995f, false, 1.0f},
        {0.99999f, false, 0.99999f + 0.00001f * 100000.0f},
        {0.99999f, true, 0.99999f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        ValueArray* leaves[] = {leaf};
        EXPECT_FALSE(BlendLeafValues(defaults, mask, leaves, &c.weight, 1, result, nullptr, nullptr, nullptr, c.additive));
        EXPECT_NEAR(result->m_FloatValues.Get()[0], c.expected, 2e-3f);
    }
    ValueArray* leaves[] = {leaf};
    const float one = 1.0f;
    // Here the weight is exactly 1 and the leaf's own array is passed as the direct output, so the
    // call can answer true. In the cases above that argument is null and the answer is false.
    EXPECT_TRUE(BlendLeafValues(defaults, mask, leaves, &one, 1, result, nullptr, nullptr, leaf, false));
    // These arrays come from the heap, not from the constant builder, and must be given back to
    // the same allocator. The layout they were made from belongs to the builder.
    for (ValueArray* v : {defaults, leaf, result})
        DestroyValueArray(v, heap);
    DestroyValueArrayMask(mask, heap);
}

TEST(LeafBlending, RootMotionWeightsBelowOnePullRotationsTowardTheIdentity)
{
    RootMotionRecord a, b, out;
    a.m_MotionX.t = float4(2.0f, 0.0f, 0.0f, 0.0f);
    a.m_MotionX.q = AxisAngle(0, 1, 0, 1.0f);
    b.m_MotionX.t = float4(0.0f, 4.0f, 0.0f, 0.0f);
    b.m_MotionX.q = AxisAngle(0, 1, 0, 1.0f);
    a.m_GravityWeight = 1.0f;
    const RootMotionRecord* records[] = {&a, &b};
    // The weights add up to 0.5. Translations are summed as they are, 0.25 * 2 = 0.5 and 0.25 * 4
    // = 1, without dividing by that sum.
    const float weights[] = {0.25f, 0.25f};
    WeightedBlendRootMotionRecords(out, records, weights, 2, true, false, HumanPoseMask());
    ExpectNear4(out.m_MotionX.t, float4(0.5f, 1.0f, 0.0f, 0.0f));
    const float4 q = AxisAngle(0, 1, 0, 1.0f);
    // Both rotations are equal, so their weighted sum is half of one of them. The identity fills
    // the other half before the result is normalized.
    ExpectNear4(out.m_MotionX.q, quatNormalize(q * 0.5f + float4(0, 0, 0, 0.5f)));
    // Only the first record has gravity: 0.25 * 1 / 0.5 = 0.5.
    EXPECT_FLOAT_EQ(out.m_GravityWeight, 0.5f) << "gravity is divided by the weight sum";
    ExpectNear4(out.m_PrevRootX.q, kQuatIdentity); // humanoid parts are not selected
}

TEST(LayerMixing, AdditiveLayersMoveNoRootAndMasksWithoutTheRootSpareTheBody)
{
    RootMotionRecord layer, output;
    layer.m_Velocity = float4(1.0f, 2.0f, 3.0f, 0.0f);
    // Even at full weight the additive layer leaves the velocity at zero.
    MixLayerRootMotion(layer, 1, true, output, true, false, FullHumanPoseMask(), 1.0f);
    ExpectNear4(output.m_Velocity, float4(0, 0, 0, 0));
    // An override layer moves the output halfway from zero to its own velocity at weight 0.5.
    MixLayerRootMotion(layer, 1, false, output, true, false, FullHumanPoseMask(), 0.5f);
    ExpectNear4(output.m_Velocity, float4(0.5f, 1.0f, 1.5f, 0.0f));
    // Weight 0 and additive mode would both keep the layer out if it were not layer 0. The output
    // still holds half the velocity from the call above, so reaching the full value shows a copy.
    MixLayerRootMotion(layer, 0, true, output, true, false, FullHumanPoseMask(), 0.0f);
    ExpectNear4(output.m_Velocity, layer.m_Velocity); // layer 0 copies whatever its mode

    Humanoid body;
    const HumanPose pose = MakePose(3.0f);
    HumanPoseMask noRoot = FullHumanPoseMask();
    noRoot.set(HumanPoseMask::kRootBit, false);
    for (bool additive : {false, true})
    {
        // New poses for each mix, so a muscle that is not 0 afterwards must come from this call.
        HumanPose full, base;
        MixLayerHumanPose(body.human(), pose, noRoot, 1, additive, full, base, 1.0f);
        EXPECT_NE(full.m_DoFArray[5], 0.0f);
        // Without the root bit the layer still reaches the full pose, but the base pose, which
        // drives the body, stays untouched in both blending modes.
        EXPECT_EQ(base.m_DoFArray[5], 0.0f);
        HumanPose full2, base2;
        MixLayerHumanPose(body.human(), pose, FullHumanPoseMask(), 1, additive, full2, base2, 1.0f);
        EXPECT_NE(base2.m_DoFArray[5], 0.0f);
    }
}

TEST(StateMachineStep, SynchronizedLayersTakePartInTimingOnlyWithTheirSwitch)
{
    ControllerBuilder builder;
    ValueArrayConstant* bound = builder.constants().Values({});
    for (bool timing : {false, true})
    {
        SCOPED_TRACE(timing);
        ControllerDesc desc;
        MachineDesc machine;
        machine.states = {PlayState(100, 0)};
        machine.motionSets = 2;
        desc.machines = {machine};
        LayerDesc synced;
        synced.motionSet = 1;
        synced.weight = 0.3f;
        synced.timing = timing;
        desc.layers = {LayerDesc(), synced};
        // Both clips are empty, because only the weights that set the machine's timing are looked
        // at. Two are given since the machine has two motion sets.
        ControllerRig rig(builder.Controller(desc), builder.GenericAvatar(1), bound, {RigClip(), RigClip()});
        rig.StepStateMachines(0.1f);
        EXPECT_EQ(rig.workspace().m_MotionSetWeights[0], 1.0f);
        // The layer's weight of 0.3 counts for its motion set only when its timing switch is on.
        // Motion set 0 belongs to the base layer and has full weight either way.
        EXPECT_FLOAT_EQ(rig.workspace().m_MotionSetWeights[1], timing ? 0.3f : 0.0f);
    }
}

TEST(StateMachineStep, ConsumedTriggersAreResetAfterTheStep)
{
    ControllerBuilder builder;
    ValueArrayConstant* bound = builder.constants().Values({});
    ControllerDesc desc;
    MachineDesc machine;
    machine.states = {PlayState(100, 0, {When(1, kTrigger)}), PlayState(200, 0)};
    desc.machines = {machine};
    desc.layers = {LayerDesc()};
    desc.parameters = {{kGo, kBoolType}, {kTrigger, kTriggerType}};
    ControllerRig rig(builder.Controller(desc), builder.GenericAvatar(1), bound, {RigClip()});
    // Triggers are stored among the bools, so slot 0 is kGo and slot 1 is kTrigger.
    bool* bools = rig.memory().m_Values->m_BoolValues.Get();
    bools[0] = true;
    bools[1] = true;
    rig.StepStateMachines(0.1f);
    // The transition was taken in this same step, so the trigger has been used up.
    EXPECT_EQ(rig.machineMemory(0).m_CurrentStateIndex, 1);
    EXPECT_TRUE(bools[0]) << "a bool the transition did not consume stays";
    EXPECT_FALSE(bools[1]);
}

namespace
{
// A humanoid controller: layer 0 plays clip 0 (muscle 3 at 0.2, muscle 7 at
// -0.4), layer 1 (additive, synchronized with timing) plays clip 1 (muscle 9
// rising from 0 by 1 per second, so it adds its clip time).
class HumanoidControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The channel of a muscle is its number added to kFirstMuscleChannel, so muscle 3 is
        // channel 45.
        m_Base = m_BaseClip.ConstantChannel(kFirstMuscleChannel + 3, 0.2f).ConstantChannel(kFirstMuscleChannel + 7, -0.4f).Build();
        m_Extra = m_ExtraClip.Channel(kFirstMuscleChannel + 9, 0.0f, 1.0f).Build();
        // One bound float that neither clip drives, so it shows what the layers do with an
        // undriven value.
        m_Bound = m_Builder.constants().Values({{kBoundA, kFloatType}});
    }

    ControllerConstant* Controller(bool withSecondLayer = true)
    {
        ControllerDesc desc;
        MachineDesc machine;
        machine.states = {PlayState(100, 0)};
        // Both motion sets exist even without the second layer. Set 1 is the one that plays clip
        // 1.
        machine.motionSets = 2;
        desc.machines = {machine};
        LayerDesc synced;
        synced.motionSet = 1;
        synced.blending = kLayerBlendingModeAdditive;
        synced.timing = true;
        desc.layers = {LayerDesc()};
        if (withSecondLayer)
            desc.layers.push_back(synced);
        return m_Builder.Controller(desc);
    }

    std::vector<RigClip> Clips(bool basePresent = true)
    {
        RigClip base;
        base.clip = basePresent ? m_Base : nullptr;
        RigClip extra;
        extra.clip = m_Extra;
        return {base, extra};
    }

    static constexpr int kFirstMuscleChannel = 42;
    ControllerBuilder m_Builder;
    MuscleClipBuilder m_BaseClip;
    MuscleClipBuilder m_ExtraClip;
    ClipMuscleConstant* m_Base = nullptr;
    ClipMuscleConstant* m_Extra = nullptr;
    ValueArrayConstant* m_Bound = nullptr;
};
} // namespace

TEST_F(HumanoidControllerTest, LayersBlendIntoTheBodyAndFullPosesAndTheStagesPoseTheSkeleton)
{
    // With hierarchy off the output has a skeleton pose, which the stages at the end of each frame
    // fill in.
    ControllerRig rig(Controller(), m_Builder.HumanoidAvatar(), m_Bound, Clips(), false);
    ASSERT_NE(rig.output().m_MotionOutput, nullptr);
    ASSERT_NE(rig.output().m_SkeletonPoseOutput, nullptr);
    // The character starts away from the origin. The clips have no motion, so any drift or reset
    // to the origin would show.
    rig.avatarMemory().m_AvatarX.t = float4(1.0f, 0.0f, 2.0f, 0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        rig.Step(0.1f);
        const HumanPose& full = *rig.output().m_HumanPoseOutput;
        const HumanPose& body = *rig.output().m_HumanPoseBaseOutput;
        EXPECT_FLOAT_EQ(full.m_DoFArray[3], 0.2f);
        EXPECT_FLOAT_EQ(full.m_DoFArray[7], -0.4f);
        // The extra muscle equals its clip time, so it goes up with each frame of 0.1, while the
        // base clip's two muscles stay constant.
        const float t = rig.machineOutput(0).m_Left.m_NormalizedTime;
        EXPECT_NEAR(full.m_DoFArray[9], t, 1e-6f) << "the additive layer adds its muscle";
        EXPECT_NEAR(body.m_DoFArray[9], t, 1e-6f) << "its mask has the root";
        ExpectNear4(rig.output().m_MotionOutput->m_Velocity, float4(0, 0, 0, 0)); // clips without motion
        ExpectNear4(rig.avatarMemory().m_AvatarX.t, float4(1.0f, 0.0f, 2.0f, 0.0f));

        const AvatarConstant* avatar = rig.bindings().m_Avatar;
        const ControllerConstant* controller = rig.bindings().m_Controller;
        // Step ends with the layers and the avatar's move. The retarget, the IK and the skeleton
        // pose follow here as separate calls in that order, each working on the output of the one
        // before.
        EvaluateRetarget(avatar, rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
        // This is the same pose object as the one checked above, but the retarget has now written
        // it anew, so the goals are read from here on.
        const HumanPose& world = *rig.output().m_HumanPoseOutput;
        for (const HumanGoal& goal : world.m_GoalArray)
            EXPECT_EQ(goal.m_WeightT + goal.m_WeightR + goal.m_HintWeightT, 0.0f);
        // Every weight 0: no solver, but the feet are stored.
        EvaluateIK(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller, frame == 0);
        // The stored feet are what the next frame compares with, so they must follow the goals
        // even when nothing is solved.
        ExpectNear4(rig.avatarMemory().m_LeftFootX.t, world.m_GoalArray[kLeftFootGoal].m_X.t);
        ExpectNear4(rig.avatarMemory().m_RightFootX.q, world.m_GoalArray[kRightFootGoal].m_X.q);
        EvaluateSkeletonPose(avatar, &rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(), controller);
        const SkeletonPose& pose = *rig.output().m_SkeletonPoseOutput;
        ASSERT_EQ(pose.m_Count, avatar->m_AvatarSkeleton->m_Count);
        // The humanoid skeleton's local pose lands on the avatar's nodes.
        const SkeletonPose& local = *rig.avatarWorkspace().m_BodySkeletonPoseB;
        // The loop starts after the root, whose rotation is not compared.
        for (uint32_t n = 1; n < pose.m_Count; ++n)
            ExpectNear4(pose.m_X.Get()[n].q, local.m_X.Get()[n].q);
    }
}

TEST_F(HumanoidControllerTest, ABaseLayerWithoutLeavesResetsMotionAndClearsBothPoses)
{
    ControllerRig rig(Controller(false), m_Builder.HumanoidAvatar(), m_Bound, Clips(false));
    // ResetLayerResults is not called here, so the 6 expected at the end has to come from the
    // defaults themselves.
    rig.defaults().m_FloatValues.Get()[0] = 6.0f;
    *rig.output().m_HumanPoseOutput = MakePose(1.0f);
    *rig.output().m_HumanPoseBaseOutput = MakePose(2.0f);
    // The poses and the velocity start with values that must not survive, as if left over from an
    // earlier frame.
    rig.output().m_MotionOutput->m_Velocity = float4(1, 1, 1, 0);
    rig.Step(0.1f);
    EXPECT_EQ(rig.output().m_HumanPoseOutput->m_DoFArray[4], 0.0f);
    EXPECT_EQ(rig.output().m_HumanPoseBaseOutput->m_DoFArray[4], 0.0f);
    ExpectNear4(rig.output().m_MotionOutput->m_Velocity, float4(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(rig.output().m_DynamicValuesOutput->m_FloatValues.Get()[0], 6.0f);
}

TEST_F(HumanoidControllerTest, AnAdditiveLeafHasIdentityGoalsAndNoRootMotion)
{
    ControllerRig rig(Controller(), m_Builder.HumanoidAvatar(), m_Bound, Clips());
    rig.input().m_TargetIndex = -1; // reaches the humanoid evaluation as 0
    // Only layer 1 is evaluated below. The layers share one machine, so a single state machine
    // step gives it the time it needs.
    rig.StepStateMachines(0.1f);
    bool direct = false;
    const uint32_t leaves = EvaluateLayer(rig.bindings(), rig.input(), 1, rig.workspace().m_LayerResult,
                                          rig.avatarMemory(), rig.avatarWorkspace(), nullptr, rig.clipMemories(), direct);
    ASSERT_EQ(leaves, 1u);
    // The leaf is looked at before any mix. An additive leaf is a difference, so goals and root
    // motion have to be neutral, while the muscle still carries its clip time of 0.1.
    const HumanPose& pose = *rig.workspace().m_LeafResults->m_HumanPoses[0];
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        ExpectNear4(goal.m_X.t, float4(0, 0, 0, 0));
        ExpectNear4(goal.m_X.q, kQuatIdentity);
    }
    const RootMotionRecord& record = *rig.workspace().m_LeafResults->m_RootMotions[0];
    ExpectNear4(record.m_Velocity, float4(0, 0, 0, 0));
    ExpectNear4(record.m_MotionX.q, kQuatIdentity);
    ExpectNear4(record.m_TargetX.t, float4(0, 0, 0, 0));
    EXPECT_NEAR(pose.m_DoFArray[9], 0.1f, 1e-6f);
}

TEST_F(GenericControllerTest, AnInterruptedTransitionBlendsTheFrozenResultWithTheDestination)
{
    MuscleClipBuilder third;
    RigClip down;
    down.clip = third.Constants({-10.0f, 0.0f}).Build();
    down.floats = {0, 1};
    ControllerDesc desc;
    MachineDesc machine;
    TransitionDesc toB = When(1, kGo, 1.0f);
    // Lets transitions of the source or the destination state cut in while this one is running.
    // Without it the change to state 300 would have to wait.
    toB.interruption = kInterruptionSourceDestination;
    machine.states = {PlayState(100, 0, {toB}), PlayState(200, 1, {When(2, kC, 1.0f)}), PlayState(300, 2)};
    desc.machines = {machine};
    desc.layers = {LayerDesc()};
    desc.parameters = {{kGo, kBoolType}, {kC, kBoolType}};
    std::vector<RigClip> clips = Clips();
    clips.push_back(down);
    ControllerRig rig(m_Builder.Controller(desc), m_Builder.GenericAvatar(1), m_Bound, clips);
    bool* bools = rig.memory().m_Values->m_BoolValues.Get();
    bools[0] = true;
    // Two steps bring the first transition to a point well short of its full length, so there is a
    // mix to freeze.
    rig.Step(0.1f);
    rig.Step(0.1f);
    // With kGo off, the transition on kC is the only one whose condition holds in the next step.
    bools[0] = false;
    // Read before the step, which writes over the output.
    const float before = Float(*rig.output().m_DynamicValuesOutput, 0);
    bools[1] = true;
    rig.Step(0.1f);
    ASSERT_TRUE(rig.machineMemory(0).m_InInterruptedTransition);
    // The frozen values take the place of the source state, so the source side of the new blend
    // does not move any more.
    const float frozen = Float(*rig.memory().m_InteruptedTransitionsBlendingStateArray.Get()[0].m_DynamicValuesBlending, 0);
    EXPECT_FLOAT_EQ(frozen, before) << "the result of the frame before the interruption";
    const float f = rig.machineOutput(0).m_BlendFactor;
    // With a factor of 0.1 and 12 frozen, this is 0.9 * 12 + 0.1 * -10 = 9.8.
    EXPECT_NEAR(Float(*rig.output().m_DynamicValuesOutput, 0), (1.0f - f) * frozen + f * -10.0f, 1e-4f);
}

TEST(FootStabilisation, SlowFeetArePinnedAndFastOnesMayMoveTwiceAsFar)
{
    ControllerBuilder builder;
    // The body is shared by the avatars this builder makes, so this holds for all the cases below.
    builder.humanoid().human().m_FeetSpacing = 0.0f;
    ControllerDesc desc;
    desc.machines = {OneStateMachineForFeet()};
    desc.layers = {LayerDesc()};
    const struct
    {
        float linearMax;
        float expectedX;
    } cases[] = {
        {0.0f, 0.0f},  // 0.1 or less: pinned
        {0.1f, 0.0f},
        {0.5f, 0.05f}, // allowed 0.5 of 5 per second
        {2.0f, 0.4f},  // above 1: doubled, 4 of 5
        {9.0f, 0.5f},  // never past the goal
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.linearMax);
        ControllerRig rig(builder.Controller(desc), builder.HumanoidAvatar(), builder.constants().Values({}), {RigClip()});
        // StabilizeFoot is called without a frame before it, so the delta time, the positions and
        // the speed limits that a frame would supply are set by hand.
        rig.input().m_FeetStabilisation = true;
        rig.input().m_DeltaTime = 0.1f;
        rig.avatarMemory().m_FirstEval = false;
        // The stored foot is at the origin and the goal is 0.5 away. Over 0.1 seconds that asks
        // for 5 per second.
        rig.avatarMemory().m_LeftFootX = xform();
        rig.avatarWorkspace().m_AvatarX = rig.avatarMemory().m_AvatarX;
        rig.avatarWorkspace().m_FootSpeedMax = float4(c.linearMax, 0.0f, 0.0f, 0.0f);
        HumanGoal& goal = rig.output().m_HumanPoseOutput->m_GoalArray[kLeftFootGoal];
        goal.m_X.t = float4(0.5f, 0.0f, 0.0f, 0.0f);
        StabilizeFoot(1, rig.bindings().m_Avatar, rig.input(), rig.avatarMemory(), rig.avatarWorkspace(), rig.output());
        // A limit of 0.5 allows 0.5 * 0.1 = 0.05. A limit of 2 is doubled to 4 and allows 0.4. A
        // limit of 9 would allow 1.8, but the foot stops at the goal.
        EXPECT_NEAR(goal.m_X.t.x, c.expectedX, 1e-5f);
        // The corrected position is stored as well, so the next frame goes on from where the foot
        // was held and not from the clip's goal.
        EXPECT_NEAR(rig.avatarMemory().m_LeftFootX.t.x, c.expectedX, 1e-5f);
        // Full weights make the IK stage pull the leg to the corrected goal. At weight 0 the
        // correction would have no effect.
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
    }
}

TEST_F(HumanoidControllerTest, ALayerWithoutLeavesAboveTheBaseLeavesPoseAndMotionAsTheyWere)
{
    // Layer 1 (additive) plays clip 1, which failed to load: no leaf, no
    // stored result. Its layer result still holds layer 0's pose, which must
    // not be added a second time.
    std::vector<RigClip> clips = Clips();
    clips[1].clip = nullptr;
    ControllerConstant* controller = Controller();
    ControllerRig rig(controller, m_Builder.HumanoidAvatar(), m_Bound, clips);
    // The steps are called one by one, so the output can be changed between the state machines and
    // the layers.
    rig.StepStateMachines(0.1f);
    rig.output().m_MotionOutput->m_Velocity = float4(1, 0, 0, 0);
    EvaluateControllerLayers(rig.bindings(), rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(),
                             rig.clipMemories());
    // Adding the base pose a second time would give 0.4 here and -0.8 for muscle 7.
    EXPECT_FLOAT_EQ(rig.output().m_HumanPoseOutput->m_DoFArray[3], 0.2f);
    EXPECT_FLOAT_EQ(rig.output().m_HumanPoseOutput->m_DoFArray[7], -0.4f);
    EXPECT_FLOAT_EQ(rig.output().m_HumanPoseBaseOutput->m_DoFArray[3], 0.2f);
}

// The base layer's state holds its stored result (no motion, write
// defaults off), so the test sets the feet and root motion the layers hand
// on.
TEST_F(HumanoidControllerTest, ThePivotSitsOnTheFootThatMovesLessAndCorrectsDriftAfterTheFirstFrame)
{
    // The pivot weight places the pivot between the feet: 0 is the left foot and 1 the right. When
    // only the left foot moves, the weight goes halfway from 0.5 towards the still right foot and
    // becomes 0.75.
    const struct
    {
        const char* what;
        float leftMove, rightMove;
        bool firstEval;
        float pivotWeight;
        float driftZ;
    } cases[] = {
        {"both feet at one speed", 0.1f, 0.1f, false, 0.5f, 0.1f},
        {"only the left foot", 0.1f, 0.0f, false, 0.5f + 0.5f * 0.5f, 0.1f},
        {"no foot moves", 0.0f, 0.0f, false, 0.5f, 0.1f},
        {"first evaluation", 0.1f, 0.1f, true, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ControllerDesc desc;
        MachineDesc machine;
        // A state without a blend tree has no leaves, so no clip can replace the values written
        // into the stored result.
        StateDesc still;
        still.id = 100;
        machine.states = {still};
        desc.machines = {machine};
        desc.layers = {LayerDesc()};
        ControllerConstant* controller = m_Builder.Controller(desc);
        controller->m_StateMachineArray.Get()[0]->m_StateConstantArray.Get()[0]->m_WriteDefaultValues = false;
        ControllerRig rig(controller, m_Builder.HumanoidAvatar(), m_Bound, Clips());
        BlendingState& stored = rig.memory().m_BlendingStateArray.Get()[0];
        RootMotionRecord& record = *stored.m_MotionBlending;
        // The previous feet are at x 0 and 1, and the goals below add each case's move to them, so
        // the moves are exactly the distances covered in this frame.
        record.m_PrevLeftFootX.t = float4(0, 0, 0, 0);
        record.m_PrevRightFootX.t = float4(1, 0, 0, 0);
        // This scales the correction of the drift: 0.2 * 0.5 = 0.1, the value in the table.
        record.m_PivotXZWeight = 0.5f;
        HumanPose& pose = *stored.m_HumanPoseBlending;
        pose.m_GoalArray[kLeftFootGoal].m_X.t = float4(c.leftMove, 0, 0, 0);
        pose.m_GoalArray[kRightFootGoal].m_X.t = float4(1.0f + c.rightMove, 0, 0, 0);
        // On a first evaluation there is no earlier pivot to compare with, so no drift is
        // corrected, but the pivot itself is still stored.
        rig.avatarMemory().m_FirstEval = c.firstEval;
        // A pivot 0.2 ahead of the point between the previous feet.
        rig.avatarMemory().m_Pivot = float4(0.5f, 0.0f, 0.2f, 0.0f);
        rig.avatarMemory().m_PivotWeight = 0.5f;
        rig.StepStateMachines(0.1f);
        // Called directly and not through StepLayers, so the workspace is read before the avatar's
        // move is applied.
        EvaluateControllerLayers(rig.bindings(), rig.input(), rig.output(), rig.avatarMemory(), rig.avatarWorkspace(),
                                 rig.clipMemories());
        EXPECT_FLOAT_EQ(rig.avatarMemory().m_PivotWeight, c.pivotWeight);
        const float4 left = pose.m_GoalArray[kLeftFootGoal].m_X.t;
        const float4 right = pose.m_GoalArray[kRightFootGoal].m_X.t;
        // The new pivot lies between this frame's feet. For the left foot alone, they are at 0.1
        // and 1, and a weight of 0.75 gives 0.1 + 0.9 * 0.75 = 0.775.
        ExpectNear4(rig.avatarMemory().m_Pivot, left + (right - left) * c.pivotWeight);
        // The drift (0, 0, 0.2) times the pivot weight of the motion moves the
        // character, scaled by the human.
        const float scale = m_Builder.humanoid().human().m_Scale;
        EXPECT_NEAR(rig.avatarWorkspace().m_AvatarX.t.z, c.driftZ * scale, 1e-5f);
    }
}
