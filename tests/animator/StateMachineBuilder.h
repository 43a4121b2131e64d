#pragma once
// Makes state machine and blend tree constants from plain descriptions, for
// the tests: states with their transitions and conditions, selectors, and
// blend trees of every method. The constants live in the builder's chained
// allocator until the builder goes.
#include "GaitworkBuilder.h"
#include "animator/gaitwork/BlendTree.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/StateMachine.h"
#include <cstdint>
#include <utility>
#include <vector>

namespace gaitworktest
{
struct ConditionDesc
{
    uint32_t mode;
    uint32_t parameter;
    float threshold = 0.0f;
};

struct TransitionDesc
{
    uint32_t destination = 0;
    std::vector<ConditionDesc> conditions;
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = 0.0f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    uint32_t interruption = gaitwork::kInterruptionSourceNone;
    bool ordered = false;
    bool canTransitionToSelf = false;
};

struct NodeDesc
{
    uint32_t type = gaitwork::kBlend1D;
    uint32_t parameter = 0;
    uint32_t parameterY = 0;
    std::vector<uint32_t> children;
    std::vector<float> thresholds;                  // 1D
    std::vector<std::pair<float, float>> positions; // 2D
    // 2D freeform: per child its neighbours; pair vectors default to
    // p[j] - p[i] and pair inverses to 1 / |p[j] - p[i]|^2 unless given.
    std::vector<std::vector<uint32_t>> neighbours;
    std::vector<std::pair<float, float>> pairVectors;
    std::vector<float> pairInverses;
    std::vector<uint32_t> directParameters;
    bool normalize = false;
    uint32_t clip = gaitwork::kNoClip;
    float duration = 1.0f;
    float cycleOffset = 0.0f;
    bool mirror = false;
};

// A leaf playing a clip.
inline NodeDesc Leaf(uint32_t clip, float duration = 1.0f)
{
    NodeDesc node;
    node.clip = clip;
    node.duration = duration;
    return node;
}

struct TreeDesc
{
    std::vector<NodeDesc> nodes;
};

struct StateDesc
{
    uint32_t id = 0; // reported identifier; name and path get id + 1, id + 2
    std::vector<TransitionDesc> transitions;
    // One entry per motion set: index into trees, -1 for none. Empty: tree 0
    // in every motion set when there is a tree.
    std::vector<int32_t> treeIndices;
    std::vector<TreeDesc> trees;
    float speed = 1.0f;
    uint32_t speedParameter = 0;
    uint32_t mirrorParameter = 0;
    uint32_t cycleOffsetParameter = 0;
    float cycleOffset = 0.0f;
    bool mirror = false;
};

struct SelectorTransitionDesc
{
    uint32_t destination;
    std::vector<ConditionDesc> conditions;
};

struct SelectorDesc
{
    uint32_t id = 0;
    bool entry = false;
    std::vector<SelectorTransitionDesc> transitions;
};

struct MachineDesc
{
    std::vector<StateDesc> states;
    std::vector<TransitionDesc> anyState;
    std::vector<SelectorDesc> selectors;
    uint32_t defaultState = 0;
    uint32_t motionSets = 1;
};

class StateMachineBuilder
{
public:
    StateMachineBuilder() : m_Alloc(1 << 16) {}

    gaitwork::BlendTreeConstant* Tree(const TreeDesc& desc);
    // Leaf infos get the tree's leaf clip IDs in node order and consecutive
    // clip indices over the whole machine (state by state, set by set).
    gaitwork::StateMachineConstant* Machine(const MachineDesc& desc);
    // A clip of the given length, for the clip list.
    gaitwork::ClipMuscleConstant* Clip(float length);

    gaitwork::memory::ChainedAllocator& Allocator() { return m_Alloc; }

private:
    template<class T>
    T* New(uint32_t count = 1);
    gaitwork::ConditionConstant* Condition(const ConditionDesc& desc);
    gaitwork::TransitionConstant* Transition(const TransitionDesc& desc);
    gaitwork::StateConstant* State(const StateDesc& desc, uint32_t motionSets, uint32_t& nextClipIndex);

    gaitwork::memory::ChainedAllocator m_Alloc;
};
} // namespace gaitworktest
