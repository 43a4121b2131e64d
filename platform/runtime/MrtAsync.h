#pragma once
// Asynchronous delegate calls: BeginInvoke runs a delegate's invocation list
// on a runtime worker thread; EndInvoke waits for it and hands back its result
// or rethrows its exception. The class library's side of it: the interface
// System.IAsyncResult, the delegate System.AsyncCallback and the result class.
#include "platform/runtime/MrtCorlib.h"
#include <type_traits>

namespace mrt
{
namespace corlib
{
struct IAsyncResult : Interface {};

// AsyncCallback (IAsyncResult): run once, on the worker thread, after the call
// has completed.
struct AsyncCallback : MulticastDelegate
{
    void Invoke(IAsyncResult* result);
};

// The state of one asynchronous call.
struct AsyncResult : Object
{
    Object* asyncState;       // +16 the caller's state object
    Delegate* asyncDelegate;  // +24 the delegate BeginInvoke was called on
    AsyncCallback* callback;  // +32
    ArrayOf<Object*>* args;   // +40 the arguments, value types boxed
    Object* returnValue;      // +48 the boxed result of the last entry
    Exception* exception;     // +56 the exception a call raised
    ManagedThread* worker;    // +64 the thread that runs the call
    int32_t completed;        // +72 read and written atomically
    int32_t endInvokeCalled;  // +76 read and written atomically

    bool get_IsCompleted();
    Object* get_AsyncState() { return asyncState; }
    IAsyncResult* AsInterface() { return reinterpret_cast<IAsyncResult*>(this); }
};
} // namespace corlib

// Starts the delegate's invocation list on a runtime worker thread with the
// given arguments (one per parameter; value types boxed) and answers the
// call's result object. The worker calls the entries in order and stops at the
// first exception, which it keeps for EndInvoke; then it marks the call
// completed and runs the callback (when given) with the result object. A null
// delegate raises ArgumentNullException; arguments that do not fit the
// delegate's parameters raise ArgumentException; by-reference parameters
// raise NotSupportedException.
corlib::AsyncResult* DelegateBeginInvoke(Delegate* d, ArrayOf<Object*>* args, corlib::AsyncCallback* callback,
                                         Object* state);
// Waits until the call of result has completed and answers the boxed result
// of its last entry (null for no result), or raises the exception the call
// raised. A result that another delegate's BeginInvoke answered, or a second
// EndInvoke on one result, raise InvalidOperationException; a null or foreign
// result object ArgumentNullException / ArgumentException.
Object* DelegateEndInvoke(Delegate* d, Object* result);
// Waits until no asynchronous call is queued or running and every worker
// thread has ended (shutdown and tests).
void DelegateAsyncWaitIdle();

// Typed forms for compiled delegate classes.
template<class A>
Object* BoxArgument(A value)
{
    static_assert(!std::is_reference_v<A>, "asynchronous calls take no by-reference parameters");
    if constexpr (IsManagedPointer<A>())
        return reinterpret_cast<Object*>(value);
    else
        return Box(TypeRefOf<A>().resolve(), &value);
}

template<class... A>
corlib::IAsyncResult* BeginInvokeDelegate(Delegate* d, A... args, corlib::AsyncCallback* callback, Object* state)
{
    auto* boxed = ArrayNewOf<Object*>(GetClass<Object>(), static_cast<int64_t>(sizeof...(A)));
    [[maybe_unused]] int32_t i = 0;
    ((boxed->Items()[i++] = BoxArgument<A>(args)), ...);
    return DelegateBeginInvoke(d, boxed, callback, state)->AsInterface();
}

template<class R>
R EndInvokeDelegate(Delegate* d, corlib::IAsyncResult* result)
{
    Object* value = DelegateEndInvoke(d, reinterpret_cast<Object*>(result));
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (IsManagedPointer<R>())
        return reinterpret_cast<R>(value);
    else
        return *static_cast<R*>(Unbox(value));
}

// BeginInvoke (arguments..., AsyncCallback, object) and EndInvoke (IAsyncResult)
// of a delegate class D whose Invoke has the signature Sig.
template<class D, class Sig> struct AsyncInvokeMethods;
template<class D, class R, class... A>
struct AsyncInvokeMethods<D, R(A...)> : D
{
    corlib::IAsyncResult* BeginInvoke(A... args, corlib::AsyncCallback* callback, Object* state)
    {
        return BeginInvokeDelegate<A...>(this, args..., callback, state);
    }
    R EndInvoke(corlib::IAsyncResult* result) { return EndInvokeDelegate<R>(this, result); }
};

// Registers BeginInvoke and EndInvoke on delegate class D with Invoke signature
// Sig, from D's registration block: RegisterAsyncInvoke<void(String*, int32_t)>(c);
template<class Sig, class D>
void RegisterAsyncInvoke(ClassBuilder<D>& c)
{
    constexpr uint16_t flags = kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodHideBySig;
    c.template Method<&AsyncInvokeMethods<D, Sig>::BeginInvoke>("BeginInvoke", flags);
    c.template Method<&AsyncInvokeMethods<D, Sig>::EndInvoke>("EndInvoke", flags);
}
} // namespace mrt
