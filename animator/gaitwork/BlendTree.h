#pragma once
// Blend trees: a tree of nodes whose leaves are clips and whose inner nodes
// split their weight among their children by one or two controller
// parameters. Evaluation turns the parameter values into a list of weighted
// leaves and the duration of the whole tree.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

namespace gaitwork
{
struct ClipMuscleConstant;

enum BlendTreeType : uint32_t
{
    kBlend1D = 0,
    kBlend2DSimpleDirectional = 1,
    kBlend2DFreeformDirectional = 2,
    kBlend2DFreeformCartesian = 3,
    kBlendDirect = 4,
};

// An inner node carries this as its clip ID.
constexpr uint32_t kNoClip = 0xFFFFFFFFu;

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // ascending
};

struct BlendNeighbourList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighbourArray;
};

struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<float> m_ChildPositionArray; // pairs (x, y)
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<float> m_ChildPairVectorArray; // pairs, (i, j) at i + j x n
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<BlendNeighbourList> m_ChildNeighborListArray;
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1D;
    uint32_t m_BlendEventID = 0;
    uint32_t m_BlendEventYID = 0;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
};

// Node 0 is the root; every node comes after its parent.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Parameters = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight;
    uint32_t m_ClipID;
    float m_TimeScale;
    uint32_t m_Mirror; // bool in the low byte
    float m_CycleOffset;
};
static_assert(sizeof(BlendTreeLeaf) == 20, "five 32-bit fields");

struct BlendTreeOutput
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_LeafCount = 0;
    float m_Duration = 0.0f;
};

struct BlendAngleMagnitude
{
    float m_Angle;     // freeform cartesian: x difference
    float m_Magnitude; // freeform cartesian: y difference
};

// Scratch of one evaluation, every array of the size given at creation.
struct BlendTreeWorkspace
{
    uint32_t m_Count = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_ChildInts = nullptr;
    BlendAngleMagnitude* m_ChildPairs = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc);

// Reads a parameter by its record's type: floats as they are, ints
// converted, bools and triggers as 0 or 1. False when the ID is not found or
// the record's slot lies outside its part.
bool ReadBlendParameter(const ValueArrayConstant* parameters, const ValueArray* values, uint32_t id, float& value);

// Fills the output with the weighted leaves in node order (a record with
// clip ID kNoClip ends the list) and the tree's duration. clips[firstLeaf + j]
// plays the tree's j-th leaf (null: no length).
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipMuscleConstant* const* clips, uint32_t firstLeaf);
// The weights of the children of one inner node for the parameter values
// (x, y); direct nodes take theirs from the workspace's child weights.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y);
} // namespace gaitwork
