// Sampling: layer weights, the masked pass and the pass over all states,
// rotation sign alignment, the additive pass, notification and rebinding.
#include "LegacyTestSupport.h"
#include <cmath>

using animtest::HierarchyTest;
using animtest::T;

namespace
{
// The table and mask-limit tests go through SampleCase, which builds its own hierarchy; the others
// attach clips to the one made by SetUp.
class LegacySamplingTest : public HierarchyTest
{
protected:
    struct StateSpec
    {
        // Names both the clip and its state. The text isn't copied, so it must outlive the spec.
        const char* name;
        int layer;
        float weight;
        // NaN: the clip has no curve for Body's position.
        float x;
        int blendMode = kBlendModeBlend;
    };

    // A fresh component whose states each drive Body's x with a constant;
    // answers Body's x after one sample.
    float SampleCase(const std::vector<StateSpec>& states)
    {
        // Starts from a new component, so clips and bindings of the previous case can't mix with
        // this one. It also replaces m_Body and m_Animation used below.
        MakeHierarchy("Case");
        for (const StateSpec& spec : states)
        {
            AnimationClip* clip = NewClip(spec.name);
            // NaN is unequal even to itself, so the marker needs isnan. The other branch still
            // gives the clip a curve, on the arm, so the state exists but has nothing for Body.
            if (!std::isnan(spec.x))
                clip->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(spec.x, 0, 0)}}));
            else
                clip->m_PositionCurves.push_back(Vec("Body/Arm", {{0.0f, Vector3f(9, 9, 9)}}));
            Attach(clip);
        }
        for (const StateSpec& spec : states)
            Play(spec.name, spec.weight, spec.layer, spec.blendMode);
        // A value that no case's curve holds: a pass that leaves Body alone answers -100.
        T(m_Body)->SetLocalPosition(Vector3f(-100, 0, 0));
        m_Animation->Sample();
        return T(m_Body)->GetLocalPosition().x;
    }
};

const float kNoCurve = std::nanf("");

TEST_F(LegacySamplingTest, LayerWeightsTable)
{
    // Weights are shared out from the top layer down. At a quarter, layer 1 gives 0.25 * 10 = 2.5
    // and layer 0 gives 0.75 * 2 = 1.5, together 4. Equal weights on one layer give (10 + 2) / 2 =
    // 6. A lone state of weight 0.3 still gives 2, not a mix with the -100 Body had.
    const struct
    {
        const char* what;
        std::vector<StateSpec> states;
        float expected;
    } cases[] = {
        {"one state drives fully", {{"A", 0, 0.3f, 2.0f}}, 2.0f},
        {"layer 1 over layer 0", {{"A", 1, 1.0f, 10.0f}, {"B", 0, 1.0f, 2.0f}}, 10.0f},
        {"layer 1 at a quarter", {{"A", 1, 0.25f, 10.0f}, {"B", 0, 1.0f, 2.0f}}, 0.25f * 10.0f + 0.75f * 2.0f},
        {"two states of one layer", {{"A", 0, 1.0f, 10.0f}, {"B", 0, 1.0f, 2.0f}}, 6.0f},
        // Sorted Z (layer 1), Y, X: Y has no curve but is on layer 0, so X
        // is grouped with Z.
        {"grouping by the previous state", {{"Z", 1, 1.0f, 10.0f}, {"Y", 0, 1.0f, kNoCurve}, {"X", 0, 1.0f, 2.0f}}, 6.0f},
        {"a weight of 0.0001 takes no part", {{"A", 1, 0.0001f, 10.0f}, {"B", 0, 1.0f, 2.0f}}, 2.0f},
        {"just above 0.0001 takes part", {{"A", 0, 0.00011f, 10.0f}}, 10.0f},
        {"a constant additive curve alone adds nothing", {{"A", 0, 1.0f, 3.0f, kBlendModeAdditive}}, -100.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SampleCase(c.states), c.expected) << c.what;
}

TEST_F(LegacySamplingTest, ThirtyThreeBlendingStatesUseThePassOverAllStates)
{
    std::vector<StateSpec> states;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 33; ++i)
        names.push_back("S" + std::to_string(100 + i));
    // All names exist before the first c_str() is taken: growing the vector afterwards could move
    // the strings and leave the specs with dangling pointers.
    for (int i = 0; i < 33; ++i)
        states.push_back({names[size_t(i)].c_str(), 0, 1.0f, i == 0 ? 33.0f : 0.0f});
    // Equal weights: (33 + 32 * 0) / 33 = 1. The count of active states stays 0 on this path.
    EXPECT_FLOAT_EQ(SampleCase(states), 1.0f);
    EXPECT_EQ(m_Animation->GetActiveStateCount(), 0);

    // With 32 the masks serve.
    states.pop_back();
    // The dropped state held 0, so the sum is still 33, now over 32 states: 1.03125.
    EXPECT_FLOAT_EQ(SampleCase(states), 33.0f / 32.0f);
    EXPECT_EQ(m_Animation->GetActiveStateCount(), 32);
}

TEST_F(LegacySamplingTest, OppositeQuaternionsBlendToTheSameRotation)
{
    const Quaternionf q(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    AnimationClip* a = NewClip("A");
    a->m_RotationCurves.push_back(Quat("Body", {{0.0f, q}}));
    Attach(a);
    AnimationClip* b = NewClip("B");
    // The same rotation with all four signs flipped. Added as they stand, the two would cancel to
    // zero, so one has to be turned to the other's side first.
    b->m_RotationCurves.push_back(Quat("Body", {{0.0f, Quaternionf(-q.x, -q.y, -q.z, -q.w)}}));
    Attach(b);
    Play("A", 1.0f);
    Play("B", 1.0f);
    m_Animation->Sample();
    const Quaternionf& r = T(m_Body)->GetLocalRotation();
    // The result may carry either sign, so sizes are compared here. The product below is 0.5 for
    // both q and -q and shows that y and w still agree in sign.
    EXPECT_NEAR(std::fabs(r.y), q.y, 1e-6f);
    EXPECT_NEAR(std::fabs(r.w), q.w, 1e-6f);
    EXPECT_NEAR(r.y * r.w, q.y * q.w, 1e-6f); // q or -q, never identity
}

TEST_F(LegacySamplingTest, AdditiveStatesAddTheirDeltaAtAClampedWeight)
{
    AnimationClip* base = NewClip("Base");
    base->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(1, 0, 0)}}));
    base->m_RotationCurves.push_back(Quat("Body", {{0.0f, Quaternionf(0, 0, 0, 1)}}));
    Attach(base);
    AnimationClip* lean = NewClip("Lean");
    lean->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(3, 0, 0)}}));
    const float half = std::sqrt(0.5f);
    lean->m_RotationCurves.push_back(
        Quat("Body", {{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0, half, half)}}));
    Attach(lean);
    AnimationClip* still = NewClip("Still");
    // Never leaves its first value, so its delta is 0; adding the raw 5 would give 9 instead of 4.
    still->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(5, 0, 0)}}));
    Attach(still);
    Play("Base", 1.0f);
    // Weight 2 counts as 1: 1 + 3 = 4, where an unclamped weight would give 1 + 6 = 7.
    AnimationState* leanState = Play("Lean", 2.0f, 0, kBlendModeAdditive);
    // Moves to the last key; at time 0 the delta would be nothing.
    leanState->SetTime(1.0f);
    Play("Still", 1.0f, 0, kBlendModeAdditive);
    m_Animation->Sample();
    EXPECT_FLOAT_EQ(T(m_Body)->GetLocalPosition().x, 4.0f);
    const Quaternionf& r = T(m_Body)->GetLocalRotation();
    EXPECT_NEAR(r.z, half, 1e-5f);
    EXPECT_NEAR(r.w, half, 1e-5f);

    // At weight 0.5 the rotation goes half way (a quarter of a half turn).
    leanState->SetWeight(0.5f);
    m_Animation->Sample();
    // 1 + 0.5 * 3. Base writes its 1 again in this pass; added to the 4 left by the first pass,
    // the result would be 5.5.
    EXPECT_FLOAT_EQ(T(m_Body)->GetLocalPosition().x, 2.5f);
    EXPECT_NEAR(T(m_Body)->GetLocalRotation().z, std::sin(float(M_PI) / 8.0f), 1e-3f);
}

TEST_F(LegacySamplingTest, TopmostTransformsAreNotifiedAndDeactivationDropsTheBindings)
{
    AnimationClip* move = NewClip("Move");
    move->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(2, 0, 0)}}));
    move->m_ScaleCurves.push_back(Vec("Body/Arm", {{0.0f, Vector3f(3, 3, 3)}}));
    Attach(move);
    Play("Move", 1.0f);
    const Vector3f armBefore = T(m_Arm)->GetPosition(); // caches the arm's matrix
    EXPECT_EQ(armBefore.x, 0.0f);
    m_Animation->Sample();
    // The arm is animated too, but it lies under Body, so Body alone is listed.
    ASSERT_EQ(m_Animation->GetBoundTransforms().size(), 1u);
    EXPECT_EQ(m_Animation->GetBoundTransforms()[0], T(m_Body));
    EXPECT_EQ(m_Animation->GetAnimatedChannels(), Transform::kPositionChanged | Transform::kScaleChanged);
    // The body's notification reaches the arm below it.
    EXPECT_EQ(T(m_Arm)->GetPosition().x, 2.0f);
    EXPECT_EQ(T(m_Arm)->GetLocalScale().y, 3.0f);

    m_Root->SetActive(false);
    EXPECT_TRUE(m_Animation->GetBindings().empty());
    EXPECT_NE(m_Animation->GetDirtyFlags() & Animation::kDirtyRebind, 0u);
    m_Root->SetActive(true);
    // Clears the 2 of the first pass, so the 2 found below must come from the bindings made again:
    // Body's position and the arm's scale.
    T(m_Body)->SetLocalPosition(Vector3f(0, 0, 0));
    Play("Move", 1.0f);
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetBindings().size(), 2u);
    EXPECT_EQ(T(m_Body)->GetLocalPosition().x, 2.0f);
}

TEST_F(LegacySamplingTest, TheFrameStepSamplesAtTheWrappedTime)
{
    AnimationClip* slide = NewClip("Slide");
    // Replaces the kWrapModeClampForever set by NewClip, before Attach loads the clip.
    slide->m_WrapMode = kWrapModeLoop;
    slide->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(4, 0, 0)}}));
    Attach(slide);
    m_Animation->Play("Slide", kPlayStopAll);
    AnimationState* state = m_Animation->GetState("Slide");
    state->SetTime(2.0f); // wraps to 0
    // Hands back the state's own last global time, so that the step adds no time and the exact 0
    // can hold. Without wrapping, time 2 would lie past the last key, whose value is 4.
    m_Animation->UpdateAnimation(state->GetLastGlobalTime());
    EXPECT_EQ(T(m_Body)->GetLocalPosition().x, 0.0f);
    // Just short of the wrap: 0.999999 * 4 = 3.999996, within the tolerance of 4.
    state->SetTime(0.999999f);
    m_Animation->UpdateAnimation(state->GetLastGlobalTime());
    EXPECT_NEAR(T(m_Body)->GetLocalPosition().x, 4.0f, 1e-3f);
}
} // namespace
