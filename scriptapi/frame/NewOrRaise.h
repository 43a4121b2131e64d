#pragma once
#include "platform/runtime/MrtRegistry.h"

// A new managed object of the API class T, without running a constructor; a
// failed allocation raises NullReferenceException.
template<class T>
T* NewOrRaise()
{
    T* created = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    if (created == nullptr)
        mrt::RaiseNullReference();
    return created;
}

// The pointer itself; a null one raises NullReferenceException, as a managed
// member access through null would.
template<class T>
T* NotNull(T* pointer)
{
    if (pointer == nullptr)
        mrt::RaiseNullReference();
    return pointer;
}
