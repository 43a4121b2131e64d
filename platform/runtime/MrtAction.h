#pragma once
// Calling delegates from compiled code, and the class library's generic
// one-argument delegate System.Action`1.
#include "platform/runtime/MrtCorlib.h"

namespace mrt
{
// Calls every entry of the delegate in order with one pointer per parameter
// (the object itself for a reference, the address of a value). An exception
// raised by an entry ends the call and travels on to the caller.
inline void InvokeDelegate(Delegate* d, void** args)
{
    Exception* thrown = nullptr;
    DelegateInvokeDynamic(d, args, &thrown);
    if (thrown != nullptr)
        Raise(thrown);
}

namespace corlib
{
// The open definition System.Action`1 and its instances.
struct ActionDefinition : MulticastDelegate {};

template<class T>
struct Action1 : MulticastDelegate
{
    void Invoke(T arg)
    {
        void* args[1];
        if constexpr (IsManagedPointer<T>())
            args[0] = arg;
        else
            args[0] = &arg;
        InvokeDelegate(this, args);
    }
};
} // namespace corlib
} // namespace mrt

// Registers the instance Action<T> of the class library's one-argument delegate.
#define MRT_ACTION_INSTANCE(T)                                                                                         \
    MRT_CLASS(::mrt::corlib::Action1<T>, ::mrt::MulticastDelegate, ::mrt::kCorlibImage, "System", "Action`1")          \
    {                                                                                                                  \
        c.GenericInstanceOf<::mrt::corlib::ActionDefinition, T>();                                                     \
        c.Method<&::mrt::corlib::Action1<T>::Invoke>("Invoke", ::mrt::kMethodPublic | ::mrt::kMethodVirtual |          \
                                                                   ::mrt::kMethodNewSlot | ::mrt::kMethodHideBySig); \
    }
