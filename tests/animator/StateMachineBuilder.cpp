/*
 * Turns plain test descriptions into the pointer-linked constants that the evaluator and the
 * validator read. A machine is built from the top down: its states, any-state transitions and
 * selectors are filled through one list helper, which calls back into the builder for each
 * element. All storage comes from the builder's own allocator, and nothing is released one by one.
 * A clip counter runs through the states in order, so the order of building decides the clip
 * indices. Indices and destinations are copied without checks, which lets tests build broken
 * machines on purpose.
 */
#include "StateMachineBuilder.h"
#include <cmath>
#include <new>

namespace gaitworktest
{
using namespace gaitwork;

// Returns storage for count objects, each value-initialised, so numbers that the caller does not
// set are zero and types with default values keep them. No destructor is run for these objects.
template<class T>
T* StateMachineBuilder::New(uint32_t count)
{
    // Callers rely on this: an empty description gives a null array beside a count of 0, without a
    // test at each call.
    if (count == 0)
        return nullptr;
    // Alignment is raised to at least 8, so an array of 4-byte values starts on an 8-byte boundary
    // as well.
    T* p = static_cast<T*>(m_Alloc.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T();
    return p;
}

ClipMuscleConstant* StateMachineBuilder::Clip(float length)
{
    ClipMuscleConstant* clip = New<ClipMuscleConstant>();
    clip->m_StartTime = 0.0f;
    clip->m_StopTime = length;
    return clip;
}

// Nodes keep the order of the description, since children are named by index. The blend data a
// node receives depends on which lists are filled, not on its type, so the two have to be kept in
// step by the caller.
BlendTreeConstant* StateMachineBuilder::Tree(const TreeDesc& desc)
{
    BlendTreeConstant* tree = New<BlendTreeConstant>();
    const uint32_t count = uint32_t(desc.nodes.size());
    tree->m_NodeCount = count;
    OffsetPtr<BlendTreeNodeConstant>* nodes = New<OffsetPtr<BlendTreeNodeConstant>>(count);
    tree->m_NodeArray.Set(nodes);
    for (uint32_t k = 0; k < count; ++k)
    {
        const NodeDesc& d = desc.nodes[k];
        BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
        nodes[k].Set(node);
        node->m_BlendType = d.type;
        node->m_BlendEventID = d.parameter;
        node->m_BlendEventYID = d.parameterY;
        node->m_ClipID = d.clip;
        node->m_Duration = d.duration;
        node->m_CycleOffset = d.cycleOffset;
        node->m_Mirror = d.mirror;
        const uint32_t n = uint32_t(d.children.size());
        node->m_ChildCount = n;
        // A leaf has no children and keeps a null index array with a count of 0.
        if (n != 0)
        {
            uint32_t* children = New<uint32_t>(n);
            for (uint32_t c = 0; c < n; ++c)
                children[c] = d.children[c];
            node->m_ChildIndices.Set(children);
        }
        if (!d.thresholds.empty())
        {
            Blend1dDataConstant* data = New<Blend1dDataConstant>();
            // Counted from the thresholds and not from the children, so a description can make the
            // two disagree.
            data->m_ChildCount = uint32_t(d.thresholds.size());
            float* t = New<float>(data->m_ChildCount);
            for (uint32_t c = 0; c < data->m_ChildCount; ++c)
                t[c] = d.thresholds[c];
            data->m_ChildThresholdArray.Set(t);
            node->m_Blend1dData.Set(data);
        }
        if (!d.positions.empty())
        {
            const uint32_t m = uint32_t(d.positions.size());
            Blend2dDataConstant* data = New<Blend2dDataConstant>();
            float* positions = New<float>(2 * m);
            float* magnitudes = New<float>(m);
            // One vector of two floats for each ordered pair of children, including a child with
            // itself: 3 children give 9 pairs and 18 floats.
            float* pairVectors = New<float>(2 * m * m);
            float* pairInverses = New<float>(m * m);
            BlendNeighbourList* lists = New<BlendNeighbourList>(m);
            for (uint32_t i = 0; i < m; ++i)
            {
                positions[2 * i] = d.positions[i].first;
                positions[2 * i + 1] = d.positions[i].second;
                // Distance of the child from the origin: a position of (3, 4) gives 5.
                magnitudes[i] = std::sqrt(positions[2 * i] * positions[2 * i] + positions[2 * i + 1] * positions[2 * i + 1]);
            }
            for (uint32_t i = 0; i < m; ++i)
                for (uint32_t j = 0; j < m; ++j)
                {
                    // The first child of the pair varies fastest. With m = 3, i = 1 and j = 2 this
                    // is 7, the entry for p[2] - p[1], stored in floats 14 and 15.
                    const uint32_t e = i + j * m;
                    float vx = d.positions[j].first - d.positions[i].first;
                    float vy = d.positions[j].second - d.positions[i].second;
                    // Given vectors replace the computed ones from the front. A list shorter than
                    // m * m covers only the first entries, and the rest keep the difference of
                    // positions.
                    if (e < d.pairVectors.size())
                    {
                        vx = d.pairVectors[e].first;
                        vy = d.pairVectors[e].second;
                    }
                    pairVectors[2 * e] = vx;
                    pairVectors[2 * e + 1] = vy;
                    // Taken from the vector just stored, so a given vector also changes the
                    // default inverse of its pair.
                    const float squared = vx * vx + vy * vy;
                    // A vector of (3, 4) gives 1 / 25 = 0.04. A child paired with itself, or two
                    // children at the same position, has length 0 and gets 0 instead of a division
                    // by zero.
                    pairInverses[e] = e < d.pairInverses.size() ? d.pairInverses[e] : (squared != 0.0f ? 1.0f / squared : 0.0f);
                }
            // Bounded by both sizes: surplus neighbour lists are ignored, and children without one
            // keep the value-initialised entry.
            for (uint32_t i = 0; i < m && i < d.neighbours.size(); ++i)
            {
                lists[i].m_Count = uint32_t(d.neighbours[i].size());
                uint32_t* neighbours = New<uint32_t>(lists[i].m_Count);
                for (uint32_t l = 0; l < lists[i].m_Count; ++l)
                    neighbours[l] = d.neighbours[i][l];
                lists[i].m_NeighbourArray.Set(neighbours);
            }
            data->m_ChildPositionCount = m;
            data->m_ChildPositionArray.Set(positions);
            data->m_ChildMagnitudeCount = m;
            data->m_ChildMagnitudeArray.Set(magnitudes);
            // Counts pairs, not floats, although the array behind it holds two floats per pair.
            data->m_ChildPairVectorCount = m * m;
            data->m_ChildPairVectorArray.Set(pairVectors);
            data->m_ChildPairAvgMagInvCount = m * m;
            data->m_ChildPairAvgMagInvArray.Set(pairInverses);
            data->m_ChildNeighborListCount = m;
            data->m_ChildNeighborListArray.Set(lists);
            node->m_Blend2dData.Set(data);
        }
        if (!d.directParameters.empty())
        {
            BlendDirectDataConstant* data = New<BlendDirectDataConstant>();
            // One parameter per child, in child order; the number of children is not compared with
            // it.
            data->m_ChildCount = uint32_t(d.directParameters.size());
            uint32_t* ids = New<uint32_t>(data->m_ChildCount);
            for (uint32_t c = 0; c < data->m_ChildCount; ++c)
                ids[c] = d.directParameters[c];
            data->m_ChildBlendEventIDArray.Set(ids);
            data->m_NormalizedBlendValues = d.normalize;
            node->m_BlendDirectData.Set(data);
        }
    }
    return tree;
}

ConditionConstant* StateMachineBuilder::Condition(const ConditionDesc& desc)
{
    ConditionConstant* condition = New<ConditionConstant>();
    condition->m_ConditionMode = desc.mode;
    condition->m_EventID = desc.parameter;
    condition->m_EventThreshold = desc.threshold;
    return condition;
}

// Publishes the count, links the array and lets make build each element. The storage is passed in
// because New is a private member that this free function cannot call.
template<class T, class D, class F>
static void FillList(OffsetPtr<OffsetPtr<T>>& array, uint32_t& count, const std::vector<D>& descs,
                     OffsetPtr<T>* storage, F make)
{
    count = uint32_t(descs.size());
    // Leaves the array pointer as it was constructed. The storage is null in this case, so there
    // is nothing to link.
    if (count == 0)
        return;
    array.Set(storage);
    // Elements are made strictly in description order. State depends on that, because each call
    // moves the shared clip counter on.
    for (uint32_t i = 0; i < count; ++i)
        storage[i].Set(make(descs[i]));
}

// The destination may name a state or a selector and is taken over as it is, even when it names
// neither.
TransitionConstant* StateMachineBuilder::Transition(const TransitionDesc& desc)
{
    TransitionConstant* transition = New<TransitionConstant>();
    FillList(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, desc.conditions,
             New<OffsetPtr<ConditionConstant>>(uint32_t(desc.conditions.size())),
             [this](const ConditionDesc& c) { return Condition(c); });
    transition->m_DestinationState = desc.destination;
    transition->m_TransitionDuration = desc.duration;
    transition->m_TransitionOffset = desc.offset;
    transition->m_ExitTime = desc.exitTime;
    transition->m_HasExitTime = desc.hasExitTime;
    transition->m_HasFixedDuration = desc.fixedDuration;
    transition->m_InterruptionSource = desc.interruption;
    transition->m_OrderedInterruption = desc.ordered;
    transition->m_CanTransitionToSelf = desc.canTransitionToSelf;
    return transition;
}

// nextClipIndex is both input and output: it holds the first free clip index of the machine and is
// moved past the clips this state uses.
StateConstant* StateMachineBuilder::State(const StateDesc& desc, uint32_t motionSets, uint32_t& nextClipIndex)
{
    StateConstant* state = New<StateConstant>();
    FillList(state->m_TransitionConstantArray, state->m_TransitionConstantCount, desc.transitions,
             New<OffsetPtr<TransitionConstant>>(uint32_t(desc.transitions.size())),
             [this](const TransitionDesc& t) { return Transition(t); });
    FillList(state->m_BlendTreeConstantArray, state->m_BlendTreeCount, desc.trees,
             New<OffsetPtr<BlendTreeConstant>>(uint32_t(desc.trees.size())),
             [this](const TreeDesc& t) { return Tree(t); });
    std::vector<int32_t> indices = desc.treeIndices;
    // Fills in one entry per motion set: with 2 sets, {0, 0} when there is a tree and {-1, -1}
    // when there is none. A list given by the test is used at its own length, whatever motionSets
    // says.
    if (indices.empty())
        indices.assign(motionSets, desc.trees.empty() ? -1 : 0);
    state->m_BlendTreeConstantIndexCount = uint32_t(indices.size());
    int32_t* indexArray = New<int32_t>(uint32_t(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        indexArray[i] = indices[i];
    state->m_BlendTreeConstantIndexArray.Set(indexArray);
    state->m_LeafInfoCount = uint32_t(indices.size());
    LeafInfoConstant* infos = New<LeafInfoConstant>(uint32_t(indices.size()));
    state->m_LeafInfoArray.Set(infos);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // Written before the tree is looked up, so a set without motion also has an offset, with a
        // count of 0. If set 0 has 2 leaves and set 1 has 1, the offsets are 0 and 2, and the next
        // state starts at 3.
        infos[i].m_IndexOffset = nextClipIndex;
        // The negative test comes first because -1 cast to size_t would be a huge number. An index
        // past the trees is skipped here but stays in the index array above, where the validator
        // finds it.
        if (indices[i] < 0 || size_t(indices[i]) >= desc.trees.size())
            continue;
        std::vector<uint32_t> clips;
        // Inner nodes carry kNoClip and are passed over. A clip used by two leaves is listed
        // twice, so there is one entry per leaf.
        for (const NodeDesc& node : desc.trees[indices[i]].nodes)
            if (node.clip != kNoClip)
                clips.push_back(node.clip);
        infos[i].m_Count = uint32_t(clips.size());
        uint32_t* ids = New<uint32_t>(uint32_t(clips.size()));
        for (size_t c = 0; c < clips.size(); ++c)
            ids[c] = clips[c];
        infos[i].m_IDArray.Set(ids);
        // Advances for every motion set, so two sets playing the same tree get separate ranges of
        // clip indices.
        nextClipIndex += uint32_t(clips.size());
    }
    // An id of 100 gives 100, 101 and 102. Tests that use several states should space their ids by
    // at least 3 to keep these apart.
    state->m_FullPathID = desc.id;
    state->m_NameID = desc.id + 1;
    state->m_PathID = desc.id + 2;
    state->m_SpeedParamID = desc.speedParameter;
    state->m_MirrorParamID = desc.mirrorParameter;
    state->m_CycleOffsetParamID = desc.cycleOffsetParameter;
    state->m_Speed = desc.speed;
    state->m_CycleOffset = desc.cycleOffset;
    state->m_Mirror = desc.mirror;
    return state;
}

StateMachineConstant* StateMachineBuilder::Machine(const MachineDesc& desc)
{
    StateMachineConstant* machine = New<StateMachineConstant>();
    // Lives outside the state lambda, which captures it by reference; a counter per state would
    // give every state the same clip indices.
    uint32_t nextClipIndex = 0;
    FillList(machine->m_StateConstantArray, machine->m_StateConstantCount, desc.states,
             New<OffsetPtr<StateConstant>>(uint32_t(desc.states.size())),
             [&](const StateDesc& s) { return State(s, desc.motionSets, nextClipIndex); });
    FillList(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, desc.anyState,
             New<OffsetPtr<TransitionConstant>>(uint32_t(desc.anyState.size())),
             [this](const TransitionDesc& t) { return Transition(t); });
    // Selectors nest three levels of lists: selector, transition and condition. The conditions are
    // built by the same method that ordinary transitions use.
    FillList(machine->m_SelectorStateConstantArray, machine->m_SelectorStateConstantCount, desc.selectors,
             New<OffsetPtr<SelectorStateConstant>>(uint32_t(desc.selectors.size())), [this](const SelectorDesc& s) {
                 SelectorStateConstant* selector = New<SelectorStateConstant>();
                 selector->m_FullPathID = s.id;
                 selector->m_IsEntry = s.entry;
                 FillList(selector->m_TransitionConstantArray, selector->m_TransitionConstantCount, s.transitions,
                          New<OffsetPtr<SelectorTransitionConstant>>(uint32_t(s.transitions.size())),
                          [this](const SelectorTransitionDesc& t) {
                              SelectorTransitionConstant* transition = New<SelectorTransitionConstant>();
                              // Follows the same numbering as the destination of a state's
                              // transition, and is equally unchecked.
                              transition->m_Destination = t.destination;
                              FillList(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount,
                                       t.conditions,
                                       New<OffsetPtr<ConditionConstant>>(uint32_t(t.conditions.size())),
                                       [this](const ConditionDesc& c) { return Condition(c); });
                              return transition;
                          });
                 return selector;
             });
    // Copied even when it lies past the states, which one of the validation cases relies on.
    machine->m_DefaultState = desc.defaultState;
    machine->m_MotionSetCount = desc.motionSets;
    return machine;
}
} // namespace gaitworktest
