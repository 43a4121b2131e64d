// State machine evaluation: conditions, exit times, self transitions,
// interruptions, state speed and transition progress, selectors, go-to
// requests, leaf lists and automatic motion-set weights.
#include "StateMachineTestSupport.h"
#include <cmath>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
TEST_F(StateMachineTest, AMachineWithoutStatesZeroesItsWeightsAndClearsItsOutputs)
{
    MachineDesc desc;
    desc.motionSets = 2;
    Build(desc);
    // Stale values are planted in both sets, in one leaf list on each side and in the blend
    // factor. The zeros checked below therefore prove that the step wrote them, not that creation
    // did.
    m_Memory->m_MotionSetAutoWeightArray.Get()[0] = 7.0f;
    m_Memory->m_MotionSetAutoWeightArray.Get()[1] = 7.0f;
    m_Output->m_Left.m_LeafLists[1].m_Count = 3;
    m_Output->m_Right.m_LeafLists[0].m_Count = 2;
    m_Output->m_BlendFactor = 0.5f;
    Step(0.1f);
    EXPECT_EQ(AutoWeight(0), 0.0f);
    EXPECT_EQ(AutoWeight(1), 0.0f);
    EXPECT_EQ(m_Output->m_Left.m_LeafLists[1].m_Count, 0u);
    EXPECT_EQ(m_Output->m_Right.m_LeafLists[0].m_Count, 0u);
    EXPECT_EQ(m_Output->m_BlendFactor, 0.0f);
}

// EvaluateTransition is called directly on a transition with an exit time and no conditions, so
// the two times alone decide the result and no machine is built.
TEST_F(StateMachineTest, ExitTimesFireWhenTheTimeCrossesThem)
{
    struct Case
    {
        float exitTime, previous, time;
        bool fires;
        // How far the time has run past the exit time when the transition fires. From 5.6 to 5.9
        // the loop's own exit point is 5.75, which leaves 0.15.
        float offset;
    };
    // The pair 0.9 to 1.1 does not fire for 0.75: it starts after that point in one loop and ends
    // at 0.1 of the next, before reaching it again. For 2.5, the step from 3.4 to 3.6 passes the
    // same fraction of a later loop and must still not fire.
    const Case cases[] = {
        // Up to 1 the exit time repeats on every loop.
        {0.75f, 0.7f, 0.8f, true, 0.05f},
        {0.75f, 1.7f, 1.8f, true, 0.05f},
        {0.75f, 5.6f, 5.9f, true, 0.15f},
        {0.75f, 0.8f, 0.9f, false, 0.0f},
        {0.75f, 0.9f, 1.1f, false, 0.0f},
        {0.75f, 0.6f, 1.1f, true, 0.35f}, // crosses 0.75, then wraps
        // 1 fires at the wrap.
        {1.0f, 0.9f, 1.1f, true, 0.1f},
        {1.0f, 2.95f, 3.05f, true, 0.05f},
        {1.0f, 0.5f, 0.99f, false, 0.0f},
        // Beyond 1 it fires once.
        {2.5f, 2.4f, 2.6f, true, 0.1f},
        {2.5f, 3.4f, 3.6f, false, 0.0f},
        {2.5f, 0.4f, 0.6f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exitTime << " " << c.previous << " -> " << c.time);
        TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exitTime;
        TransitionInput input{m_Values, c.previous, c.time};
        TransitionOutput output;
        EvaluateTransition(transition, input, output, TransitionWorkspace{m_Parameters});
        EXPECT_EQ(output.m_DoTransition, c.fires);
        // The offset has a meaning just when the transition fires, so the other rows leave it
        // unchecked.
        if (c.fires)
        {
            EXPECT_NEAR(output.m_NextStateStartTime, c.offset, 1e-5f);
        }
    }
}

TEST_F(StateMachineTest, ConditionsByParameterType)
{
    struct Case
    {
        uint32_t mode, parameter;
        float threshold;
        bool holds;
    };
    SetBool(kGo, true);
    SetFloat(kSpeed, 0.5f);
    // kCount is the sole int parameter, so it has int slot 0.
    m_Values->m_IntValues.Get()[0] = 3;
    // Comparisons are strict: 0.5 is not less than 0.5. A mode that does not suit the parameter's
    // type, an unknown mode such as 5 or 0, and an ID missing from the table such as 999 all make
    // the condition fail.
    const Case cases[] = {
        {kConditionModeIf, kGo, 0, true},
        {kConditionModeIfNot, kGo, 0, false},
        {kConditionModeIfNot, kC, 0, true},
        {kConditionModeGreater, kGo, 0, false},
        {kConditionModeGreater, kSpeed, 0.25f, true},
        {kConditionModeLess, kSpeed, 0.5f, false},
        {kConditionModeEquals, kSpeed, 0.5f, false}, // floats only compare by order
        {kConditionModeEquals, kCount, 3, true},
        {kConditionModeNotEqual, kCount, 3, false},
        {kConditionModeGreater, kCount, 2, true},
        {kConditionModeIf, kCount, 0, false},
        {5, kGo, 0, false},
        {0, kGo, 0, false},
        {kConditionModeIf, 999, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " parameter " << c.parameter);
        ConditionConstant condition{c.mode, c.parameter, c.threshold, 0.0f};
        EXPECT_EQ(EvaluateCondition(condition, m_Parameters, m_Values), c.holds);
    }
    // Exit time with a condition that fails, and no exit time and no
    // condition: neither fires.
    TransitionConstant transition;
    TransitionOutput output;
    // The transition is left as constructed, with neither exit time nor conditions set, so an
    // empty condition list must not count as fulfilled.
    EvaluateTransition(transition, TransitionInput{m_Values, 0, 1}, output, TransitionWorkspace{m_Parameters});
    EXPECT_FALSE(output.m_DoTransition);
}

TEST_F(StateMachineTest, AnExitTimeTransitionCarriesItsOvershootIntoTheDestination)
{
    TransitionDesc toB;
    toB.destination = 1;
    toB.hasExitTime = true;
    toB.exitTime = 0.75f;
    MachineDesc desc;
    desc.states = {PlayState(100, 0, {toB}), PlayState(200, 1)};
    Build(desc);
    Step(0.6f);
    EXPECT_FALSE(m_Memory->m_InTransition);
    // The first step reports Enter for the starting state, not Update.
    EXPECT_EQ(m_Output->m_Left.m_MessageBits, kStateMessagesEnter);
    EXPECT_NEAR(m_Output->m_Left.m_NormalizedTime, 0.6f, 1e-6f);
    // 0.6 -> 0.9 crosses 0.75 by 0.15; duration 0 completes in this frame.
    Step(0.3f);
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1);
    EXPECT_EQ(m_Memory->m_ExitStateIndex, 0);
    // The transition is already over, yet this frame's output still shows both states: the source
    // on the left with its Exit message and the destination on the right with Enter, at full
    // blend.
    EXPECT_EQ(m_Output->m_BlendFactor, 1.0f);
    EXPECT_EQ(m_Output->m_Left.m_MessageBits, kStateMessagesExit);
    EXPECT_EQ(m_Output->m_Right.m_MessageBits, kStateMessagesEnter);
    EXPECT_EQ(m_Output->m_Right.m_ID, 200u);
    EXPECT_NEAR(m_Output->m_Right.m_NormalizedTime, 0.15f, 1e-5f);
    // The overshoot is kept in memory as the destination's time, so the next step of 0.1 continues
    // from 0.15 to 0.25 instead of from 0.
    EXPECT_NEAR(m_Memory->m_CurrentStatePreviousTime, 0.15f, 1e-5f);
    EXPECT_FALSE(m_Memory->m_ActiveGotoState);
    Step(0.1f);
    // One frame after the change, the destination has moved from the right side to the left, where
    // a state that plays alone is reported.
    EXPECT_EQ(m_Output->m_Left.m_ID, 200u);
    EXPECT_EQ(m_Output->m_Left.m_MessageBits, kStateMessagesUpdate);
    EXPECT_NEAR(m_Output->m_Left.m_NormalizedTime, 0.25f, 1e-5f);
}

TEST_F(StateMachineTest, ATransitionToTheCurrentStateNeedsPermissionUnlessOneRuns)
{
    for (bool toSelf : {false, true})
    {
        SCOPED_TRACE(toSelf);
        // The duration of 1 keeps the transition running past its first frame, so m_InTransition
        // shows whether it started.
        TransitionDesc self = When(0, kGo, 1.0f);
        self.canTransitionToSelf = toSelf;
        MachineDesc desc;
        desc.states = {PlayState(100, 0, {self})};
        Build(desc);
        SetBool(kGo, true);
        Step(0.1f);
        EXPECT_EQ(m_Memory->m_InTransition, toSelf);
    }
    // While A -> B runs, A's transition to itself interrupts it.
    TransitionDesc toB = When(1, kC, 10.0f);
    // Interruption from the source lets A's own transition list be evaluated while A -> B is
    // running.
    toB.interruption = kInterruptionSourceSource;
    MachineDesc desc;
    desc.states = {PlayState(100, 0, {toB, When(0, kGo, 10.0f)}), PlayState(200, 1)};
    Build(desc);
    // Parameter values survive Build, and the loop above left kGo true. It has to be off here or
    // the self transition would compete with A -> B in the first step.
    SetBool(kGo, false);
    SetBool(kC, true);
    Step(0.1f);
    ASSERT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 1);
    // With kC off, A -> B cannot fire again, so any change in the next step must come from the
    // self transition.
    SetBool(kC, false);
    SetBool(kGo, true);
    Step(0.1f);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 0);
    // The index is the position in A's list: 0 is A -> B and 1 is A -> A.
    EXPECT_EQ(m_Memory->m_TransitionIndex, 1);
    EXPECT_TRUE(m_Output->m_Interrupted);
    EXPECT_TRUE(m_Memory->m_InInterruptedTransition);
}

TEST_F(StateMachineTest, InterruptionSourceAndOrder)
{
    struct Case
    {
        uint32_t source;
        bool ordered;
        uint32_t parameter; // set once A -> B (transition 1) runs
        int32_t next;
    };
    // A's list is C on kC, B on the trigger, D on kD, at positions 0, 1 and 2; B's list holds just
    // D on kGo. With ordering, a source transition must stand before position 1, so kC can
    // interrupt and kD cannot. In the last row B's list offers nothing for kC, so the search goes
    // on to A's list and finds C.
    const Case cases[] = {
        {kInterruptionSourceNone, false, kC, 1},
        {kInterruptionSourceNone, false, kD, 1},
        {kInterruptionSourceSource, false, kD, 3},
        {kInterruptionSourceSource, false, kC, 2},
        {kInterruptionSourceSource, true, kD, 1}, // only earlier transitions
        {kInterruptionSourceSource, true, kC, 2},
        // The destination's list: B's own transition to D.
        {kInterruptionSourceDestination, false, kGo, 3},
        {kInterruptionSourceDestination, false, kC, 1},
        {kInterruptionSourceSourceThenDestination, false, kGo, 3},
        {kInterruptionSourceDestinationThenSource, true, kC, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " ordered " << c.ordered << " parameter "
                                        << c.parameter);
        // The long duration of 10 makes sure that A -> B is still running at the second step,
        // where the interruption is tested.
        TransitionDesc running = When(1, kTrigger, 10.0f);
        running.interruption = c.source;
        running.ordered = c.ordered;
        MachineDesc desc;
        desc.states = {PlayState(100, 0, {When(2, kC, 10.0f), running, When(3, kD, 10.0f)}),
                       PlayState(200, 1, {When(3, kGo, 10.0f)}), PlayState(300, 2), PlayState(400, 3)};
        Build(desc);
        // Each case inherits the values of the one before, so all four switches are put into a
        // known state.
        SetBool(kGo, false);
        SetBool(kC, false);
        SetBool(kD, false);
        SetBool(kTrigger, true);
        Step(0.1f);
        ASSERT_EQ(m_Memory->m_NextStateIndex, 1);
        ASSERT_EQ(m_Memory->m_TransitionIndex, 1);
        // The trigger that started it is marked for reset; the caller clears it.
        EXPECT_EQ(m_Reset[3], 1);
        // Both the mark and the value are cleared by hand, since the fixture does neither. A
        // trigger left set could match A -> B again in the second step.
        m_Reset[3] = 0;
        SetBool(kTrigger, false);
        SetBool(c.parameter, true);
        Step(0.1f);
        EXPECT_EQ(m_Memory->m_NextStateIndex, c.next);
        // Staying on state 1 means that nothing interrupted; a move to state 2 or 3 must also be
        // reported in the output.
        EXPECT_EQ(m_Output->m_Interrupted, c.next != 1);
    }
}

TEST_F(StateMachineTest, AStoppedStateStillLetsAFixedDurationTransitionProgress)
{
    for (bool fixed : {true, false})
    {
        SCOPED_TRACE(fixed);
        TransitionDesc toB = When(1, kGo, 0.5f);
        toB.fixedDuration = fixed;
        StateDesc stopped = PlayState(100, 0, {toB});
        stopped.speed = 0.0f;
        MachineDesc desc;
        desc.states = {stopped, PlayState(200, 1)};
        Build(desc);
        SetBool(kGo, true);
        Step(0.1f);
        // The duration is the clip length divided by the speed, here 1 / 0, and infinity is the
        // expected result rather than an error.
        EXPECT_TRUE(std::isinf(m_Memory->m_CurrentStateDuration));
        EXPECT_EQ(m_Output->m_Left.m_NormalizedTime, 0.0f);
        EXPECT_EQ(m_Memory->m_TransitionTime, 0.0f); // started this frame
        // Once started, the transition must go on without its condition.
        SetBool(kGo, false);
        Step(0.1f);
        EXPECT_EQ(m_Output->m_Left.m_NormalizedTime, 0.0f);
        // A fixed duration is in seconds: 0.1 of 0.5 is 0.2. Otherwise progress is measured in
        // source lengths, and 0.1 s of an infinite length is 0, so that transition stands still.
        EXPECT_NEAR(m_Memory->m_TransitionTime, fixed ? 0.2f : 0.0f, 1e-6f);
        EXPECT_NEAR(m_Output->m_BlendFactor, fixed ? 0.2f : 0.0f, 1e-6f);
    }
}

TEST_F(StateMachineTest, TransitionsProgressOverTheSourceDurationAndSetAutoWeights)
{
    // A plays in motion set 0 only, B in set 1 only.
    StateDesc a = PlayState(100, 0, {When(1, kGo, 0.5f)});
    // One entry per motion set, holding the index of the tree that the set plays, or -1 if the
    // state has nothing for that set.
    a.treeIndices = {0, -1};
    a.speed = 2.0f; // duration 0.5 s
    StateDesc b = PlayState(200, 1);
    b.treeIndices = {-1, 0};
    MachineDesc desc;
    desc.motionSets = 2;
    desc.states = {a, b};
    Build(desc);
    SetBool(kGo, true);
    Step(0.1f);
    // In the frame that starts the transition the blend factor is still 0, so A's set has the full
    // weight and B's has none.
    EXPECT_EQ(AutoWeight(0), 1.0f);
    EXPECT_EQ(AutoWeight(1), 0.0f);
    SetBool(kGo, false);
    // 0.05 s of a 0.5 s source is 0.1 of it, a fifth of the duration 0.5.
    Step(0.05f);
    EXPECT_NEAR(m_Output->m_BlendFactor, 0.2f, 1e-5f);
    // A set's automatic weight is the share of the states that play in it: A contributes 1 - 0.2
    // to set 0 and B contributes 0.2 to set 1.
    EXPECT_NEAR(AutoWeight(0), 0.8f, 1e-5f);
    EXPECT_NEAR(AutoWeight(1), 0.2f, 1e-5f);
    EXPECT_EQ(m_Output->m_Left.m_LeafLists[0].m_Count, 1u);
    EXPECT_EQ(m_Output->m_Right.m_LeafLists[1].m_Count, 1u);
    EXPECT_EQ(m_Output->m_Right.m_LeafLists[1].m_ClipIndexArray[0], 1u);
    // Each step adds another 0.2 to the 0.2 already reached. Four would end at about 1, and the
    // fifth makes completion independent of rounding.
    for (int i = 0; i < 5; ++i)
        Step(0.05f);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1);
    EXPECT_EQ(AutoWeight(1), 1.0f);
}

TEST_F(StateMachineTest, StateOutputsCarryTheLeavesAndTheStateParameters)
{
    StateDesc state = PlayState(100, 0);
    state.trees[0].nodes[0].cycleOffset = 0.125f;
    state.trees[0].nodes[0].duration = 0.5f;
    state.speed = -1.0f;
    // The three parameters act on top of the state's own settings; their values are set after
    // Build, because the state holds just the IDs.
    state.speedParameter = kSpeed;
    state.mirrorParameter = kMirror;
    state.cycleOffsetParameter = kCycle;
    MachineDesc desc;
    desc.states = {state};
    Build(desc);
    SetFloat(kSpeed, 2.0f);
    SetFloat(kCycle, 1.5f); // clamped to 1
    SetBool(kMirror, true);
    Step(0.1f);
    const LeafList& leaves = m_Output->m_Left.m_LeafLists[0];
    ASSERT_EQ(leaves.m_Count, 1u);
    EXPECT_EQ(leaves.m_ClipIndexArray[0], 0u);
    EXPECT_EQ(leaves.m_WeightArray[0], 1.0f);
    // The speed parameter is not part of the leaf speed: -1 x 1 / 0.5 is -2. Its value of 2 is
    // reported separately in m_SpeedParameter.
    EXPECT_FLOAT_EQ(leaves.m_SpeedArray[0], -2.0f); // state speed x 1 / 0.5
    EXPECT_EQ(leaves.m_MirrorArray[0], 1);
    // The sum is 1.625 and is not wrapped back into the range 0 to 1.
    EXPECT_FLOAT_EQ(leaves.m_CycleOffsetArray[0], 1.0f + 0.125f + 0.5f);
    // Tree duration 0.5 at speed 2: 0.25 s; the time runs forward.
    EXPECT_FLOAT_EQ(m_Memory->m_CurrentStateDuration, 0.25f);
    // The duration uses the size of the combined speed, |-1 x 2|, so 0.1 s of 0.25 s is 0.4 in
    // spite of the negative state speed.
    EXPECT_FLOAT_EQ(m_Output->m_Left.m_NormalizedTime, 0.4f);
    EXPECT_EQ(m_Output->m_Left.m_SpeedParameter, 2.0f);
    EXPECT_EQ(m_Output->m_Left.m_ID, 100u);
}

TEST_F(StateMachineTest, SelectorsLeadToARealState)
{
    SelectorDesc entry;
    entry.id = 500;
    entry.entry = true;
    // Destinations from 30000 on name selectors by position in desc.selectors: 30000 is entry,
    // 30001 exit and 30002 loop. The entry selector therefore leads on to the exit selector
    // without a condition.
    entry.transitions = {{30001, {}}};
    SelectorDesc exit;
    exit.id = 600;
    // The order matters: state 1 is taken if kC is set, and the unconditional transition to state
    // 2 catches the rest.
    exit.transitions = {{1, {{kConditionModeIf, kC}}}, {2, {}}};
    SelectorDesc loop; // leads back to itself
    loop.id = 700;
    loop.transitions = {{30002, {}}};
    struct Case
    {
        uint32_t destination;
        bool c;
        int32_t state;
        int32_t type;
    };
    // The type collects a flag for each kind of selector passed on the way, so the route through
    // 30000 carries both. The selector that leads back to itself must not hang the evaluation; it
    // ends in state 0.
    const Case cases[] = {
        {30001, false, 2, kTransitionStarted | kTransitionExitSelector},
        {30001, true, 1, kTransitionStarted | kTransitionExitSelector},
        {30000, false, 2, kTransitionStarted | kTransitionEntrySelector | kTransitionExitSelector},
        {30002, false, 0, kTransitionStarted | kTransitionExitSelector},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination);
        MachineDesc desc;
        desc.states = {PlayState(100, 0, {When(c.destination, kGo, 1.0f)}), PlayState(200, 1), PlayState(300, 2)};
        desc.selectors = {entry, exit, loop};
        Build(desc);
        SetBool(kGo, true);
        SetBool(kC, c.c);
        Step(0.1f);
        EXPECT_TRUE(m_Memory->m_InTransition);
        EXPECT_EQ(m_Memory->m_NextStateIndex, c.state);
        EXPECT_EQ(m_Memory->m_TransitionType, c.type);
    }
}

TEST_F(StateMachineTest, GoToRequestsStartADynamicTransition)
{
    MachineDesc desc;
    desc.states = {PlayState(100, 0, {When(1, kGo, 0.1f)}), PlayState(200, 1), PlayState(300, 2)};
    Build(desc);
    // An identifier no state has stays pending.
    m_Memory->m_ActiveGotoState = true;
    // As the checks below show, 0.25 is the destination's starting time and 0.5 the transition's
    // duration.
    m_Goto = GotoStateRequest{999, 0.25f, 0.5f, 0.0f, 0.0f, false};
    Step(0.1f);
    EXPECT_TRUE(m_Memory->m_ActiveGotoState);
    EXPECT_FALSE(m_Memory->m_InTransition);
    // The state's path identifier matches as well as its reported one.
    m_Goto.m_StateID = 300 + 2;
    Step(0.1f);
    // Finding the state uses up the request, so it does not start again in the next frame.
    EXPECT_FALSE(m_Memory->m_ActiveGotoState);
    EXPECT_TRUE(m_Memory->m_InDynamicTransition);
    EXPECT_EQ(m_Memory->m_NextStateIndex, 2);
    EXPECT_EQ(m_Output->m_Right.m_MessageBits, kStateMessagesEnter);
    // The destination appears at exactly 0.25 in its first frame, without the frame's 0.1 added.
    EXPECT_NEAR(m_Output->m_Right.m_NormalizedTime, 0.25f, 1e-6f);
    // No transition is evaluated during it.
    SetBool(kGo, true);
    Step(0.1f);
    // kGo would lead state 0 to state 1, so an unchanged destination shows that the ordinary
    // transition was ignored.
    EXPECT_EQ(m_Memory->m_NextStateIndex, 2);
    EXPECT_NEAR(m_Memory->m_TransitionTime, 0.2f, 1e-5f);
    // One step is 0.1 / 0.5, or 0.2, so five more carry the transition from 0.2 past its end at 1.
    for (int i = 0; i < 5; ++i)
        Step(0.1f);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 2);
    EXPECT_FALSE(m_Memory->m_InDynamicTransition);
}
} // namespace
