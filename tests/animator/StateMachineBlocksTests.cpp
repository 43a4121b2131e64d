// The per-layer blocks of a state machine, the stored state constant with
// its old field name, and the check that drops records pointing outside a
// machine's tables.
#include "StateMachineTestSupport.h"
#include "animator/gaitwork/StateConstantTransfer.h"
#include "serialize/SafeReadVisitor.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <functional>
#include <set>
#include <string>

using namespace gaitwork;
using namespace gaitworktest;

namespace
{
// Counts what is still allocated, to see that each destroy frees exactly
// what its create allocated.
class CountingAllocator final : public memory::Allocator
{
public:
    // Notes the address as live before handing it out. The set holds blocks rather than bytes, so
    // Live() counts allocations still to be returned.
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Heap.Allocate(size, alignment);
        m_Live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        // erase gives 1 only for an address that Allocate handed out and that has not come back
        // since. A null pointer also fails here, unless Allocate once returned null, because it
        // was not put in the set.
        EXPECT_EQ(m_Live.erase(p), 1u) << "freed twice or never allocated";
        m_Heap.Deallocate(p);
    }
    size_t Live() const { return m_Live.size(); }

private:
    memory::GaitworkAllocator m_Heap{kMemAnimation};
    std::set<void*> m_Live;
};

// With no motion sets the per-set arrays have nothing to hold, but the blocks themselves must
// still be created, be destroyable and carry the state logic. The first half checks the blocks and
// the second half runs the machine.
TEST_F(StateMachineTest, AMachineWithoutMotionSetsGetsEmptyBlocks)
{
    MachineDesc desc;
    desc.motionSets = 0;
    desc.states = {PlayState(100, 0, {When(1, kGo)}), PlayState(200, 1)};
    CountingAllocator counting;
    StateMachineConstant* machine = m_Builder.Machine(desc);
    StateMachineMemory* memory = CreateStateMachineMemory(*machine, counting);
    EXPECT_EQ(memory->m_MotionSetCount, 0u);
    EXPECT_TRUE(memory->m_MotionSetAutoWeightArray.IsNull());
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, 4, counting);
    // Fatal on failure because the following lines dereference the set. The set exists even when
    // it has no entries, and only its three arrays are null.
    ASSERT_NE(workspace->m_BlendTreeBlocks, nullptr);
    EXPECT_EQ(workspace->m_BlendTreeBlocks->m_Count, 0u);
    EXPECT_EQ(workspace->m_BlendTreeBlocks->m_Inputs, nullptr);
    EXPECT_EQ(workspace->m_BlendTreeBlocks->m_Outputs, nullptr);
    EXPECT_EQ(workspace->m_BlendTreeBlocks->m_Workspaces, nullptr);
    EXPECT_EQ(workspace->m_Parameters, nullptr);
    EXPECT_EQ(workspace->m_ResetTriggers, nullptr);
    StateMachineOutput* output = CreateStateMachineOutput(*machine, 4, counting);
    EXPECT_EQ(output->m_MotionSetCount, 0u);
    EXPECT_EQ(output->m_Left.m_LeafLists, nullptr);
    EXPECT_EQ(output->m_Right.m_LeafLists, nullptr);
    DestroyStateMachineOutput(output, counting);
    DestroyStateMachineWorkspace(workspace, counting);
    DestroyStateMachineMemory(memory, counting);
    // Three creates and three destroys have run through the same allocator, so a block left behind
    // by one of them shows up as a count above zero.
    EXPECT_EQ(counting.Live(), 0u);

    // The machine still runs its transitions.
    Use(machine);
    // The two states differ only by index here, as there is no motion to look at. Setting the bool
    // satisfies the condition of state 0, and one step must be enough to arrive at state 1.
    SetBool(kGo, true);
    Step(0.1f);
    EXPECT_EQ(m_Memory->m_CurrentStateIndex, 1);
}

TEST_F(StateMachineTest, BlocksStartAsTheFirstEvaluationExpects)
{
    MachineDesc desc;
    desc.motionSets = 3;
    // Set to 1 rather than the usual 0, so that a memory block which is merely zero-filled fails
    // the check of the current state.
    desc.defaultState = 1;
    desc.states = {PlayState(100, 0), PlayState(200, 1)};
    CountingAllocator counting;
    StateMachineConstant* machine = m_Builder.Machine(desc);
    StateMachineMemory* memory = CreateStateMachineMemory(*machine, counting);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1);
    // -1 stands for no transition and no source state, since 0 is a valid index for both.
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionSourceStateIndex, -1);
    // The type holds kTransitionStarted although nothing is running. m_InTransition, checked next,
    // is what tells the two situations apart.
    EXPECT_EQ(memory->m_TransitionType, kTransitionStarted);
    EXPECT_FALSE(memory->m_InTransition);
    ASSERT_EQ(memory->m_MotionSetCount, 3u);
    // Zero-filled: an evaluation stopped before the machine ran reads no weight.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(memory->m_MotionSetAutoWeightArray.Get()[i], 0.0f);
    StateMachineOutput* output = CreateStateMachineOutput(*machine, 5, counting);
    EXPECT_EQ(output->m_BlendFactor, 0.0f);
    EXPECT_EQ(output->m_Left.m_MessageBits, kStateMessagesUndecided);
    EXPECT_TRUE(output->m_Right.m_WriteDefaultValues);
    // Index 2 is the last of the three motion sets, so this also shows that the lists were set up
    // to the end of the array. The list is empty, but has room for the 5 leaves asked for.
    EXPECT_EQ(output->m_Right.m_LeafLists[2].m_Count, 0u);
    EXPECT_EQ(output->m_Right.m_LeafLists[2].m_Capacity, 5u);
    EXPECT_NE(output->m_Right.m_LeafLists[2].m_MirrorArray, nullptr);
    // The three arguments differ so that a mix-up is seen: 2 sets, 3 nodes per workspace and 4
    // leaves per output. The checks look at index 1, the last set.
    BlendTreeBlockSet* set = CreateBlendTreeBlockSet(2, 3, 4, counting);
    EXPECT_EQ(set->m_Outputs[1]->m_LeafCount, 4u);
    EXPECT_EQ(set->m_Workspaces[1]->m_Count, 3u);
    DestroyBlendTreeBlockSet(set, counting);
    DestroyStateMachineOutput(output, counting);
    DestroyStateMachineMemory(memory, counting);
    EXPECT_EQ(counting.Live(), 0u);
    // Destroying null must do nothing. The counting allocator makes this strict, because a null
    // pointer passed on to Deallocate would fail its expectation.
    DestroyStateMachineMemory(nullptr, counting);
    DestroyStateMachineWorkspace(nullptr, counting);
    DestroyStateMachineOutput(nullptr, counting);
    DestroyBlendTreeBlockSet(nullptr, counting);
}

TEST_F(StateMachineTest, ALeafCapacityOfZeroGivesListsWithoutArraysAndNoLeaf)
{
    MachineDesc desc;
    desc.states = {PlayState(100, 0, {When(1, kGo, 0.5f)}), PlayState(200, 1)};
    // The second argument is the leaf capacity. At 0 each list exists but its arrays are null, so
    // the evaluation may not write even one leaf.
    Build(desc, 0);
    const LeafList& left = m_Output->m_Left.m_LeafLists[0];
    EXPECT_EQ(left.m_ClipIndexArray, nullptr);
    EXPECT_EQ(left.m_WeightArray, nullptr);
    EXPECT_EQ(left.m_SpeedArray, nullptr);
    EXPECT_EQ(left.m_MirrorArray, nullptr);
    EXPECT_EQ(left.m_CycleOffsetArray, nullptr);
    EXPECT_EQ(m_Workspace->m_BlendTreeBlocks->m_Outputs[0]->m_Leaves, nullptr);
    SetBool(kGo, true);
    // Several steps are run with the bool set, and both sides are checked after each one, so that
    // a leaf added while moving between the states would be noticed as well.
    for (int i = 0; i < 3; ++i)
    {
        Step(0.2f);
        EXPECT_EQ(m_Output->m_Left.m_LeafLists[0].m_Count, 0u);
        EXPECT_EQ(m_Output->m_Right.m_LeafLists[0].m_Count, 0u);
    }
}

TEST_F(StateMachineTest, OnlyTreesThatStatesPlayCountTowardTheNodeCount)
{
    // Five nodes, against three in the small tree. The large one is present in both states but
    // selected by neither, so a count that walked the stored trees instead of the indices would
    // give 5.
    TreeDesc large{{NodeDesc{}, Leaf(0), Leaf(1), Leaf(2), Leaf(3)}};
    large.nodes[0].thresholds = {0, 1, 2, 3};
    large.nodes[0].children = {1, 2, 3, 4};
    TreeDesc small{{NodeDesc{}, Leaf(4), Leaf(5)}};
    small.nodes[0].thresholds = {0, 1};
    small.nodes[0].children = {1, 2};
    StateDesc unused = PlayState(100, 0);
    unused.trees = {large};
    // The two -1 entries have to be written out. An empty list would make the builder choose tree
    // 0 for both motion sets, and the large tree would then count.
    unused.treeIndices = {-1, -1};
    StateDesc played = PlayState(200, 1);
    played.trees = {large, small};
    // Motion set 0 plays tree 1, the small one, and motion set 1 plays nothing.
    played.treeIndices = {1, -1};
    MachineDesc desc;
    desc.motionSets = 2;
    desc.states = {unused, played};
    StateMachineConstant* machine = m_Builder.Machine(desc);
    EXPECT_EQ(GetMaxBlendTreeNodeCount(*machine), 3u);
    Use(machine);
    EXPECT_EQ(m_Workspace->m_BlendTreeBlocks->m_Workspaces[0]->m_Count, 3u);
    // Motion set 1 has no tree in either state, yet its workspace also has 3 nodes: the size is
    // the maximum over the whole machine, not one per set.
    EXPECT_EQ(m_Workspace->m_BlendTreeBlocks->m_Workspaces[1]->m_Count, 3u);
}

// A state constant of old data, whose path identifier had another name.
struct OldStateConstant
{
    // GetTypeString returns the name of the current type, so the reader looks up renames under
    // "StateConstant". The second field is written as "m_ID", which only the rename table connects
    // with m_PathID.
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    float speed = 0.0f;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameID, "m_NameID");
        transfer.Transfer(pathID, "m_ID");
        transfer.Transfer(speed, "m_Speed");
    }
};

TEST(StateConstantStore, OldDataNamesThePathIdentifierMID)
{
    using namespace serializetest;
    // Must come before the lookup and the read below, as both depend on the registered names. The
    // table is asked by the current name and answers with the set of older ones.
    RegisterStateConstantRenames();
    const NameConversionTable::NameSet* names =
        FindNameConversion(&GetNameConversionTable(), "StateConstant", "m_PathID");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_ID"), 1u);

    OldStateConstant old;
    old.nameID = 7;
    // Uses the full 32 bits, so a detour through a narrower integer or a float would change the
    // value.
    old.pathID = 0x89ABCDEFu;
    old.speed = 1.5f;
    StateConstant read;
    read.m_FullPathID = 99; // not stored: left as it was
    // The tree generated from the old struct describes the layout of the bytes, and the reader
    // matches its fields against those of the current struct.
    SafeReadValue(read, GenerateTree(old), WriteValue(old));
    EXPECT_EQ(read.m_NameID, 7u);
    EXPECT_EQ(read.m_PathID, 0x89ABCDEFu);
    EXPECT_EQ(read.m_Speed, 1.5f);
    EXPECT_EQ(read.m_FullPathID, 99u);

    // The current form goes through every field of the table and back.
    StateConstant written;
    // Each identifier gets its own number, so two fields swapped on the way would be seen. The
    // floats are exact in binary, which lets the checks below compare with equality.
    written.m_NameID = 1;
    written.m_PathID = 2;
    written.m_FullPathID = 3;
    written.m_TagID = 4;
    written.m_SpeedParamID = 5;
    written.m_MirrorParamID = 6;
    written.m_CycleOffsetParamID = 7;
    written.m_Speed = -0.5f;
    written.m_CycleOffset = 0.25f;
    written.m_IKOnFeet = true;
    // The one false among the flags, so that reading every flag as true would not pass.
    written.m_WriteDefaultValues = false;
    written.m_Loop = true;
    written.m_Mirror = true;
    StateConstant back;
    SafeReadValue(back, GenerateTree(written), WriteValue(written));
    EXPECT_EQ(back.m_PathID, 2u);
    EXPECT_EQ(back.m_CycleOffsetParamID, 7u);
    EXPECT_EQ(back.m_Speed, -0.5f);
    EXPECT_EQ(back.m_CycleOffset, 0.25f);
    EXPECT_TRUE(back.m_IKOnFeet);
    EXPECT_FALSE(back.m_WriteDefaultValues);
    EXPECT_TRUE(back.m_Loop);
    EXPECT_TRUE(back.m_Mirror);
}

class StateMachineCheckTest : public scenetest::SceneTest
{
};

TEST_F(StateMachineCheckTest, RecordsOutsideTheTablesAreDroppedAndTheRestEvaluates)
{
    // Each case starts from the same valid machine and breaks a single record in it, so exactly
    // one report is expected.
    struct Case
    {
        const char* what;
        // Edits the description before the constants are built. The builder copies indices
        // unchecked, which is how the bad value gets into the constant.
        std::function<void(MachineDesc&)> spoil;
        const char* report;
    };
    // The child indices {1, 7} fail because the tree has only nodes 0 to 2. {1, 0} stays inside
    // the table but points back at the root, which would make a walk endless; requiring a later
    // node rules out both.
    const Case cases[] = {
        {"state transition to a missing state", [](MachineDesc& d) { d.states[0].transitions[1].destination = 9; },
         "State machine transition 1 dropped: its destination 9 names no state or selector"},
        {"any-state transition to a missing selector",
         [](MachineDesc& d) { d.anyState = {When(30005, kC)}; },
         "State machine transition 0 dropped: its destination 30005 names no state or selector"},
        {"selector transition to a missing state",
         [](MachineDesc& d) { d.selectors[0].transitions = {{12, {}}, {1, {}}}; },
         "Selector 0 dropped a transition: its destination 12 names no state or selector"},
        {"blend tree index past the trees", [](MachineDesc& d) { d.states[1].treeIndices = {4}; },
         "State 1 dropped the motion of motion set 0: its blend tree index names no tree"},
        {"blend tree child outside the nodes",
         [](MachineDesc& d) { d.states[0].trees[0].nodes[0].children = {1, 7}; },
         "Blend tree node 0 dropped its 2 children: a child index names no later node"},
        {"blend tree child leading back to its parent",
         [](MachineDesc& d) { d.states[0].trees[0].nodes[0].children = {1, 0}; },
         "Blend tree node 0 dropped its 2 children: a child index names no later node"},
        {"default state past the states", [](MachineDesc& d) { d.defaultState = 5; },
         "State machine default state 5 names no state; state 0 is used"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TreeDesc tree{{NodeDesc{}, Leaf(0), Leaf(1)}};
        tree.nodes[0].thresholds = {0, 1};
        tree.nodes[0].children = {1, 2};
        // Transition 0 leads to state 1 and is left intact by every case, as the evaluation at the
        // end needs it. Destination 30000 refers to the first selector, so 30005 in the table asks
        // for a sixth one that is not there.
        StateDesc a = PlayState(100, 0, {When(1, kGo), When(30000, kC)});
        a.trees = {tree};
        SelectorDesc selector;
        selector.id = 500;
        selector.transitions = {{1, {}}};
        MachineDesc desc;
        desc.states = {a, PlayState(200, 1)};
        desc.selectors = {selector};
        c.spoil(desc);

        StateMachineBuilder builder;
        StateMachineConstant* machine = builder.Machine(desc);
        // Cleared after building, so that only messages of the check itself are counted.
        scenetest::ClearLog();
        // The result counts reports, not lost entries: a node that loses both children counts
        // once, and so does a default state that is replaced by state 0.
        EXPECT_EQ(ValidateStateMachineConstant(*machine, 42), 1u);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // Fatal because log[0] is read next. A failure here ends the whole test, so the cases
        // after it do not run.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, c.report);
        EXPECT_EQ(log[0].mode, 512);
        EXPECT_EQ(log[0].instanceID, 42);
        // A checked constant passes a second check.
        EXPECT_EQ(ValidateStateMachineConstant(*machine, 42), 0u);

        // What is left still evaluates and reaches B through its transition.
        ConstantBuilder constants;
        ValueArrayConstant* parameters = constants.Values({{kGo, kBoolType}, {kC, kBoolType}});
        memory::GaitworkAllocator heap(kMemAnimation);
        ValueArray* values = CreateValueArray(parameters, heap);
        // kGo is listed first among the parameters, so slot 0 is its value. kC is not raised,
        // which leaves the transition to the selector untaken.
        values->m_BoolValues.Get()[0] = true;
        StateMachineMemory* memory = CreateStateMachineMemory(*machine, heap);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*machine, 4, heap);
        // The first test shows this pointer null after creation, so it is filled in before the
        // evaluation.
        workspace->m_Parameters = parameters;
        StateMachineOutput* output = CreateStateMachineOutput(*machine, 4, heap);
        // The two leaves of the first state take clip indices 0 and 1, and later states continue
        // from there. Eight entries sharing one clip leave room to spare.
        std::vector<const ClipMuscleConstant*> clips(8, builder.Clip(1.0f));
        GotoStateRequest request;
        StateMachineInput input;
        input.m_Values = values;
        input.m_GotoStateInfo = &request;
        for (int frame = 0; frame < 3; ++frame)
        {
            input.m_DeltaTime = 0.1f;
            EvaluateStateMachine(*machine, input, *output, *memory, *workspace, clips.data());
        }
        // Holds for the repaired default state too: the machine then starts in state 0 and leaves
        // it by the same transition.
        EXPECT_EQ(memory->m_CurrentStateIndex, 1);
        // Only the blocks from the heap are returned here. The machine and the parameter table
        // belong to their builders, which are still in scope.
        DestroyStateMachineOutput(output, heap);
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyStateMachineMemory(memory, heap);
        DestroyValueArray(values, heap);
    }
}
} // namespace
