// Blend tree weights of the five methods, the leaf list and the duration of
// a tree, and how parameters are read.
#include "StateMachineBuilder.h"
#include <cmath>
#include <vector>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
constexpr uint32_t kX = 11, kY = 12, kA = 13, kB = 14, kInt = 15, kBool = 16, kBadSlot = 17;

class BlendTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Parameters = m_Constants.Values({{kX, kFloatType}, {kY, kFloatType}, {kA, kFloatType}, {kB, kFloatType},
                                           {kInt, kIntType}, {kBool, kBoolType}, {kBadSlot, kFloatType, 40}});
        m_Values = CreateValueArray(m_Parameters, m_Heap);
        m_Input = CreateBlendTreeInput(m_Heap);
        m_Input->m_Parameters = m_Parameters;
        m_Input->m_Values = m_Values;
    }
    void TearDown() override
    {
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
        DestroyBlendTreeInput(m_Input, m_Heap);
        DestroyValueArray(m_Values, m_Heap);
    }

    void Set(uint32_t id, float value)
    {
        const ValueConstant& record = m_Parameters->m_ValueArray.Get()[FindValueIndexByID(m_Parameters, id)];
        if (record.m_Type == kFloatType)
            m_Values->m_FloatValues.Get()[record.m_Index] = value;
        else if (record.m_Type == kIntType)
            m_Values->m_IntValues.Get()[record.m_Index] = int32_t(value);
        else
            m_Values->m_BoolValues.Get()[record.m_Index] = value != 0.0f;
    }

    // Evaluates the tree into blocks sized for it; answers leaf weights by
    // clip ID (0 for a clip without a record).
    std::vector<float> Evaluate(const TreeDesc& desc, uint32_t clipCount, const ClipMuscleConstant* const* clips = nullptr,
                                uint32_t capacity = 8)
    {
        const BlendTreeConstant* tree = m_Builder.Tree(desc);
        DestroyBlendTreeOutput(m_Output, m_Heap);
        DestroyBlendTreeWorkspace(m_Workspace, m_Heap);
        m_Output = CreateBlendTreeOutput(capacity, m_Heap);
        m_Workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, m_Heap);
        EvaluateBlendTree(*tree, *m_Input, *m_Output, *m_Workspace, clips, 0);
        std::vector<float> weights(clipCount, 0.0f);
        for (uint32_t i = 0; i < m_Output->m_LeafCount && m_Output->m_Leaves[i].m_ClipID != kNoClip; ++i)
            weights.at(m_Output->m_Leaves[i].m_ClipID) = m_Output->m_Leaves[i].m_Weight;
        return weights;
    }

    // Child weights of one inner node at (x, y).
    std::vector<float> ChildWeights(const NodeDesc& desc, float x, float y = 0.0f)
    {
        TreeDesc treeDesc{{desc}};
        const BlendTreeConstant* tree = m_Builder.Tree(treeDesc);
        const BlendTreeNodeConstant& node = *tree->m_NodeArray.Get()[0].Get();
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(8, m_Heap);
        std::vector<float> weights(node.m_ChildCount, -1.0f);
        ComputeBlendChildWeights(node, *workspace, weights.data(), x, y);
        DestroyBlendTreeWorkspace(workspace, m_Heap);
        return weights;
    }

    static void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "child " << i;
    }

    static NodeDesc OneD(std::vector<float> thresholds, uint32_t parameter = kX)
    {
        NodeDesc node;
        node.type = kBlend1D;
        node.parameter = parameter;
        node.thresholds = thresholds;
        for (uint32_t i = 0; i < thresholds.size(); ++i)
            node.children.push_back(i + 1);
        return node;
    }
    static NodeDesc TwoD(uint32_t type, std::vector<std::pair<float, float>> positions)
    {
        NodeDesc node;
        node.type = type;
        node.parameter = kX;
        node.parameterY = kY;
        node.positions = positions;
        for (uint32_t i = 0; i < positions.size(); ++i)
            node.children.push_back(i + 1);
        return node;
    }

    memory::GaitworkAllocator m_Heap{kMemAnimation};
    ConstantBuilder m_Constants;
    StateMachineBuilder m_Builder;
    ValueArrayConstant* m_Parameters = nullptr;
    ValueArray* m_Values = nullptr;
    BlendTreeInput* m_Input = nullptr;
    BlendTreeOutput* m_Output = nullptr;
    BlendTreeWorkspace* m_Workspace = nullptr;
};

TEST_F(BlendTreeTest, OneDimensionalWeightsInterpolateBetweenNeighbouringThresholds)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0.25f, {0.75f, 0.25f, 0}},
        {{0, 1, 2}, 5.0f, {0, 0, 1}},  // clamped to the last threshold
        {{0, 1, 2}, -3.0f, {1, 0, 0}}, // clamped to the first
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}},
        // Children sharing the threshold that x sits on: the first of them
        // takes the whole weight.
        {{0, 1, 1, 2}, 1.0f, {0, 1, 0, 0}},
        {{0, 2, 2}, 2.0f, {0, 1, 0}},
        {{0, 0, 1}, 0.0f, {1, 0, 0}},
        {{0, 1, 1, 2}, 1.5f, {0, 0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const std::vector<float> weights = ChildWeights(OneD(c.thresholds), c.x);
        ExpectWeights(weights, c.weights);
        float sum = 0.0f;
        for (float w : weights)
            sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
}

TEST_F(BlendTreeTest, SimpleDirectionalWeights)
{
    const std::vector<std::pair<float, float>> ring = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // At the origin without a child there, every child shares equally.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, ring), 0, 0), {0.25f, 0.25f, 0.25f, 0.25f});
    // At the origin with a centre child, it takes everything.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{1, 0}, {0, 0}, {0, 1}}), 0, 0), {0, 1, 0});
    // Two children at the origin: nothing.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{0, 0}, {1, 0}, {0, 0}}), 0.5f, 0.5f), {0, 0, 0});
    // Between two neighbours on the unit ring, the centre gets the rest.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{1, 0}, {0, 1}, {-1, 0}, {0, 0}}), 0.25f, 0.25f),
                  {0.25f, 0.25f, 0, 0.5f});
    // Outside the ring the neighbours share everything.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{1, 0}, {0, 1}, {-1, 0}, {0, 0}}), 1.0f, 1.0f),
                  {0.5f, 0.5f, 0, 0});
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{1, 0}}), 3, 4), {1});
    // Candidates on one line through the origin: no division by 0.
    ExpectWeights(ChildWeights(TwoD(kBlend2DSimpleDirectional, {{1, 0}, {-1, 0}, {0, 0}}), 0, 1), {0, 0, 1});
}

TEST_F(BlendTreeTest, FreeformDirectionalStartsFromTheWholeAngle)
{
    // Without neighbours a child keeps its start value: 1 - k / pi with k the
    // angle to P truncated to whole radians.
    const float angle = 1.5f;
    NodeDesc node = TwoD(kBlend2DFreeformDirectional, {{2 * std::cos(angle), 2 * std::sin(angle)}, {1, 0}});
    const float start = 1.0f - 1.0f / 3.14159265f;
    ExpectWeights(ChildWeights(node, 1, 0), {start / (start + 1.0f), 1.0f / (start + 1.0f)});
    // A neighbour that rules a child out leaves the rest to the other.
    node.neighbours = {{1}, {}};
    node.pairVectors = {{0, 0}, {0, 0}, {-1, 0}, {0, 0}}; // pair (0, 1) at 0 + 1 x 2
    node.pairInverses = {0, 0, 1, 0};
    ExpectWeights(ChildWeights(node, 1, 0), {0, 1});
}

TEST_F(BlendTreeTest, FreeformCartesianWeights)
{
    NodeDesc node = TwoD(kBlend2DFreeformCartesian, {{0, 0}, {1, 0}});
    node.neighbours = {{1}, {0}};
    ExpectWeights(ChildWeights(node, 0.25f, 0), {0.75f, 0.25f});
    ExpectWeights(ChildWeights(node, 1.0f, 0), {0, 1});
    // Pair data under which every child comes out at 0: they share equally.
    node.pairVectors = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    node.pairInverses = {0, 1, 1, 0};
    ExpectWeights(ChildWeights(node, 5.0f, 0), {0.5f, 0.5f});
}

TEST_F(BlendTreeTest, DirectBlendingWithAndWithoutNormalising)
{
    struct Case
    {
        float a, b;
        bool normalize;
        float wa, wb;
    };
    const Case cases[] = {
        {0.5f, 0.8f, true, 0.5f / 1.3f, 0.8f / 1.3f},
        {0.5f, 0.8f, false, 0.5f, 0.8f},
        {0.2f, 0.3f, true, 0.2f, 0.3f},
        // A negative value weighs 0 but still counts in the sum.
        {-0.5f, 0.8f, true, 0.0f, 0.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        NodeDesc root;
        root.type = kBlendDirect;
        root.children = {1, 2};
        root.directParameters = {kA, kB};
        root.normalize = c.normalize;
        Set(kA, c.a);
        Set(kB, c.b);
        ExpectWeights(Evaluate(TreeDesc{{root, Leaf(0), Leaf(1)}}, 2), {c.wa, c.wb});
    }
    EXPECT_NEAR(0.5f / 1.3f, 0.3846f, 1e-4f);
}

TEST_F(BlendTreeTest, LeafRecordsAndTreeDuration)
{
    const ClipMuscleConstant* clips[] = {m_Builder.Clip(2.0f), m_Builder.Clip(4.0f), nullptr};
    NodeDesc root;
    root.type = kBlendDirect;
    root.children = {1, 2};
    root.directParameters = {kA, kB};
    NodeDesc second = Leaf(1, 0.5f);
    second.mirror = true;
    second.cycleOffset = 0.25f;
    const TreeDesc tree{{root, Leaf(0), second}};

    // Weights summing to 0.5: the weighted lengths are divided by 0.5.
    Set(kA, 0.25f);
    Set(kB, 0.25f);
    Evaluate(tree, 2, clips);
    ASSERT_EQ(m_Output->m_Leaves[0].m_ClipID, 0u);
    ASSERT_EQ(m_Output->m_Leaves[1].m_ClipID, 1u);
    EXPECT_EQ(m_Output->m_Leaves[2].m_ClipID, kNoClip);
    EXPECT_FLOAT_EQ(m_Output->m_Duration, (2.0f * 0.25f + 4.0f * 0.5f * 0.25f) / 0.5f);
    EXPECT_FLOAT_EQ(m_Output->m_Leaves[0].m_TimeScale, 1.0f);
    EXPECT_FLOAT_EQ(m_Output->m_Leaves[1].m_TimeScale, 2.0f);
    EXPECT_EQ(m_Output->m_Leaves[1].m_Mirror & 0xFF, 1u);
    EXPECT_FLOAT_EQ(m_Output->m_Leaves[1].m_CycleOffset, 0.25f);

    // Above a sum of 1 the duration is not divided.
    Set(kA, 1.0f);
    Set(kB, 1.0f);
    Evaluate(tree, 2, clips);
    EXPECT_FLOAT_EQ(m_Output->m_Duration, 2.0f + 4.0f * 0.5f);

    // Every leaf at weight 0: no records and a duration of 1.
    Set(kA, 0.0f);
    Set(kB, 0.0f);
    Evaluate(tree, 2, clips);
    EXPECT_EQ(m_Output->m_Leaves[0].m_ClipID, kNoClip);
    EXPECT_FLOAT_EQ(m_Output->m_Duration, 1.0f);

    // An output smaller than the weighted leaves keeps the first ones only;
    // one without records gets none.
    Set(kA, 1.0f);
    Set(kB, 1.0f);
    Evaluate(tree, 2, clips, 1);
    EXPECT_EQ(m_Output->m_Leaves[0].m_ClipID, 0u);
    Evaluate(tree, 2, clips, 0);
    EXPECT_EQ(m_Output->m_Leaves, nullptr);
    EXPECT_FLOAT_EQ(m_Output->m_Duration, 1.0f);
}

TEST_F(BlendTreeTest, ParametersAreReadByTheirType)
{
    // Nested 1D nodes: the root by one parameter, its first child by another.
    auto tree = [](uint32_t rootParameter, uint32_t childParameter) {
        NodeDesc root;
        root.parameter = rootParameter;
        root.thresholds = {0, 1};
        root.children = {1, 4};
        NodeDesc inner;
        inner.parameter = childParameter;
        inner.thresholds = {0, 1};
        inner.children = {2, 3};
        return TreeDesc{{root, inner, Leaf(0), Leaf(1), Leaf(2)}};
    };
    Set(kInt, 1.0f);
    Set(kX, 0.5f);
    ExpectWeights(Evaluate(tree(kInt, kX), 3), {0, 0, 1});
    Set(kBool, 1.0f);
    ExpectWeights(Evaluate(tree(kX, kBool), 3), {0, 0.5f, 0.5f});
    // A parameter that is not found, or whose slot lies outside its part,
    // reads 0: the inner node does not keep the root's weights.
    Set(kX, 0.75f);
    ExpectWeights(Evaluate(tree(kX, 999), 3), {0.25f, 0, 0.75f});
    ExpectWeights(Evaluate(tree(kX, kBadSlot), 3), {0.25f, 0, 0.75f});
    float value = -1.0f;
    EXPECT_FALSE(ReadBlendParameter(m_Parameters, m_Values, kBadSlot, value));
    EXPECT_FALSE(ReadBlendParameter(m_Parameters, m_Values, 999, value));
    EXPECT_EQ(value, -1.0f);
}

TEST_F(BlendTreeTest, BlocksStartEmptyAndAcceptNull)
{
    BlendTreeOutput* output = CreateBlendTreeOutput(2, m_Heap);
    EXPECT_EQ(output->m_LeafCount, 2u);
    EXPECT_EQ(output->m_Leaves[1].m_TimeScale, 1.0f);
    EXPECT_EQ(output->m_Leaves[1].m_ClipID, 0u);
    DestroyBlendTreeOutput(output, m_Heap);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(0, m_Heap);
    EXPECT_EQ(workspace->m_NodeWeights, nullptr);
    EXPECT_EQ(workspace->m_ChildPairs, nullptr);
    DestroyBlendTreeWorkspace(workspace, m_Heap);
    BlendTreeInput* input = CreateBlendTreeInput(m_Heap);
    EXPECT_EQ(input->m_Values, nullptr);
    DestroyBlendTreeInput(input, m_Heap);
    DestroyBlendTreeInput(nullptr, m_Heap);
    DestroyBlendTreeOutput(nullptr, m_Heap);
    DestroyBlendTreeWorkspace(nullptr, m_Heap);
}
} // namespace
