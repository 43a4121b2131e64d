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
} // namespace Game
