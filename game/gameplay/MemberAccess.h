#pragma once
// Callables made by name at run time: the property N of an object is the pair
// of methods "get_N" and "set_N" that its run-time class (or a base class)
// registered, with the value type as result or argument. The callable is
// bound to the object and calls the method through its invoker.
#include "platform/runtime/MrtRegistry.h"
#include <cstdint>

namespace Game
{
struct MemberAccessor : mrt::Object
{
    mrt::Object* target;
    void* method; // the MethodInfo of the accessor

    const mrt::MethodInfo* Method() const { return static_cast<const mrt::MethodInfo*>(method); }

    template<class T>
    void Set(T value)
    {
        void* args[1] = {&value};
        Run(args);
    }

    template<class T>
    T Get()
    {
        mrt::Object* boxed = Run(nullptr);
        if (boxed == nullptr)
            mrt::RaiseNullReference();
        return *static_cast<T*>(mrt::Unbox(boxed));
    }

private:
    mrt::Object* Run(void** args);
};

namespace detail
{
// The accessor of the object's class named prefix + name whose argument
// (setter) or result (getter) is of the class given; logs and answers none
// when there is none. A null object raises NullReferenceException.
MemberAccessor* MakeMemberAccessor(mrt::Object* target, mrt::String* name, mrt::Class* valueClass, bool setter);
} // namespace detail

template<class T>
MemberAccessor* MemberSetterFor(mrt::Object* target, mrt::String* name)
{
    return detail::MakeMemberAccessor(target, name, mrt::GetClass<T>(), true);
}

template<class T>
MemberAccessor* MemberGetterFor(mrt::Object* target, mrt::String* name)
{
    return detail::MakeMemberAccessor(target, name, mrt::GetClass<T>(), false);
}
} // namespace Game
