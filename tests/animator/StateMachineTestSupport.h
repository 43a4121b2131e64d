/*
 * Supplies a gtest fixture that owns one parameter set and at most one built state machine, plus
 * two helpers that describe a state and a transition. SetUp creates the parameter values and
 * clips. Build or Use then allocates the machine's memory, workspace and output, and must run
 * before Step, which feeds them to EvaluateStateMachine. Parameter values, reset flags and the
 * go-to request outlive a rebuild, while the machine's running state starts afresh. Tests read
 * results straight from m_Memory and m_Output.
 */
#pragma once
// A state machine with its blocks, parameters and clip list, stepped frame
// by frame.
#include "StateMachineBuilder.h"
#include <vector>

namespace gaitworktest
{
// Parameter IDs of the fixture.
enum : uint32_t
{
    // The IDs are not slots: a lookup turns an ID into a record, and the record's m_Index gives
    // the slot within its kind.
    kGo = 21,
    kC = 22,
    kD = 23,
    kTrigger = 24,
    kSpeed = 25,
    kCycle = 26,
    kMirror = 27,
    kCount = 28,
};

// A state playing one clip (length 1, duration factor 1).
inline StateDesc PlayState(uint32_t id, uint32_t clip, std::vector<TransitionDesc> transitions = {})
{
    StateDesc state;
    state.id = id;
    state.transitions = std::move(transitions);
    // With a one second clip at speed 1, normalized time equals elapsed seconds, so Step(0.6f)
    // from the start gives 0.6.
    state.trees = {TreeDesc{{Leaf(clip)}}};
    return state;
}

// One If condition guards the transition. A duration of 0 completes in the frame that starts it.
inline TransitionDesc When(uint32_t destination, uint32_t parameter, float duration = 0.0f)
{
    TransitionDesc transition;
    transition.destination = destination;
    transition.conditions = {{gaitwork::kConditionModeIf, parameter}};
    transition.duration = duration;
    return transition;
}

class StateMachineTest : public ::testing::Test
{
protected:
    // No machine exists yet after this, which is enough for tests that evaluate a condition or
    // transition directly.
    void SetUp() override
    {
        m_Parameters = m_Constants.Values({{kGo, gaitwork::kBoolType},
                                           {kC, gaitwork::kBoolType},
                                           {kD, gaitwork::kBoolType},
                                           {kTrigger, gaitwork::kTriggerType},
                                           {kSpeed, gaitwork::kFloatType},
                                           {kCycle, gaitwork::kFloatType},
                                           {kMirror, gaitwork::kBoolType},
                                           {kCount, gaitwork::kIntType}});
        m_Values = gaitwork::CreateValueArray(m_Parameters, m_Heap);
        // One flag per bool slot. Triggers share the bool slots, so kTrigger, the fourth such
        // record, is m_Reset[3].
        m_Reset.assign(m_Values->m_BoolCount, 0);
        // Leaves refer to clips by their position here, so a test's clip index must stay below 32.
        for (int i = 0; i < 32; ++i)
            m_Clips.push_back(m_Builder.Clip(1.0f));
    }
    void TearDown() override
    {
        Release();
        gaitwork::DestroyValueArray(m_Values, m_Heap);
    }
    // The pointers are nulled so that a rebuild followed by TearDown does not destroy a block
    // twice. The first Use passes null for all three.
    void Release()
    {
        gaitwork::DestroyStateMachineOutput(m_Output, m_Heap);
        gaitwork::DestroyStateMachineWorkspace(m_Workspace, m_Heap);
        gaitwork::DestroyStateMachineMemory(m_Memory, m_Heap);
        m_Output = nullptr;
        m_Workspace = nullptr;
        m_Memory = nullptr;
    }

    void Build(const MachineDesc& desc, uint32_t leafCapacity = 4)
    {
        Use(m_Builder.Machine(desc), leafCapacity);
    }
    void Use(gaitwork::StateMachineConstant* machine, uint32_t leafCapacity = 4)
    {
        Release();
        m_Machine = machine;
        m_Memory = gaitwork::CreateStateMachineMemory(*m_Machine, m_Heap);
        m_Workspace = gaitwork::CreateStateMachineWorkspace(*m_Machine, leafCapacity, m_Heap);
        m_Workspace->m_Parameters = m_Parameters;
        m_Workspace->m_ResetTriggers = m_Reset.data();
        m_Output = gaitwork::CreateStateMachineOutput(*m_Machine, leafCapacity, m_Heap);
        // The extra element keeps the array non-empty for a machine with no motion sets.
        m_SetWeights.assign(m_Machine->m_MotionSetCount + 1, 1.0f);
        // A new machine has to be told that its next step is the first; Step clears this again.
        m_FirstEval = 1;
    }

    void Step(float deltaTime)
    {
        gaitwork::StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = m_Values;
        input.m_MotionSetTimingWeightArray = m_SetWeights.data();
        // Passed by address, so a change to m_Goto between steps is seen by the next one.
        input.m_GotoStateInfo = &m_Goto;
        input.m_FirstEval = m_FirstEval;
        input.m_BehaviourSender = m_Sender;
        input.m_LayerIndex = m_Layer;
        gaitwork::EvaluateStateMachine(*m_Machine, input, *m_Output, *m_Memory, *m_Workspace, m_Clips.data());
        m_FirstEval = 0;
    }

    // The ID must be one registered in SetUp, because the index found is used without a check.
    // Triggers are set this way too.
    void SetBool(uint32_t id, bool value)
    {
        const gaitwork::ValueConstant& record =
            m_Parameters->m_ValueArray.Get()[gaitwork::FindValueIndexByID(m_Parameters, id)];
        m_Values->m_BoolValues.Get()[record.m_Index] = value;
    }
    void SetFloat(uint32_t id, float value)
    {
        const gaitwork::ValueConstant& record =
            m_Parameters->m_ValueArray.Get()[gaitwork::FindValueIndexByID(m_Parameters, id)];
        m_Values->m_FloatValues.Get()[record.m_Index] = value;
    }
    // The set must be below the machine's motion set count.
    float AutoWeight(uint32_t set) const { return m_Memory->m_MotionSetAutoWeightArray.Get()[set]; }

    gaitwork::memory::GaitworkAllocator m_Heap{kMemAnimation};
    ConstantBuilder m_Constants;
    StateMachineBuilder m_Builder;
    gaitwork::ValueArrayConstant* m_Parameters = nullptr;
    gaitwork::ValueArray* m_Values = nullptr;
    std::vector<uint8_t> m_Reset;
    std::vector<const gaitwork::ClipMuscleConstant*> m_Clips;
    std::vector<float> m_SetWeights;
    gaitwork::StateMachineConstant* m_Machine = nullptr;
    gaitwork::StateMachineMemory* m_Memory = nullptr;
    gaitwork::StateMachineWorkspace* m_Workspace = nullptr;
    gaitwork::StateMachineOutput* m_Output = nullptr;
    gaitwork::GotoStateRequest m_Goto;
    StateMachineBehaviourDispatch* m_Sender = nullptr;
    int32_t m_Layer = 0;
    int32_t m_FirstEval = 1;
};
} // namespace gaitworktest
