// Asynchronous delegate calls: BeginInvoke / EndInvoke on runtime workers.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtAsync.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace rtt;

namespace
{
// A delegate (string, int) without result.
struct Notify : mrt::MulticastDelegate {};

std::string g_Log; // written by the worker, read after EndInvoke
std::atomic<int> g_Calls{0};

// Opened by the test thread; a gated call waits for it (bounded).
std::mutex g_GateLock;
std::condition_variable g_GateChanged;
bool g_GateOpen = false;

void First(mrt::String* s, int32_t v) { g_Log += "1" + Utf8(s) + std::to_string(v) + " "; }
void Second(mrt::String* s, int32_t v) { g_Log += "2" + Utf8(s) + std::to_string(v) + " "; }
void Count(mrt::String*, int32_t) { ++g_Calls; }
void Fail(mrt::String* s, int32_t)
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "FormatException", Utf8(s).c_str());
}
void Gated(mrt::String*, int32_t v)
{
    std::unique_lock<std::mutex> lock(g_GateLock);
    g_GateChanged.wait_for(lock, std::chrono::seconds(5), [] { return g_GateOpen; });
    g_Log += "gated" + std::to_string(v);
}

// The AsyncCallback: counts, keeps what it saw and ends the call itself.
struct CallbackSeen
{
    int runs = 0;
    mrt::Object* state = nullptr;
    bool completed = false;
    bool endedInside = false;
};
CallbackSeen g_Seen;
Notify* g_CallbackDelegate = nullptr;

void OnDone(mrt::corlib::IAsyncResult* result)
{
    auto* r = reinterpret_cast<mrt::corlib::AsyncResult*>(result);
    ++g_Seen.runs;
    g_Seen.state = r->get_AsyncState();
    g_Seen.completed = r->get_IsCompleted();
    mrt::EndInvokeDelegate<void>(g_CallbackDelegate, result); // does not block: the call has completed
    g_Seen.endedInside = true;
}

struct AsyncHelpers : mrt::Object {};
} // namespace

MRT_CLASS(Notify, mrt::MulticastDelegate, "Tests.dll", "Zoo", "Notify") { mrt::RegisterAsyncInvoke<void(mrt::String*, int32_t)>(c); }
MRT_CLASS(AsyncHelpers, mrt::Object, "Tests.dll", "Zoo", "AsyncHelpers")
{
    c.Method<&First>("First");
    c.Method<&Second>("Second");
    c.Method<&Count>("Count");
    c.Method<&Fail>("Fail");
    c.Method<&Gated>("Gated");
    c.Method<&OnDone>("OnDone");
}

namespace
{
class AsyncDelegates : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        g_Log.clear();
        g_Calls = 0;
        g_Seen = CallbackSeen();
        g_GateOpen = false;
    }
    void TearDown() override { mrt::DelegateAsyncWaitIdle(); }

    static Notify* Make(const char* method)
    {
        return static_cast<Notify*>(mrt::DelegateNew(mrt::GetClass<Notify>(), nullptr,
                                                     mrt::ClassFindMethod(mrt::GetClass<AsyncHelpers>(), method, -1, 0)));
    }
    static Notify* Combine(mrt::Delegate* a, mrt::Delegate* b) { return static_cast<Notify*>(mrt::DelegateCombine(a, b)); }
    static mrt::corlib::IAsyncResult* Begin(Notify* d, const char* text, int32_t value,
                                            mrt::corlib::AsyncCallback* callback = nullptr, mrt::Object* state = nullptr)
    {
        return mrt::BeginInvokeDelegate<mrt::String*, int32_t>(d, mrt::StringNew(text), value, callback, state);
    }
    static mrt::corlib::AsyncResult* Result(mrt::corlib::IAsyncResult* r) { return reinterpret_cast<mrt::corlib::AsyncResult*>(r); }

    // The name of the managed exception f raises, or "" when it raises none.
    template<class F>
    static std::string Raised(F f)
    {
        try
        {
            f();
        }
        catch (const mrt::ManagedException& e)
        {
            return e.Get()->klass->name;
        }
        return "";
    }
};
} // namespace

TEST_F(AsyncDelegates, EndInvokeReturnsAfterTheCallsRanInOrder)
{
    Notify* d = Combine(Combine(Make("First"), Make("Second")), Make("First"));
    mrt::corlib::IAsyncResult* r = Begin(d, "x", 7);
    mrt::EndInvokeDelegate<void>(d, r);
    EXPECT_EQ(g_Log, "1x7 2x7 1x7 ");
    EXPECT_TRUE(Result(r)->get_IsCompleted());
    EXPECT_NE(Result(r)->worker, mrt::ThreadCurrent()); // ran on a worker thread
}

TEST_F(AsyncDelegates, EndInvokeWaitsForARunningCall)
{
    Notify* d = Make("Gated");
    mrt::corlib::IAsyncResult* r = Begin(d, "", 3);
    EXPECT_FALSE(Result(r)->get_IsCompleted()); // held at the gate
    {
        std::lock_guard<std::mutex> lock(g_GateLock);
        g_GateOpen = true;
    }
    g_GateChanged.notify_all();
    mrt::EndInvokeDelegate<void>(d, r);
    EXPECT_EQ(g_Log, "gated3");
}

TEST_F(AsyncDelegates, AnExceptionOfACallComesBackFromEndInvoke)
{
    Notify* d = Combine(Combine(Make("First"), Make("Fail")), Make("Second"));
    mrt::corlib::IAsyncResult* r = Begin(d, "bad", 1);
    std::string message;
    try
    {
        mrt::EndInvokeDelegate<void>(d, r);
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "FormatException");
        message = Utf8(e.Get()->message);
    }
    EXPECT_EQ(message, "bad");
    EXPECT_EQ(g_Log, "1bad1 "); // the entries after the failing one did not run
}

TEST_F(AsyncDelegates, TheCallbackRunsOnceWithTheStateAfterCompletion)
{
    Notify* d = Make("First");
    g_CallbackDelegate = d;
    auto* callback = static_cast<mrt::corlib::AsyncCallback*>(
        mrt::DelegateNew(mrt::GetClass<mrt::corlib::AsyncCallback>(), nullptr,
                         mrt::ClassFindMethod(mrt::GetClass<AsyncHelpers>(), "OnDone", 1, 0)));
    mrt::Object* state = mrt::StringNew("state");
    mrt::corlib::IAsyncResult* r = Begin(d, "c", 2, callback, state);
    EXPECT_EQ(Result(r)->get_AsyncState(), state);
    mrt::DelegateAsyncWaitIdle(); // the callback has run and the worker ended
    EXPECT_EQ(g_Seen.runs, 1);
    EXPECT_EQ(g_Seen.state, state);
    EXPECT_TRUE(g_Seen.completed);
    EXPECT_TRUE(g_Seen.endedInside);
    EXPECT_EQ(g_Log, "1c2 ");
    EXPECT_EQ(Raised([&] { mrt::EndInvokeDelegate<void>(d, r); }), "InvalidOperationException"); // ended by the callback
}

TEST_F(AsyncDelegates, MisuseRaises)
{
    Notify* d = Make("First");
    Notify* other = Make("Second");
    mrt::corlib::IAsyncResult* r = Begin(d, "m", 0);
    EXPECT_EQ(Raised([&] { mrt::EndInvokeDelegate<void>(other, r); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { mrt::EndInvokeDelegate<void>(d, r); }), ""); // the mismatch used nothing up
    EXPECT_EQ(Raised([&] { mrt::EndInvokeDelegate<void>(d, r); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { mrt::DelegateEndInvoke(d, nullptr); }), "ArgumentNullException");
    EXPECT_EQ(Raised([&] { mrt::DelegateEndInvoke(d, mrt::StringNew("not a result")); }), "ArgumentException");
    EXPECT_EQ(Raised([&] { mrt::DelegateBeginInvoke(nullptr, nullptr, nullptr, nullptr); }), "ArgumentNullException");

    // Arguments that do not fit the parameters (string, int) are refused before anything runs.
    auto* one = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 1);
    EXPECT_EQ(Raised([&] { mrt::DelegateBeginInvoke(d, one, nullptr, nullptr); }), "ArgumentException");
    auto* two = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 2);
    EXPECT_EQ(Raised([&] { mrt::DelegateBeginInvoke(d, two, nullptr, nullptr); }), "ArgumentException"); // null int
    two->Items()[1] = mrt::StringNew("not an int");
    EXPECT_EQ(Raised([&] { mrt::DelegateBeginInvoke(d, two, nullptr, nullptr); }), "ArgumentException");
    EXPECT_EQ(g_Log, "1m0 ");
}

TEST_F(AsyncDelegates, MoreCallsThanWorkersAllComplete)
{
    Notify* d = Make("Count");
    constexpr int kCalls = 24;
    auto* results = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), kCalls); // keeps them reachable
    for (int i = 0; i < kCalls; ++i)
        results->Items()[i] = reinterpret_cast<mrt::Object*>(Begin(d, "n", i));
#if !defined(__SANITIZE_THREAD__)
    // Queued and running calls keep their arguments through a collection.
    // Not under the thread sanitizer: it holds back the signals the
    // collector stops running threads with.
    mrt::GCCollect();
#endif
    for (int i = 0; i < kCalls; ++i)
        mrt::EndInvokeDelegate<void>(d, reinterpret_cast<mrt::corlib::IAsyncResult*>(results->Items()[i]));
    EXPECT_EQ(g_Calls.load(), kCalls);
}
