// Script behaviours through the scripting API: delayed invocation by name,
// coroutines with every yield instruction stepped by a headless player loop,
// and messages by name reaching script methods.
#include "CoreApiTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "core/threads/ThreadID.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/core/MonoBehaviourBindings.h"
#include "scripting/Coroutine.h"
#include "scripting/MonoBehaviour.h"
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using sat::Raised;
using sat::Str;
using Events = std::vector<std::string>;

namespace behaviourapi
{
// Walker's methods append to this log through Record. Most tests compare its exact order, which
// shows in which loop step something ran.
Events g_Events;
void Record(const std::string& event) { g_Events.push_back(event); }
// The swap leaves the global log empty, so a call returns what was recorded since the previous
// one. Tests also call it just to drop events they don't care about.
Events TakeEvents()
{
    Events events;
    events.swap(g_Events);
    return events;
}

// Coroutine handles the tests made; their finalizer runs at the end of each
// test (the collector is not asked to find them).
std::vector<QE::Coroutine*> g_Handles;
// Returns its argument so that it can wrap a StartCoroutine call in place. Null is passed on but
// not stored, because StartCoroutine returns null when nothing is left to run and TearDown calls
// Finalize on the stored handles.
QE::Coroutine* Keep(QE::Coroutine* handle)
{
    if (handle != nullptr)
        g_Handles.push_back(handle);
    return handle;
}

mrt::corlib::IEnumerator* AsEnumerator(mrt::Coroutine coroutine)
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(coroutine.Get());
}

// The script under test. The static bodies are the coroutines, and the instance methods wrap them
// as enumerators, which is the form that the scripting API starts. Bodies with a single yield
// record a name ending in 0 before it and in 1 after it, so the place of the second event among
// the Update events tells when the coroutine resumed.
struct Walker : QE::MonoBehaviour
{
    // Sum of the amounts received; it lets a test tell which of several walkers a message reached.
    float grown;

    void FixedUpdate() { Record("FixedUpdate"); }
    void Update() { Record("Update"); }
    void LateUpdate() { Record("LateUpdate"); }
    void Hello() { Record("Hello"); }
    void Grow(float amount)
    {
        grown += amount;
        // The cast keeps the event short: 3.0f is recorded as "Grow:3", where to_string on the
        // float would give "Grow:3.000000".
        Record("Grow:" + std::to_string(static_cast<int>(amount)));
    }

    static mrt::Coroutine NullBody(Walker*)
    {
        Record("null:0");
        co_yield nullptr;
        Record("null:1");
    }
    // Making the enumerator runs none of the body. The test with the inactive game object relies
    // on this: it calls YieldNull and expects no event.
    mrt::corlib::IEnumerator* YieldNull() { return AsEnumerator(NullBody(this)); }

    static mrt::Coroutine FixedBody(Walker*)
    {
        Record("fixed:0");
        co_yield mrt::ObjectNew(mrt::GetClass<QE::WaitForFixedUpdate>());
        Record("fixed:1");
    }
    mrt::corlib::IEnumerator* YieldFixed() { return AsEnumerator(FixedBody(this)); }

    static mrt::Coroutine EndOfFrameBody(Walker*)
    {
        Record("end:0");
        co_yield mrt::ObjectNew(mrt::GetClass<QE::WaitForEndOfFrame>());
        Record("end:1");
    }
    mrt::corlib::IEnumerator* YieldEndOfFrame() { return AsEnumerator(EndOfFrameBody(this)); }

    static mrt::Coroutine SecondsBody(Walker*)
    {
        Record("seconds:0");
        // Frames advance the clock by 0.02, so after the start it reads 0.02, 0.04 and 0.06; the
        // third frame is the first to reach 0.05. That is why the YieldSeconds case expects two
        // frames without a resume.
        co_yield QE::WaitForSeconds::New(0.05f);
        Record("seconds:1");
    }
    mrt::corlib::IEnumerator* YieldSeconds() { return AsEnumerator(SecondsBody(this)); }

    static mrt::Coroutine InnerBody(Walker*)
    {
        Record("inner:0");
        co_yield nullptr;
        Record("inner:1");
    }
    // Uses its walker, unlike the other bodies, because it starts the inner coroutine from within
    // its own first step. The inner one's first step runs inside that call, so the start records
    // "outer:0" and then "inner:0". The handle it yields makes the outer coroutine wait until the
    // inner one has finished.
    static mrt::Coroutine OuterBody(Walker* self)
    {
        Record("outer:0");
        co_yield Keep(self->StartCoroutine(AsEnumerator(InnerBody(self))));
        Record("outer:1");
    }
    mrt::corlib::IEnumerator* YieldCoroutine() { return AsEnumerator(OuterBody(this)); }

    // Has no end of its own and runs until it is stopped; the id tells several loops apart in the
    // log.
    static mrt::Coroutine LoopBody(Walker*, int32_t id)
    {
        for (;;)
        {
            Record("loop:" + std::to_string(id));
            co_yield nullptr;
        }
    }
    mrt::corlib::IEnumerator* Loop(int32_t id) { return AsEnumerator(LoopBody(this, id)); }

    static mrt::Coroutine ImmediateBody(Walker*)
    {
        Record("immediate");
        // Without a yield in the body, this statement is what makes the function a coroutine. It
        // finishes in its first step, the case in which StartCoroutine returns null.
        co_return;
    }
    mrt::corlib::IEnumerator* Immediate() { return AsEnumerator(ImmediateBody(this)); }

    // Not registered for the class: never reachable by name.
    void Hidden() { Record("Hidden"); }
};

// The names given here are the ones that start by name, Invoke and SendMessage can find. Hidden is
// left out on purpose, and several tests depend on its absence.
MRT_CLASS(Walker, QE::MonoBehaviour, "Game.dll", "BehaviourApi", "Walker")
{
    c.Field("grown", &Walker::grown);
    c.Method<&Walker::FixedUpdate>("FixedUpdate");
    c.Method<&Walker::Update>("Update");
    c.Method<&Walker::LateUpdate>("LateUpdate");
    c.Method<&Walker::Hello>("Hello");
    c.Method<&Walker::Grow>("Grow");
    c.Method<&Walker::YieldNull>("YieldNull");
    c.Method<&Walker::YieldFixed>("YieldFixed");
    c.Method<&Walker::YieldEndOfFrame>("YieldEndOfFrame");
    c.Method<&Walker::YieldSeconds>("YieldSeconds");
    c.Method<&Walker::YieldCoroutine>("YieldCoroutine");
    c.Method<&Walker::Loop>("Loop");
    c.Method<&Walker::Immediate>("Immediate");
}
} // namespace behaviourapi

using behaviourapi::TakeEvents;
using behaviourapi::Walker;

namespace
{
// The managed runtime with the API's natives, the engine classes with their
// message tables, the scripting manager over the engine and game assemblies,
// a time manager on a virtual clock and a delayed-call manager; RunFrame runs
// one frame of the player loop.
class BehaviourApiTest : public scenetest::ManagerTest
{
protected:
    // The time and delayed-call managers must be in place before the first RunFrame, which uses
    // both. The frame after AddWalker lets the new walker settle; its events and the log are then
    // dropped, so a test starts with both empty.
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        sat::StartRuntime();
        ManagerTest::SetUp();
        CreateMessageDispatchTable();
        RunClassInitializers();
        BuildMessageDispatchTables();
        RunClassPostInitializers();
        MonoManager* manager = Produce<MonoManager>();
        Forget(manager);
        LoadOurAssemblies(*manager);
        m_Time = &InstallTimeManager();
        Forget(m_Time);
        // Equal to the step of RunFrame, so a frame gives one FixedUpdate per walker, as the
        // expected event lists assume.
        m_Time->SetFixedDeltaTime(0.02f);
        m_Calls = Produce<DelayedCallManager>();
        Forget(m_Calls);
        SetManagerInTable(kDelayedCallManagerSlot, m_Calls);
        RunFrame();
        m_Walker = AddWalker("Walker");
        RunFrame();
        scenetest::ClearLog();
        TakeEvents();
        // Baseline that TearDown compares with, so a test that leaves a coroutine record behind
        // fails there.
        m_LiveBefore = GetLiveCoroutineCount();
    }

    // The game objects go first and the handles are finalized next; both have to be done before
    // the live count is compared with its baseline.
    void TearDown() override
    {
        // Holds instance IDs, not pointers: an object that is already gone is not found and is
        // skipped, where a stored pointer would dangle.
        for (int id : m_GameObjects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectWithChecks(object, false);
        for (QE::Coroutine* handle : behaviourapi::g_Handles)
            handle->Finalize();
        behaviourapi::g_Handles.clear();
        EXPECT_EQ(GetLiveCoroutineCount(), m_LiveBefore);
        TakeEvents();
        ManagerTest::TearDown();
    }

    // The order of these steps is what the yield tests measure. Delayed calls run after the fixed
    // update, after Update, after LateUpdate and at the end of the frame, so a coroutine that
    // yielded null resumes between Update and LateUpdate.
    void RunFrame()
    {
        AdvanceFrame(*m_Time, 0.02);
        m_Calls->Update(DelayedCallManager::kRunStartupFrame);
        while (m_Time->StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
        }
        GetBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        // A second pass with the same mode in one frame. A loop that yielded null again in the
        // first pass is not stepped here: the tests expect one "loop:3" per frame.
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        m_Calls->Update(DelayedCallManager::kEndOfFrame);
    }

    // An active game object with a Walker script; its managed wrapper.
    Walker* AddWalker(const char* name, Quarn::GameObject** gameObjectOut = nullptr)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        gameObject.Activate();
        m_GameObjects.push_back(gameObject.GetInstanceID());
        std::string error;
        Quarn::Component* added =
            AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, mrt::GetClass<Walker>(), error);
        // Does not stop the test on failure, hence the null check in the return below.
        EXPECT_EQ(error, "");
        if (gameObjectOut != nullptr)
            *gameObjectOut = &gameObject;
        // The component added is the engine object; scripts and tests work with the managed
        // instance that belongs to it.
        return added != nullptr ? reinterpret_cast<Walker*>(static_cast<MonoBehaviour*>(added)->GetInstance()) : nullptr;
    }

    static QE::Coroutine* Keep(QE::Coroutine* handle) { return behaviourapi::Keep(handle); }

    static mrt::Object* BoxInt(int32_t value) { return mrt::Box(mrt::GetClass<int32_t>(), &value); }
    static mrt::Object* BoxDouble(double value) { return mrt::Box(mrt::GetClass<double>(), &value); }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Walker* m_Walker = nullptr;
    std::vector<int> m_GameObjects;
    int m_LiveBefore = 0;
};

TEST_F(BehaviourApiTest, EveryCallResolvesByItsFullNameAndReleaseIsRegisteredOnce)
{
    // SAT_CHECK_ICALL counts the calls in this local by name, so it must stay called count. Adding
    // or removing a binding changes the 8 expected below.
    int count = 0;
    QUARN_MONOBEHAVIOUR_INTERNAL_CALLS(SAT_CHECK_ICALL)
    EXPECT_EQ(count, 8);
    EXPECT_EQ(mrt::ResolveInternalCall("QuarnEngine.Coroutine::ReleaseCoroutine"),
              reinterpret_cast<const void*>(&icall::Coroutine_ReleaseCoroutine));
}

struct YieldCase
{
    const char* method;
    // With YieldSeconds this is 2; the other instructions resume in the very next frame.
    int framesBefore; // frames in which it must not resume yet
    // The complete event list of the frame in which it resumes, so a resume in the wrong step
    // fails even though the event itself is there.
    Events resumeFrame;
};

TEST_F(BehaviourApiTest, EachYieldInstructionResumesAtItsLoopStep)
{
    const YieldCase cases[] = {
        {"YieldNull", 0, {"FixedUpdate", "Update", "null:1", "LateUpdate"}},
        {"YieldFixed", 0, {"FixedUpdate", "fixed:1", "Update", "LateUpdate"}},
        {"YieldEndOfFrame", 0, {"FixedUpdate", "Update", "LateUpdate", "end:1"}},
        {"YieldSeconds", 2, {"FixedUpdate", "Update", "seconds:1", "LateUpdate"}},
        {"YieldCoroutine", 0, {"FixedUpdate", "Update", "inner:1", "outer:1", "LateUpdate"}},
    };
    for (const YieldCase& c : cases)
    {
        SCOPED_TRACE(c.method);
        EXPECT_NE(Keep(m_Walker->StartCoroutine(Str(c.method))), nullptr);
        const Events first = TakeEvents();
        ASSERT_FALSE(first.empty());
        // Looks at the last character of the last event. For YieldCoroutine the events are
        // "outer:0" and "inner:0", so the check holds there as well.
        EXPECT_EQ(first.back().back(), '0') << "the first step runs inside the call";
        for (int i = 0; i < c.framesBefore; ++i)
        {
            RunFrame();
            EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "LateUpdate"}));
        }
        RunFrame();
        EXPECT_EQ(TakeEvents(), c.resumeFrame);
        // One more frame shows that the coroutine has ended and does not resume twice.
        RunFrame();
        EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "LateUpdate"}));
    }
}

TEST_F(BehaviourApiTest, StartCoroutineChecksItsArgumentsAndItsBehaviour)
{
    // The casts pick the overload, since a bare nullptr would fit both the enumerator and the
    // string form.
    EXPECT_EQ(Raised([&] { m_Walker->StartCoroutine(static_cast<mrt::corlib::IEnumerator*>(nullptr)); }),
              std::make_pair(std::string("NullReferenceException"), std::string("(null)")));
    EXPECT_EQ(Raised([&] { m_Walker->StartCoroutine(static_cast<mrt::String*>(nullptr)); }),
              std::make_pair(std::string("NullReferenceException"), std::string("(null)")));

    // Finished in its first step, or no such registered method: null.
    EXPECT_EQ(m_Walker->StartCoroutine(Str("Immediate")), nullptr);
    EXPECT_EQ(m_Walker->StartCoroutine(m_Walker->Immediate()), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"immediate", "immediate"}));
    EXPECT_EQ(m_Walker->StartCoroutine(Str("Hidden")), nullptr);
    EXPECT_EQ(scenetest::CountLog("Coroutine 'Hidden' couldn't be started!"), 1);

    // An inactive game object runs no step.
    Quarn::GameObject* gameObject = nullptr;
    Walker* idle = AddWalker("Idle", &gameObject);
    // Switched off after the walker was added, so the behaviour is alive and the inactive game
    // object is the one reason for the refusal.
    gameObject->SetActive(false);
    TakeEvents();
    EXPECT_EQ(idle->StartCoroutine(Str("YieldNull")), nullptr);
    EXPECT_EQ(idle->StartCoroutine(idle->YieldNull()), nullptr);
    EXPECT_EQ(scenetest::CountLog("Coroutine 'YieldNull' couldn't be started because the the game object 'Idle' is inactive!"), 1);
    EXPECT_EQ(scenetest::CountLog("Coroutine couldn't be started because the the game object 'Idle' is inactive!"), 1);
    EXPECT_TRUE(TakeEvents().empty());

    // A wrapper of another engine class, or of a destroyed behaviour.
    QE::MonoBehaviour* transform =
        reinterpret_cast<QE::MonoBehaviour*>(WrapperOf<QE::Transform>(gameObject->GetTransformPtr()));
    const auto refused = std::make_pair(std::string("ArgumentException"),
                                        std::string("Coroutines can only be started from a MonoBehaviour"));
    EXPECT_EQ(Raised([&] { transform->StartCoroutine(Str("YieldNull")); }), refused);
    // Destroys the engine object while the managed wrapper stays. Starting a coroutine on it then
    // gives the same refusal as a wrong class, whereas Invoke and StopAllCoroutines raise
    // NullReferenceException.
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(idle), false);
    EXPECT_EQ(Raised([&] { idle->StartCoroutine(Str("YieldNull")); }), refused);
    EXPECT_EQ(Raised([&] { idle->Invoke(Str("Hello"), 0.0f); }), std::make_pair(std::string("NullReferenceException"), std::string("")));
    EXPECT_EQ(Raised([&] { idle->StopAllCoroutines(); }).first, "NullReferenceException");
}

TEST_F(BehaviourApiTest, StartByNameConvertsTheValueToTheParameter)
{
    // Loop takes an int32, so the boxed double 7.0 has to be converted before the call; "loop:7"
    // shows that it arrived.
    Keep(m_Walker->StartCoroutine(Str("Loop"), BoxDouble(7.0)));
    EXPECT_EQ(TakeEvents(), (Events{"loop:7"}));
    m_Walker->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(BehaviourApiTest, StopByNameLeavesEnumeratorStartedCoroutinesRunning)
{
    // Loops 1 and 2 are started by name and loop 3 from an enumerator. Stopping "Loop" by name
    // ends the first two, and the unknown and null names change nothing, so the next frame still
    // records "loop:3".
    Keep(m_Walker->StartCoroutine(Str("Loop"), BoxInt(1)));
    Keep(m_Walker->StartCoroutine(Str("Loop"), BoxInt(2)));
    Keep(m_Walker->StartCoroutine(m_Walker->Loop(3)));
    TakeEvents();
    m_Walker->StopCoroutine(Str("Loop"));
    m_Walker->StopCoroutine(Str("NoSuchRoutine"));
    m_Walker->StopCoroutine(nullptr);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "loop:3", "LateUpdate"}));
    m_Walker->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(BehaviourApiTest, ACollectedHandleDoesNotStopItsCoroutine)
{
    // Not passed to Keep, because this test finalizes the handle itself.
    QE::Coroutine* handle = m_Walker->StartCoroutine(Str("Loop"), BoxInt(4));
    ASSERT_NE(handle, nullptr);
    handle->Finalize();
    EXPECT_EQ(handle->m_Ptr, nullptr);
    handle->Finalize(); // a second release finds nothing
    RunFrame();
    // The first "loop:4" comes from the start call and the second from the frame, which ran after
    // the handle was finalized.
    EXPECT_EQ(TakeEvents(), (Events{"loop:4", "FixedUpdate", "Update", "loop:4", "LateUpdate"}));
    // Stopped, the record is freed without a handle.
    m_Walker->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(GetLiveCoroutineCount(), m_LiveBefore);
}

TEST_F(BehaviourApiTest, InvokeRunsInTheNextDelayedCallStepAndCancelIsPerBehaviour)
{
    // With two walkers a frame records each update event twice.
    Walker* other = AddWalker("Other");
    RunFrame();
    TakeEvents();
    m_Walker->Invoke(Str("Hello"), 0.0f);
    m_Walker->Invoke(Str("Hidden"), 0.0f);
    EXPECT_TRUE(TakeEvents().empty()) << "not within the call";
    RunFrame();
    // "Hello" stands after the fixed updates and before Update, so a call with zero delay is
    // served by the fixed-rate pass of the next frame. "Hidden" leaves no event.
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "FixedUpdate", "Hello", "Update", "Update", "LateUpdate", "LateUpdate"}));

    m_Walker->Invoke(Str("Hello"), 0.0f);
    other->Invoke(Str("Hello"), 0.0f);
    m_Walker->CancelInvoke(Str("hello")); // names match exactly
    // Without a name it cancels the calls of this behaviour alone, so the one "Hello" expected
    // below is the other walker's.
    m_Walker->CancelInvoke();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "FixedUpdate", "Hello", "Update", "Update", "LateUpdate", "LateUpdate"}));

    // Due in the second frame, when 0.04 has passed. Two frames of two walkers with three events
    // each make 12; a call that survived the cancel would make 13.
    other->Invoke(Str("Hello"), 0.03f);
    other->CancelInvoke(Str("Hello"));
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeEvents().size(), 12u);
}

TEST_F(BehaviourApiTest, MessagesReachScriptMethodsWithTheValueConverted)
{
    Quarn::GameObject* parent = nullptr;
    Quarn::GameObject* child = nullptr;
    Walker* top = AddWalker("Top", &parent);
    Walker* bottom = AddWalker("Bottom", &child);
    // Puts Bottom below Top, so that SendMessage on the parent can be seen to stop at Top while
    // BroadcastMessage goes on to the child.
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    TakeEvents();

    QE::GameObject* parentWrapper = WrapperOf<QE::GameObject>(parent);
    parentWrapper->SendMessage(Str("Grow"), BoxInt(3));
    EXPECT_EQ(TakeEvents(), (Events{"Grow:3"}));
    EXPECT_EQ(top->grown, 3.0f);
    EXPECT_EQ(bottom->grown, 0.0f);

    // Sent through a component, not the game object. Both walkers record "Grow:2", and Bottom,
    // which the first message did not reach, goes from 0 to 2.
    WrapperOf<QE::Component>(parent->GetTransformPtr())->BroadcastMessage(Str("Grow"), BoxDouble(2.0));
    EXPECT_EQ(TakeEvents(), (Events{"Grow:2", "Grow:2"}));
    EXPECT_EQ(bottom->grown, 2.0f);

    // Only methods registered for the class are reachable; a returned
    // enumerator runs as a coroutine.
    parentWrapper->SendMessage(Str("Hidden"));
    parentWrapper->SendMessage(Str("YieldNull"));
    EXPECT_EQ(TakeEvents(), (Events{"null:0"}));
    RunFrame();
    const Events frame = TakeEvents();
    // Three walkers are alive here, so the test counts the resumed step instead of comparing the
    // whole frame.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "null:1"), 1);
}
} // namespace
