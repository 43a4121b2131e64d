// Asynchronous delegate calls on a small pool of runtime worker threads.
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtInternal.h"
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace mrt
{
void AsyncLinkAnchor() {}

namespace
{
// At most this many worker threads run at once; further calls wait in the
// queue. Each worker ends when it finds the queue empty.
constexpr size_t kMaxAsyncWorkers = 4;

struct AsyncPool
{
    std::mutex lock;
    std::condition_variable changed; // a call completed, or a worker ended
    std::deque<GCHandle> queue;      // strong handles on queued results
    std::vector<std::thread> workers;
    std::vector<std::thread::id> ended; // workers past their last use of the pool
    size_t alive = 0;                   // workers that still take calls from the queue
    size_t ending = 0;                  // workers that took their last call, not yet in ended
    size_t busy = 0;                    // workers running a call
};

AsyncPool& Pool()
{
    // Never destroyed: workers may still be ending while statics go away.
    static AsyncPool* pool = new AsyncPool();
    return *pool;
}

// Joins the workers that have ended; the caller holds the pool's lock.
void JoinEndedLocked(AsyncPool& p)
{
    for (std::thread::id id : p.ended)
        for (size_t i = 0; i < p.workers.size(); ++i)
            if (p.workers[i].get_id() == id)
            {
                p.workers[i].join();
                p.workers.erase(p.workers.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    p.ended.clear();
}

bool IsValueParameter(const Type* type)
{
    Class* k = ClassFromType(type);
    return k != nullptr && ClassIsValueType(k);
}

// Runs one call on the current (attached) worker thread.
void RunCall(corlib::AsyncResult* r)
{
    Delegate* d = r->asyncDelegate;
    const MethodInfo* method = DelegateEntry(d, 0)->method;
    const int32_t count = r->args != nullptr ? r->args->Length() : 0;
    std::vector<void*> args(static_cast<size_t>(count));
    Exception* thrown = nullptr;
    Object* value = nullptr;
    try
    {
        for (int32_t i = 0; i < count; ++i)
        {
            Object* a = r->args->Items()[i];
            args[static_cast<size_t>(i)] = IsValueParameter(method->parameters[i]) ? Unbox(a) : a;
        }
        value = DelegateInvokeDynamic(d, args.data(), &thrown);
    }
    catch (const ManagedException& e)
    {
        thrown = e.Get();
    }
    r->returnValue = value;
    r->exception = thrown;
}

void Complete(corlib::AsyncResult* r)
{
    AsyncPool& p = Pool();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        __atomic_store_n(&r->completed, 1, __ATOMIC_RELEASE);
    }
    p.changed.notify_all();
}

void RunCallback(corlib::AsyncResult* r)
{
    if (r->callback == nullptr)
        return;
    void* args[1] = {r};
    Exception* thrown = nullptr;
    try
    {
        DelegateInvokeDynamic(r->callback, args, &thrown);
    }
    catch (const ManagedException& e)
    {
        thrown = e.Get();
    }
    // Nobody waits for the callback: its exception goes to the domain's
    // unhandled-exception handlers.
    if (thrown != nullptr)
        ReportUnhandledException(thrown);
}

void WorkerMain()
{
    AsyncPool& p = Pool();
    ManagedThread* self = ThreadAttach(DomainGet());
    for (;;)
    {
        GCHandle handle = 0;
        {
            std::lock_guard<std::mutex> guard(p.lock);
            if (p.queue.empty())
            {
                // Decided under the lock, so a call queued from now on
                // starts a new worker.
                --p.alive;
                ++p.ending;
                break;
            }
            handle = p.queue.front();
            p.queue.pop_front();
            ++p.busy;
        }
        auto* r = static_cast<corlib::AsyncResult*>(GCHandleGetTarget(handle));
        if (self == nullptr)
        {
            // No thread slot: the call cannot run; EndInvoke reports it.
            Domain* domain = detail::CurrentDomain();
            r->exception = domain != nullptr ? domain->notAttached : nullptr;
            Complete(r);
        }
        else
        {
            __atomic_store_n(&r->worker, self, __ATOMIC_RELEASE);
            RunCall(r);
            Complete(r);
            RunCallback(r);
        }
        GCHandleFree(handle);
        std::lock_guard<std::mutex> guard(p.lock);
        --p.busy;
    }
    if (self != nullptr)
        ThreadDetach(self);
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.ended.push_back(std::this_thread::get_id());
        --p.ending;
    }
    p.changed.notify_all();
}

[[noreturn]] void RaiseNamed(const char* name, const char* message)
{
    RaiseFromName(GetCorlib(), "System", name, message);
}
} // namespace

bool corlib::AsyncResult::get_IsCompleted() { return __atomic_load_n(&completed, __ATOMIC_ACQUIRE) != 0; }

void corlib::AsyncCallback::Invoke(IAsyncResult* result)
{
    void* args[1] = {result};
    Exception* thrown = nullptr;
    DelegateInvokeDynamic(this, args, &thrown);
    if (thrown != nullptr)
        Raise(thrown);
}

corlib::AsyncResult* DelegateBeginInvoke(Delegate* d, ArrayOf<Object*>* args, corlib::AsyncCallback* callback,
                                         Object* state)
{
    if (d == nullptr)
        RaiseNamed("ArgumentNullException", "Value cannot be null.\nParameter name: delegate");
    const MethodInfo* method = DelegateEntry(d, 0)->method;
    const int32_t count = args != nullptr ? args->Length() : 0;
    if (method == nullptr || method->parameterCount != count)
        RaiseNamed("ArgumentException", "Parameter count mismatch.");
    for (int32_t i = 0; i < count; ++i)
    {
        if (method->parameters[i]->byref)
            RaiseNamed("NotSupportedException", "Asynchronous calls do not take by-reference parameters.");
        Object* a = args->Items()[i];
        Class* k = ClassFromType(method->parameters[i]);
        if (a == nullptr ? IsValueParameter(method->parameters[i]) : (k != nullptr && !ClassIsAssignableFrom(k, a->klass)))
            RaiseNamed("ArgumentException", "An argument does not match the delegate's parameter type.");
    }
    auto* r = static_cast<corlib::AsyncResult*>(ObjectNew(GetClass<corlib::AsyncResult>()));
    if (r == nullptr)
        RaiseNamed("InvalidOperationException", "The calling thread is not attached to the runtime.");
    r->asyncState = state;
    r->asyncDelegate = d;
    r->callback = callback;
    r->args = args;
    // The queue holds the result by a strong handle until a worker has run it.
    const GCHandle handle = GCHandleNew(r, false);
    AsyncPool& p = Pool();
    std::lock_guard<std::mutex> guard(p.lock);
    JoinEndedLocked(p);
    p.queue.push_back(handle);
    // A new worker when the free ones do not cover the queue (a call that
    // waits for another call it started still finds a worker, up to the limit).
    if (p.alive < kMaxAsyncWorkers && p.alive - p.busy < p.queue.size())
    {
        p.workers.emplace_back(&WorkerMain);
        ++p.alive;
    }
    return r;
}

Object* DelegateEndInvoke(Delegate* d, Object* result)
{
    if (result == nullptr)
        RaiseNamed("ArgumentNullException", "Value cannot be null.\nParameter name: result");
    auto* r = static_cast<corlib::AsyncResult*>(IsInstance(result, GetClass<corlib::AsyncResult>()));
    if (r == nullptr)
        RaiseNamed("ArgumentException", "The IAsyncResult object was not returned from BeginInvoke.");
    if (r->asyncDelegate != d)
        RaiseNamed("InvalidOperationException", "The IAsyncResult object provided does not match this delegate.");
    // Only the worker itself can find its own thread here, so the check is
    // exact for the one case that would wait forever.
    ManagedThread* worker = __atomic_load_n(&r->worker, __ATOMIC_ACQUIRE);
    if (!r->get_IsCompleted() && worker != nullptr && worker == ThreadCurrent())
        RaiseNamed("InvalidOperationException", "EndInvoke cannot wait for the call it is called from.");
    if (__atomic_exchange_n(&r->endInvokeCalled, 1, __ATOMIC_ACQ_REL) != 0)
        RaiseNamed("InvalidOperationException", "EndInvoke can only be called once for each asynchronous operation.");
    {
        AsyncPool& p = Pool();
        std::unique_lock<std::mutex> guard(p.lock);
        p.changed.wait(guard, [r] { return r->get_IsCompleted(); });
    }
    if (r->exception != nullptr)
        Raise(r->exception);
    return r->returnValue;
}

void DelegateAsyncWaitIdle()
{
    AsyncPool& p = Pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.changed.wait(guard, [&p] { return p.queue.empty() && p.alive == 0 && p.ending == 0; });
    JoinEndedLocked(p);
}

namespace
{
constexpr uint16_t kInterfaceMethod = kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodAbstract |
                                      kMethodHideBySig | kMethodSpecialName;
constexpr uint16_t kImplementation = kMethodPublic | kMethodVirtual | kMethodFinal | kMethodNewSlot |
                                     kMethodHideBySig | kMethodSpecialName;
} // namespace

MRT_INTERFACE(corlib::IAsyncResult, kCorlibImage, "System", "IAsyncResult")
{
    c.AbstractMethod<Object*()>("get_AsyncState", kInterfaceMethod);
    c.AbstractMethod<bool()>("get_IsCompleted", kInterfaceMethod);
}

MRT_CLASS(corlib::AsyncCallback, MulticastDelegate, kCorlibImage, "System", "AsyncCallback")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    c.Method<&corlib::AsyncCallback::Invoke>("Invoke", kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodHideBySig);
}

MRT_CLASS(corlib::AsyncResult, Object, kCorlibImage, "System.Runtime.Remoting.Messaging", "AsyncResult")
{
    c.Implements<corlib::IAsyncResult>();
    c.Field("async_state", &corlib::AsyncResult::asyncState, kFieldPrivate);
    c.Field("async_delegate", &corlib::AsyncResult::asyncDelegate, kFieldPrivate);
    c.Field("async_callback", &corlib::AsyncResult::callback, kFieldPrivate);
    c.Field("args", &corlib::AsyncResult::args, kFieldPrivate);
    c.Field("return_value", &corlib::AsyncResult::returnValue, kFieldPrivate);
    c.Field("exception", &corlib::AsyncResult::exception, kFieldPrivate);
    c.Field("worker", &corlib::AsyncResult::worker, kFieldPrivate);
    c.Field("completed", &corlib::AsyncResult::completed, kFieldPrivate);
    c.Field("endinvoke_called", &corlib::AsyncResult::endInvokeCalled, kFieldPrivate);
    c.Method<&corlib::AsyncResult::get_AsyncState>("get_AsyncState", kImplementation);
    c.Method<&corlib::AsyncResult::get_IsCompleted>("get_IsCompleted", kImplementation);
}
} // namespace mrt
