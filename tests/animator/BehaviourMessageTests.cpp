// State machine behaviour messages: the range map from (identifier, layer)
// to behaviours, the message table, the behaviours that are skipped, a
// callback that unbinds the Animator, and the messages a state machine
// sends through its selectors.
#include "StateMachineTestSupport.h"
#include "animator/Animator.h"
#include "animator/StateMachineBehaviourDispatch.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/engine/EngineClasses.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include <algorithm>
#include <string>

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace machinebehaviours
{
class TestSender;
// Script callbacks receive no pointer to the sender, so Unbind reaches it through this global. The
// fixture sets it in SetUp and clears it in TearDown.
TestSender* g_Sender = nullptr;
void Unbind();

// Follows the managed object's m_CachedPtr to its native object and answers that object's instance
// ID. Id() in the fixture prints the same number, which is how an event is matched to a behaviour.
std::string Who(const mrt::Object* self)
{
    return std::to_string(static_cast<::Object*>(reinterpret_cast<const QE::Object*>(self)->m_CachedPtr)->GetInstanceID());
}
// Gives lines such as "<instance ID> Enter 9 0", with the path printed as a signed number. A null
// animator adds a suffix that no expectation contains, so a lost Animator argument fails the
// comparison.
std::string StateCall(const mrt::Object* self, const char* what, QE::Animator* animator, const QE::AnimatorStateInfo& info,
                      int32_t layer)
{
    return Who(self) + " " + what + " " + std::to_string(info.m_FullPath) + " " + std::to_string(layer) +
           (animator != nullptr ? "" : " without animator");
}

struct Listener : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "Enter", a, i, l)); }
    void OnStateExit(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "Exit", a, i, l)); }
    void OnStateUpdate(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "Update", a, i, l)); }
    void OnStateMove(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "Move", a, i, l)); }
    void OnStateIK(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "IK", a, i, l)); }
    // The state machine callbacks get an identifier but no layer, so their lines end after the
    // identifier.
    void OnStateMachineEnter(QE::Animator*, int32_t id) { Record(Who(this) + " MachineEnter " + std::to_string(id)); }
    void OnStateMachineExit(QE::Animator*, int32_t id) { Record(Who(this) + " MachineExit " + std::to_string(id)); }
};
struct EnterOnly : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator* a, QE::AnimatorStateInfo i, int32_t l) { Record(StateCall(this, "Enter", a, i, l)); }
};
struct Throws : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator*, QE::AnimatorStateInfo, int32_t)
    {
        // Recorded before raising, so the event shows that the callback was entered even though it
        // never returns normally.
        Record(Who(this) + " throws");
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "enter failed");
    }
};
// Unbinds the Animator from its callbacks, as a script that destroys it does.
struct Unbinds : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator*, QE::AnimatorStateInfo, int32_t)
    {
        Record(Who(this) + " unbinds");
        Unbind();
    }
    // The same unbinding from a second place: OnStateEnter serves the direct dispatch test, this
    // one the test that runs a whole state machine evaluation.
    void OnStateMachineExit(QE::Animator*, int32_t)
    {
        Record(Who(this) + " unbinds");
        Unbind();
    }
};

MRT_CLASS(Listener, QE::StateMachineBehaviour, "Game.dll", "MachineTests", "Listener")
{
    c.Method<&Listener::OnStateEnter>("OnStateEnter");
    c.Method<&Listener::OnStateExit>("OnStateExit");
    c.Method<&Listener::OnStateUpdate>("OnStateUpdate");
    c.Method<&Listener::OnStateMove>("OnStateMove");
    c.Method<&Listener::OnStateIK>("OnStateIK");
    c.Method<&Listener::OnStateMachineEnter>("OnStateMachineEnter");
    c.Method<&Listener::OnStateMachineExit>("OnStateMachineExit");
}
// Only OnStateEnter is registered, so an exit message finds nothing to call on this class and does
// not count as delivered.
MRT_CLASS(EnterOnly, QE::StateMachineBehaviour, "Game.dll", "MachineTests", "EnterOnly")
{
    c.Method<&EnterOnly::OnStateEnter>("OnStateEnter");
}
MRT_CLASS(Throws, QE::StateMachineBehaviour, "Game.dll", "MachineTests", "Throws")
{
    c.Method<&Throws::OnStateEnter>("OnStateEnter");
}
MRT_CLASS(Unbinds, QE::StateMachineBehaviour, "Game.dll", "MachineTests", "Unbinds")
{
    c.Method<&Unbinds::OnStateEnter>("OnStateEnter");
    c.Method<&Unbinds::OnStateMachineExit>("OnStateMachineExit");
}

// The tests' own Animator side: its behaviour list and range map, and
// whether it still holds its evaluation state.
class TestSender final : public IStateMachineBehaviourSender
{
public:
    // The dispatch depends on this answer: once it is false, a send calls nothing and returns
    // false, and a run in progress ends after the current callback.
    bool IsSenderActive() const override { return m_Bound; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const BehaviourRangeMap& GetBehaviourRangeMap() const override { return m_Map; }
    Object* GetSenderObject() const override { return m_Animator; }

    // A run of behaviour indices for a key; keeps the ranges sorted.
    void AddRun(uint32_t id, int32_t layer, std::initializer_list<uint32_t> indices)
    {
        // The range stores where its run starts in the shared index array and how long it is, so
        // it has to be built before the indices are appended. With four indices already stored, a
        // run of two gets start 4 and count 2.
        BehaviourRange range{id, layer, uint32_t(m_Map.m_Indices.size()), uint32_t(indices.size())};
        for (uint32_t index : indices)
            m_Map.m_Indices.push_back(index);
        m_Map.m_Ranges.push_back(range);
        // LowerBound and Find search by order, so the ranges are sorted after every insertion.
        // Only the ranges move; m_Indices stays as it is, which keeps the stored starts valid.
        // Less compares a range with a key, so the lambda turns the second range into one.
        std::sort(m_Map.m_Ranges.begin(), m_Map.m_Ranges.end(), [](const BehaviourRange& a, const BehaviourRange& b) {
            return BehaviourRangeMap::Less(a, BehaviourRangeMap::Key{b.m_ID, b.m_Layer});
        });
    }

    bool m_Bound = true;
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours{kMemAnimation};
    BehaviourRangeMap m_Map;
    Animator* m_Animator = nullptr;
};

void Unbind()
{
    // Only the flag changes. The sender and its lists stay alive, because the dispatch that made
    // the callback is still using them.
    g_Sender->m_Bound = false;
}
} // namespace machinebehaviours

namespace
{
using namespace machinebehaviours;

class BehaviourMessageTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // This Animator is not evaluated in these tests. It stands for the sender: callbacks
        // receive it as their argument and log entries carry its instance ID.
        m_Sender.m_Animator = Produce<Animator>();
        g_Sender = &m_Sender;
        s_Messages.clear();
        SetLogMessageCallback(&CaptureMessage, false);
    }
    void TearDown() override
    {
        // The log callback and the global are cleared before the base class tears down, so nothing
        // reaches the sender through them during or after that.
        SetLogMessageCallback(nullptr, false);
        g_Sender = nullptr;
        BehaviourTest::TearDown();
    }

    // A state machine behaviour of the script class; answers its position in
    // the sender's list.
    template<class Script>
    uint32_t AddBehaviour(MonoBehaviour** made = nullptr)
    {
        QE::ScriptableObject* managed = QE::ScriptableObject::CreateInstance<Script>();
        EXPECT_NE(managed, nullptr);
        // CreateInstance returns the managed side; the list needs the native behaviour, which
        // m_CachedPtr points to.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(static_cast<::Object*>(managed->m_CachedPtr));
        Track(behaviour);
        if (made != nullptr)
            *made = behaviour;
        m_Sender.m_Behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
        // The position is what AddRun expects as an index, so entries must not be removed or
        // reordered once a run refers to them.
        return uint32_t(m_Sender.m_Behaviours.size() - 1);
    }
    std::string Id(uint32_t index) const { return std::to_string(m_Sender.m_Behaviours[index].GetInstanceID()); }

    bool SendState(uint32_t id, int32_t layer, int32_t message)
    {
        QE::AnimatorStateInfo info{};
        // The identifier travels as the state's full path. The cast keeps the bits, so 0x80000001
        // becomes -2147483647 in the info and still matches its unsigned key in the map.
        info.m_FullPath = int32_t(id);
        StateMachineBehaviourDispatch dispatch(m_Sender);
        return dispatch.SendStateMessage(info, layer, message);
    }

    static void CaptureMessage(const char* message, const char*, LogType) { s_Messages.push_back(message); }

    TestSender m_Sender;
    static inline std::vector<std::string> s_Messages;
};

TEST_F(BehaviourMessageTest, KeysDifferInIdentifierAndLayer)
{
    const uint32_t a = AddBehaviour<Listener>();
    const uint32_t b = AddBehaviour<Listener>();
    const uint32_t c = AddBehaviour<Listener>();
    m_Sender.AddRun(5, 0, {a});
    m_Sender.AddRun(5, 1, {b});
    m_Sender.AddRun(0x80000001u, 0, {c});
    // Added last but sorted first: layers compare as signed numbers, so -1 comes before 0. The
    // order becomes (5, -1), (5, 0), (5, 1), (0x80000001, 0).
    m_Sender.AddRun(5, -1, {a, b});

    EXPECT_TRUE(SendState(5, 1, 1));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(b) + " Enter 5 1"}));
    EXPECT_TRUE(SendState(5, -1, 4));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(a) + " Update 5 -1", Id(b) + " Update 5 -1"}));
    EXPECT_TRUE(SendState(0x80000001u, 0, 2));
    // 0x80000001 is 2147483649 unsigned; read as a signed 32-bit number it is 2147483649 -
    // 4294967296 = -2147483647.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(c) + " Exit -2147483647 0"}));
    // No entry: nothing is called and the answer is false.
    EXPECT_FALSE(SendState(5, 2, 1));
    EXPECT_FALSE(SendState(6, 0, 1));
    EXPECT_TRUE(TakeEvents().empty());

    // The high-bit identifier sorts after every smaller unsigned value.
    const BehaviourRange* ranges = m_Sender.m_Map.m_Ranges.data();
    // An assertion that ends the test, because the checks below index four ranges directly.
    ASSERT_EQ(m_Sender.m_Map.m_Ranges.size(), 4u);
    EXPECT_EQ(ranges[3].m_ID, 0x80000001u);
    EXPECT_EQ(ranges[0].m_Layer, -1);
    // LowerBound answers a position and not a match: the three ranges with identifier 5 are less
    // than (6, 0), so the result is index 3 although no range has that key.
    EXPECT_EQ(BehaviourRangeMap::LowerBound(ranges, ranges + 4, BehaviourRangeMap::Key{6, 0}), ranges + 3);
    EXPECT_EQ(BehaviourRangeMap::LowerBound(ranges, ranges + 4, BehaviourRangeMap::Key{0x90000000u, 0}), ranges + 4);
    EXPECT_EQ(m_Sender.m_Map.Find(BehaviourRangeMap::Key{0x80000001u, 0}), ranges + 3);
    // Find needs both parts of the key to match, so the right identifier on the wrong layer gives
    // null.
    EXPECT_EQ(m_Sender.m_Map.Find(BehaviourRangeMap::Key{0x80000001u, 1}), nullptr);
}

TEST_F(BehaviourMessageTest, EachMessageCallsItsCallback)
{
    const uint32_t a = AddBehaviour<Listener>();
    m_Sender.AddRun(9, 0, {a});
    const struct
    {
        int32_t message;
        const char* event;
    } table[] = {{1, "Enter 9 0"}, {2, "Exit 9 0"}, {4, "Update 9 0"}, {8, "Move 9 0"}, {16, "IK 9 0"}};
    for (const auto& row : table)
    {
        EXPECT_TRUE(SendState(9, 0, row.message));
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(a) + " " + row.event}));
    }
    // State machine messages use their own method, which takes the identifier directly instead of
    // a state info. The layer still selects the run, although the callback is not told about it.
    StateMachineBehaviourDispatch dispatch(m_Sender);
    EXPECT_TRUE(dispatch.SendStateMachineMessage(9, 0, 32));
    EXPECT_TRUE(dispatch.SendStateMachineMessage(9, 0, 64));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(a) + " MachineEnter 9", Id(a) + " MachineExit 9"}));
}

TEST_F(BehaviourMessageTest, AnUnknownMessageIsReportedOncePerBehaviour)
{
    const uint32_t a = AddBehaviour<Listener>();
    const uint32_t b = AddBehaviour<EnterOnly>();
    m_Sender.AddRun(9, 0, {a, b});
    scenetest::ClearLog();
    // 3 has the bits of both Enter (1) and Exit (2), but a message is compared as a whole value
    // and not as a mask, so neither callback runs.
    EXPECT_FALSE(SendState(9, 0, 3));
    EXPECT_TRUE(TakeEvents().empty());
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 2u);
    for (const scenetest::LogEntry& entry : log)
    {
        EXPECT_EQ(entry.message, "Unknow Message ID: 3");
        EXPECT_EQ(entry.mode, 512);
        // The entry points at the sender's Animator and not at the behaviour being called.
        EXPECT_EQ(entry.instanceID, m_Sender.m_Animator->GetInstanceID());
    }
    EXPECT_FALSE(SendState(9, 0, 0x80));
    // The number is printed in hexadecimal without a prefix, so 0x80 reads "80"; for 3 both
    // notations look the same.
    EXPECT_EQ(scenetest::CountLog("Unknow Message ID: 80"), 2);
}

TEST_F(BehaviourMessageTest, BehavioursThatCannotRunAreSkipped)
{
    MonoBehaviour* disabled = nullptr;
    const uint32_t enterOnly = AddBehaviour<EnterOnly>();
    const uint32_t throws = AddBehaviour<Throws>();
    const uint32_t off = AddBehaviour<Listener>(&disabled);
    const uint32_t listener = AddBehaviour<Listener>();
    disabled->SetEnabled(false);
    m_Sender.m_Behaviours.push_back(PPtr<MonoBehaviour>(987654)); // names no object
    const uint32_t gone = uint32_t(m_Sender.m_Behaviours.size() - 1);
    // One run with each reason to skip: the list has five entries, so 40 is out of range, gone
    // resolves to no object, and off is disabled. Only enterOnly can be called.
    m_Sender.AddRun(9, 0, {enterOnly, 40, gone, off});
    m_Sender.AddRun(10, 0, {throws, enterOnly, listener});
    m_Sender.AddRun(11, 0, {throws});

    // The only behaviour that could run lacks the callback: false.
    EXPECT_FALSE(SendState(9, 0, 2));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(SendState(9, 0, 1));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(enterOnly) + " Enter 9 0"}));
    // An exception is logged and the rest still run.
    s_Messages.clear();
    // The result is true as soon as one callback completes, so the exception in the first
    // behaviour does not turn the answer into false.
    EXPECT_TRUE(SendState(10, 0, 1));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(throws) + " throws", Id(enterOnly) + " Enter 10 0",
                                                      Id(listener) + " Enter 10 0"}));
    // Once, by the dispatch.
    EXPECT_EQ(std::count(s_Messages.begin(), s_Messages.end(), "InvalidOperationException: enter failed"), 1);
    // A run whose only callback raises: false.
    EXPECT_FALSE(SendState(11, 0, 1));
    // Takes the "throws" line out of the event list, so nothing is left behind for a later check.
    TakeEvents();
}

TEST_F(BehaviourMessageTest, ACallbackThatUnbindsTheAnimatorEndsTheRun)
{
    const uint32_t unbinds = AddBehaviour<Unbinds>();
    const uint32_t listener = AddBehaviour<Listener>();
    m_Sender.AddRun(9, 0, {unbinds, listener});
    // Still true, since the callback that unbinds has itself completed. The listener after it is
    // not reached because the sender is no longer active.
    EXPECT_TRUE(SendState(9, 0, 1));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Id(unbinds) + " unbinds"}));
    // Once unbound, nothing more is called.
    EXPECT_FALSE(SendState(9, 0, 1));
    EXPECT_TRUE(TakeEvents().empty());
}

// The state machine sends the messages of the sub state machines it passes.
class SelectorMessageTest : public BehaviourMessageTest
{
protected:
    // Evaluates a small state machine once and returns the events it sent together with a copy of
    // its memory. Destination values from 30000 name selectors by index, smaller ones name states.
    void Run(uint32_t destination, std::vector<std::string>& events, gaitwork::StateMachineMemory& memory)
    {
        using namespace gaitworktest;
        SelectorDesc entry;
        entry.id = 500;
        entry.entry = true;
        // The entry selector leads on to selector 1, the exit selector, and that one leads to
        // state index 2. A start at 30000 therefore passes both selectors, a start at 30001 only
        // the second.
        entry.transitions = {{30001, {}}};
        SelectorDesc exit;
        exit.id = 600;
        exit.transitions = {{2, {}}};
        MachineDesc desc;
        desc.states = {PlayState(100, 0, {When(destination, kGo, 1.0f)}), PlayState(200, 1), PlayState(300, 2)};
        desc.selectors = {entry, exit};
        StateMachineBuilder builder;
        ConstantBuilder constants;
        gaitwork::memory::GaitworkAllocator heap(kMemAnimation);
        gaitwork::ValueArrayConstant* parameters = constants.Values({{kGo, gaitwork::kBoolType}});
        gaitwork::ValueArray* values = gaitwork::CreateValueArray(parameters, heap);
        // Makes the condition of the first state's transition true, so the transition is taken in
        // the single evaluation below.
        values->m_BoolValues.Get()[0] = true;
        gaitwork::StateMachineConstant* machine = builder.Machine(desc);
        gaitwork::StateMachineMemory* blocksMemory = gaitwork::CreateStateMachineMemory(*machine, heap);
        gaitwork::StateMachineWorkspace* workspace = gaitwork::CreateStateMachineWorkspace(*machine, 4, heap);
        workspace->m_Parameters = parameters;
        gaitwork::StateMachineOutput* output = gaitwork::CreateStateMachineOutput(*machine, 4, heap);
        // The states can share one clip, because the tests look at messages and transitions and
        // not at animated values.
        std::vector<const gaitwork::ClipMuscleConstant*> clips(8, builder.Clip(1.0f));
        gaitwork::GotoStateRequest request;
        StateMachineBehaviourDispatch dispatch(m_Sender);
        gaitwork::StateMachineInput input;
        input.m_DeltaTime = 0.1f;
        input.m_Values = values;
        input.m_GotoStateInfo = &request;
        input.m_BehaviourSender = &dispatch;
        // Has to equal the layer the tests pass to AddRun; with another value the lookup finds no
        // run and no event is recorded.
        input.m_LayerIndex = 2;
        gaitwork::EvaluateStateMachine(*machine, input, *output, *blocksMemory, *workspace, clips.data());
        events = TakeEvents();
        memory = *blocksMemory;
        // The copy outlives the heap block destroyed below, so its pointer to the weight array is
        // cleared. Callers read plain fields only.
        memory.m_MotionSetAutoWeightArray.Set(nullptr);
        gaitwork::DestroyStateMachineOutput(output, heap);
        gaitwork::DestroyStateMachineWorkspace(workspace, heap);
        gaitwork::DestroyStateMachineMemory(blocksMemory, heap);
        // Values, memory, workspace and output were made with this heap and are returned to it by
        // hand; the constants come from the two builders and are not destroyed here.
        gaitwork::DestroyValueArray(values, heap);
    }
};

TEST_F(SelectorMessageTest, SelectorsSendTheirStateMachineMessages)
{
    const uint32_t listener = AddBehaviour<Listener>();
    m_Sender.AddRun(500, 2, {listener});
    m_Sender.AddRun(600, 2, {listener});
    std::vector<std::string> events;
    gaitwork::StateMachineMemory memory;
    // 30001 is the second selector, an exit selector.
    Run(30001, events, memory);
    EXPECT_EQ(events, (std::vector<std::string>{Id(listener) + " MachineExit 600"}));
    EXPECT_EQ(memory.m_NextStateIndex, 2);
    EXPECT_TRUE(memory.m_InTransition);
    // 30000 is the entry selector: it sends MachineEnter 500 and passes on to 30001, which sends
    // MachineExit 600 and ends at the same state 2.
    Run(30000, events, memory);
    EXPECT_EQ(events, (std::vector<std::string>{Id(listener) + " MachineEnter 500", Id(listener) + " MachineExit 600"}));
    EXPECT_EQ(memory.m_NextStateIndex, 2);
}

TEST_F(SelectorMessageTest, AnUnbindingCallbackStopsTheEvaluation)
{
    const uint32_t unbinds = AddBehaviour<Unbinds>();
    m_Sender.AddRun(600, 2, {unbinds});
    std::vector<std::string> events;
    gaitwork::StateMachineMemory memory;
    // MachineExit 600 is sent while the destination is still being resolved, so unbinding at that
    // moment makes the evaluation return before it fills in the transition.
    Run(30001, events, memory);
    EXPECT_EQ(events, (std::vector<std::string>{Id(unbinds) + " unbinds"}));
    // The transition did not get its index nor its progress.
    EXPECT_EQ(memory.m_TransitionIndex, -1);
    EXPECT_FALSE(memory.m_ActiveGotoState);
    EXPECT_EQ(memory.m_TransitionTime, 0.0f);
}
} // namespace
