// Coroutines of script components stepped by the frame loop.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObjectUtility.h"
#include "files/AsyncOperation.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/net/WWW.h"
#include "tests/support/HandFedWWW.h"
#include "scripting/Coroutine.h"
#include "scripting/ScriptingObjectServices.h"
#include <thread>

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace coroutines
{
// Managed Coroutine objects the tests made; their finalizer is emulated at
// the end of each test so that every record is freed.
std::vector<ScriptingObjectPtr> g_Wrappers;
// Passes its argument through so that it can wrap a start call in place, even inside a co_yield.
// Null is not stored, because a start that leaves nothing running answers null and there is then
// no record to release.
ScriptingObjectPtr Keep(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
        g_Wrappers.push_back(wrapper);
    return wrapper;
}

// Goes from the managed script object to its native component, which must still be alive.
MonoBehaviour& Self(QE::MonoBehaviour* self)
{
    return *static_cast<MonoBehaviour*>(self->m_CachedPtr);
}

// Reinterprets the object behind the coroutine handle as the enumerator type that script methods
// return. Nothing is converted or checked, so the argument must hold a real coroutine.
mrt::corlib::IEnumerator* AsEnumerator(mrt::Coroutine coroutine)
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(coroutine.Get());
}

// Allocates the managed wait object and fills in its field by hand.
mrt::Object* Seconds(float seconds)
{
    QE::WaitForSeconds* wait = static_cast<QE::WaitForSeconds*>(mrt::ObjectNew(mrt::GetClass<QE::WaitForSeconds>()));
    wait->m_Seconds = seconds;
    return wait;
}

// A native operation the test completes by hand.
struct ManualOperation : ::AsyncOperation
{
    // Setting this flag resumes nobody by itself. A test also calls RunCompletionCallback to wake
    // a coroutine that is already waiting; a coroutine that yields the operation later only sees
    // that it is done.
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
};

// The managed handle scripts yield; the test keeps the native operation alive.
mrt::Object* g_Yielded = nullptr;

// Each coroutine is a static body plus a method that returns it as an enumerator, and the method
// is what gets registered and started by name. A body records "name:step" before and after each
// yield, so the event list shows exactly how far it got and between which frame events.
struct Runner : QE::MonoBehaviour
{
    void Update() { Record("Update"); }
    void LateUpdate() { Record("LateUpdate"); }

    static mrt::Coroutine TwoNulls(Runner*)
    {
        Record("nulls:0");
        co_yield nullptr;
        Record("nulls:1");
        co_yield nullptr;
        Record("nulls:2");
    }
    mrt::corlib::IEnumerator* Nulls() { return AsEnumerator(TwoNulls(this)); }

    static mrt::Coroutine ZeroSecondsBody(Runner*)
    {
        Record("seconds:0");
        co_yield Seconds(0.0f);
        Record("seconds:1");
    }
    mrt::corlib::IEnumerator* ZeroSeconds() { return AsEnumerator(ZeroSecondsBody(this)); }

    static mrt::Coroutine InnerBody(Runner*)
    {
        Record("inner:0");
        co_yield nullptr;
        Record("inner:1");
    }
    static mrt::Coroutine OuterBody(Runner* self)
    {
        Record("outer:0");
        // The inner coroutine is started while the outer one is still in its first step, so
        // "inner:0" is recorded before the outer yields. What is yielded is the managed object of
        // the inner coroutine, and Keep remembers it for the release in TearDown.
        co_yield Keep(::StartCoroutine_Auto(Self(self), reinterpret_cast<mrt::Object*>(InnerBody(self).Get())));
        Record("outer:1");
    }
    mrt::corlib::IEnumerator* Outer() { return AsEnumerator(OuterBody(this)); }

    static mrt::Coroutine ImmediateBody(Runner*)
    {
        Record("immediate");
        // Without a co_return this body would contain no coroutine keyword and would not compile
        // as a coroutine.
        co_return;
    }
    mrt::corlib::IEnumerator* Immediate() { return AsEnumerator(ImmediateBody(this)); }

    static mrt::Coroutine AwaitBody(Runner*)
    {
        Record("await:0");
        // The global is read when the body runs, and the first step runs inside the start call. A
        // test must therefore set g_Yielded before it calls Start, and may change it afterwards
        // without affecting this wait.
        co_yield g_Yielded;
        Record("await:1");
    }
    mrt::corlib::IEnumerator* Await() { return AsEnumerator(AwaitBody(this)); }

    // Returns a plain number, so starting it by name runs an ordinary method that gives no
    // enumerator to step.
    int32_t NotACoroutine() { return 3; }
};

MRT_CLASS(Runner, QE::MonoBehaviour, "Game.dll", "CoroutineTests", "Runner")
{
    c.Method<&Runner::Update>("Update");
    c.Method<&Runner::LateUpdate>("LateUpdate");
    c.Method<&Runner::Nulls>("Nulls");
    c.Method<&Runner::ZeroSeconds>("ZeroSeconds");
    c.Method<&Runner::Outer>("Outer");
    c.Method<&Runner::Immediate>("Immediate");
    c.Method<&Runner::Await>("Await");
    c.Method<&Runner::NotACoroutine>("NotACoroutine");
}
} // namespace coroutines

namespace
{
using Events = std::vector<std::string>;

class CoroutineTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_GameObject = &NewGameObject("Runner");
        m_Behaviour = AddScript(*m_GameObject, mrt::GetClass<coroutines::Runner>());
        ASSERT_NE(m_Behaviour, nullptr);
        // One frame is run and its events are thrown away, so that each test begins with a
        // behaviour that has already been through a frame and with an empty event list.
        RunFrame();
        TakeEvents();
        m_CoroutinesBefore = GetLiveCoroutineCount();
    }
    // The order matters. Destroying the game object stops what still runs, releasing the kept
    // wrappers then drops the managed references, and only after both can the live count be back
    // at its starting value. A higher count means a leaked record.
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyNow(*m_GameObject);
        for (ScriptingObjectPtr wrapper : coroutines::g_Wrappers)
            ReleaseCoroutine(GetCoroutineFromObject(wrapper));
        coroutines::g_Wrappers.clear();
        EXPECT_EQ(GetLiveCoroutineCount(), m_CoroutinesBefore);
        BehaviourTest::TearDown();
    }

    // Starts by method name and keeps the wrapper. Tests that release a record themselves must
    // call StartCoroutine directly, or TearDown would release it a second time.
    static ScriptingObjectPtr Start(MonoBehaviour& behaviour, const char* name, ScriptingObjectPtr argument)
    {
        return coroutines::Keep(StartCoroutine(behaviour, name, argument));
    }

    Quarn::GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int m_CoroutinesBefore = 0;
};

// The start call runs the first step at once. Each later step runs in the delayed calls between
// Update and LateUpdate, so two yields need two frames and the third frame records nothing from
// the coroutine.
TEST_F(CoroutineTest, YieldNullResumesAfterTheNextFramesUpdate)
{
    EXPECT_NE(Start(*m_Behaviour, "Nulls", nullptr), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"nulls:0"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "nulls:1", "LateUpdate"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "nulls:2", "LateUpdate"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "LateUpdate"}));
}

TEST_F(CoroutineTest, WaitForZeroSecondsResumesNextFrameNotThisOne)
{
    EXPECT_NE(Start(*m_Behaviour, "ZeroSeconds", nullptr), nullptr);
    // The passes of this frame do not resume it.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(TakeEvents(), (Events{"seconds:0"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "seconds:1", "LateUpdate"}));
}

// The outer body goes on in the same pass in which the inner one finishes, with "outer:1" directly
// after "inner:1", and does not lose a further frame.
TEST_F(CoroutineTest, NestedCoroutineResumesItsWaiterInItsLastStep)
{
    EXPECT_NE(Start(*m_Behaviour, "Outer", nullptr), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"outer:0", "inner:0"}));
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "inner:1", "outer:1", "LateUpdate"}));
}

// A body that ends in its first step leaves no record behind, hence the unchanged live count,
// although its "immediate" event shows that it did run. Only the unknown method name is expected
// to log an error.
TEST_F(CoroutineTest, FinishedOrPlainMethodsAnswerNull)
{
    EXPECT_EQ(Start(*m_Behaviour, "Immediate", nullptr), nullptr);
    EXPECT_EQ(Start(*m_Behaviour, "NotACoroutine", nullptr), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"immediate"}));
    EXPECT_EQ(GetLiveCoroutineCount(), m_CoroutinesBefore);
    EXPECT_EQ(Start(*m_Behaviour, "Missing", nullptr), nullptr);
    EXPECT_EQ(scenetest::CountLog("Coroutine 'Missing' couldn't be started!"), 1);
}

TEST_F(CoroutineTest, StopByNameAndByObject)
{
    Start(*m_Behaviour, "Nulls", nullptr);
    ScriptingObjectPtr second = Start(*m_Behaviour, "ZeroSeconds", nullptr);
    ASSERT_NE(second, nullptr);
    TakeEvents();
    StopCoroutine(*m_Behaviour, "Nulls");
    StopCoroutineFromObject(*m_Behaviour, second);
    // Both coroutines would have resumed in this frame, so the missing "nulls:1" and "seconds:1"
    // prove that both ways of stopping worked.
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "LateUpdate"}));
    // The managed object keeps its finished record until it is finalized.
    EXPECT_TRUE(GetCoroutineFromObject(second)->doneRunning);
}

TEST_F(CoroutineTest, DisablingKeepsCoroutinesDeactivatingAndDestroyingStopThem)
{
    Start(*m_Behaviour, "Nulls", nullptr);
    TakeEvents();
    m_Behaviour->SetEnabled(false);
    RunFrame();
    // The disabled behaviour gets no Update or LateUpdate, yet its coroutine still moves on by one
    // step.
    EXPECT_EQ(TakeEvents(), (Events{"nulls:1"}));
    m_Behaviour->SetEnabled(true);
    m_GameObject->SetActive(false);
    RunFrame();
    EXPECT_TRUE(TakeEvents().empty());
    m_GameObject->SetActive(true);

    Start(*m_Behaviour, "Nulls", nullptr);
    DestroyObjectFromScripting(m_GameObject->GetInstanceID(), 0.0f);
    // TearDown destroys whatever this points at, so it must be null once the object is gone.
    m_GameObject = nullptr;
    TakeEvents();
    // Two frames are as many as "Nulls" would need to reach its end, so no step could still be
    // outstanding.
    RunFrame();
    RunFrame();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(scenetest::CountLog("Coroutine continue failure"), 0);
}

TEST_F(CoroutineTest, InactiveGameObjectStartsNothing)
{
    m_GameObject->SetActive(false);
    EXPECT_EQ(Start(*m_Behaviour, "Nulls", nullptr), nullptr);
    EXPECT_EQ(scenetest::CountLog("Coroutine 'Nulls' couldn't be started because the the game object 'Runner' is inactive!"),
              1);
    // Not even the first step runs, since the start is refused before the body is entered.
    EXPECT_TRUE(TakeEvents().empty());
}
TEST_F(CoroutineTest, OnlyTheMainThreadReleasesARecord)
{
    // Not passed through Keep, because this test releases the record itself.
    ScriptingObjectPtr wrapper = StartCoroutine(*m_Behaviour, "Nulls", nullptr);
    Coroutine* record = GetCoroutineFromObject(wrapper);
    ASSERT_NE(record, nullptr);
    std::thread finalizer([record] { ReleaseCoroutine(record); });
    // Joining first makes sure the other thread has finished its release call before the flag is
    // read.
    finalizer.join();
    EXPECT_EQ(record->isReferencedByManaged, 1);
    ReleaseCoroutine(record);
    // The record can still be read after the release because its coroutine is waiting at a yield.
    // The two frames below run "Nulls" to its end, and then the record goes.
    EXPECT_EQ(record->isReferencedByManaged, 0);
    // The record frees itself when it finishes.
    RunFrame();
    RunFrame();
    EXPECT_EQ(GetLiveCoroutineCount(), m_CoroutinesBefore);
}
} // namespace

namespace
{
// Stores the bare pointer and takes no reference, so the reference counts in the tests are made up
// of the test's own reference and that of a waiting coroutine.
QE::AsyncOperation* Handle(::AsyncOperation* operation)
{
    auto* handle = static_cast<QE::AsyncOperation*>(mrt::ObjectNew(mrt::GetClass<QE::AsyncOperation>()));
    handle->m_Ptr = operation;
    return handle;
}

TEST_F(CoroutineTest, AYieldedOperationResumesTheCoroutineWhenItCompletes)
{
    auto* operation = new coroutines::ManualOperation;
    coroutines::g_Yielded = Handle(operation);
    EXPECT_NE(Start(*m_Behaviour, "Await", nullptr), nullptr);
    // One reference belongs to the test and one to the waiting coroutine. The count drops back to
    // 1 when the wait completes.
    EXPECT_EQ(operation->GetRefCount(), 2);
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "LateUpdate", "Update", "LateUpdate"}));

    // A second coroutine yielding the same operation is refused and goes on
    // next frame.
    scenetest::ClearLog();
    Start(*m_Behaviour, "Await", nullptr);
    EXPECT_EQ(scenetest::CountLog("This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once."),
              1);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "await:1", "LateUpdate"}));

    // Completion resumes the first one at once and lets go of the operation.
    operation->done = true;
    // No frame is run here: the waiting coroutine records "await:1" from within this call.
    operation->RunCompletionCallback();
    EXPECT_EQ(TakeEvents(), (Events{"await:1"}));
    EXPECT_EQ(operation->GetRefCount(), 1);

    // A finished operation resumes next frame.
    Start(*m_Behaviour, "Await", nullptr);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "await:1", "LateUpdate"}));
    operation->Release();
}

// A request that counts its destruction.
struct CountedRequest : HandFedWWW
{
    explicit CountedRequest(int* destroyed) : HandFedWWW("http://host/wait", false, 0, 0, 0), destroyed(destroyed) {}
    // Writes through the pointer it was given, so the counter must outlive the request.
    ~CountedRequest() override { ++*destroyed; }
    int* destroyed;
};

QE::WWW* RequestHandle(::WWW* request)
{
    auto* handle = static_cast<QE::WWW*>(mrt::ObjectNew(mrt::GetClass<QE::WWW>()));
    handle->m_Ptr = request;
    return handle;
}

TEST_F(CoroutineTest, AYieldedRequestResumesTheCoroutineAFrameAfterItIsDone)
{
    int destroyed = 0;
    CountedRequest* request = QuarnNew<CountedRequest>(kMemNetwork, &destroyed);
    coroutines::g_Yielded = RequestHandle(request);
    Start(*m_Behaviour, "Await", nullptr);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "LateUpdate"}));
    request->FeedWebStream("body", 4, true);
    // The test gives up its own reference while the coroutine still waits, so from here on the
    // wait alone keeps the request alive.
    request->Release();
    EXPECT_EQ(destroyed, 0) << "the wait holds a reference";
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Update", "await:1", "LateUpdate"}));
    EXPECT_EQ(destroyed, 1) << "released once the coroutine went on";

    // A handle without a native request takes no reference: the coroutine ends.
    coroutines::g_Yielded = RequestHandle(nullptr);
    Start(*m_Behaviour, "Await", nullptr);
    RunFrame();
    // "await:1" is missing: the body is not resumed after yielding the empty handle.
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "LateUpdate"}));
}

TEST_F(CoroutineTest, StoppingAllCoroutinesDropsAPendingRequestWait)
{
    int destroyed = 0;
    CountedRequest* request = QuarnNew<CountedRequest>(kMemNetwork, &destroyed);
    coroutines::g_Yielded = RequestHandle(request);
    Start(*m_Behaviour, "Await", nullptr);
    request->Release();
    // The test's reference is already gone, so dropping the wait destroys the request at once,
    // before another frame runs.
    StopAllCoroutines(*m_Behaviour);
    EXPECT_EQ(destroyed, 1) << "the wait's reference went with it";
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "LateUpdate"}));
}

TEST_F(CoroutineTest, StoppingACoroutineThatWaitsForAnOperationForgetsItsContinuation)
{
    auto* operation = new coroutines::ManualOperation;
    coroutines::g_Yielded = Handle(operation);
    Start(*m_Behaviour, "Await", nullptr);
    StopCoroutine(*m_Behaviour, "Await");
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->done = true;
    // Completing the operation after the stop must not wake the body, so only "await:0" is
    // expected from it.
    operation->RunCompletionCallback();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "Update", "LateUpdate"}));
    operation->Release();
}

TEST_F(CoroutineTest, StoppingByNameStopsTheOldestCoroutineOfTheMethod)
{
    auto* older = new coroutines::ManualOperation;
    auto* newer = new coroutines::ManualOperation;
    coroutines::g_Yielded = Handle(older);
    Start(*m_Behaviour, "Await", nullptr);
    // Each coroutine picked up its own operation in its first step, so switching the global
    // between the starts gives two independent waits that can be told apart by their callbacks.
    coroutines::g_Yielded = Handle(newer);
    Start(*m_Behaviour, "Await", nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"await:0", "await:0"}));

    StopCoroutine(*m_Behaviour, "Await");
    EXPECT_FALSE(older->HasCompletionCallback()) << "the one started first is stopped";
    EXPECT_TRUE(newer->HasCompletionCallback()) << "the one started last keeps waiting";
    older->done = true;
    older->RunCompletionCallback();
    EXPECT_TRUE(TakeEvents().empty());
    newer->done = true;
    newer->RunCompletionCallback();
    EXPECT_EQ(TakeEvents(), (Events{"await:1"}));
    older->Release();
    newer->Release();
}
} // namespace
