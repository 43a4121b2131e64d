#pragma once
// The runtime's checked member access as the game's code writes it: a null
// reference raises the runtime's null-reference error.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
template<class T>
T* Checked(T* reference)
{
    if (reference == nullptr)
        mrt::RaiseNullReference();
    return reference;
}

// A method the class declares itself, by name and parameter count, looked up
// for a call through the virtual table; a missing one raises the runtime's
// missing-method error.
inline const mrt::MethodInfo* RequiredMethod(const mrt::Class* klass, const char* name, int parameters)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(klass, name, parameters, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}
} // namespace Game

namespace Game
{
// A delegate of type D bound to the target's own method of that name and
// parameter count.
template<class D, class C>
D* BoundDelegate(C* target, const char* method, int parameters)
{
    return static_cast<D*>(
        mrt::DelegateNew(mrt::GetClass<D>(), target, RequiredMethod(mrt::GetClass<C>(), method, parameters)));
}
} // namespace Game
