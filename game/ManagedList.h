/*
 * These templates keep a list as a backing array plus a size: slots below the size hold elements,
 * and the rest are spare. Reads and removals are bounded by the size, not by the array's length,
 * and appending swaps in a larger array when the spare slots run out.
 */
#pragma once
// The growable list (System.Collections.Generic.List`1) as the game's code
// uses it: new, append, remove, search by index. Elements are managed
// references; the version counts changes as the class library's does.
#include "platform/runtime/MrtCorlib.h"
#include <algorithm>
#include <cstdint>

namespace Game
{
template<class T>
mrt::corlib::List<T*>* NewList()
{
    auto* list = static_cast<mrt::corlib::List<T*>*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<T*>>()));
    list->Constructor();
    return list;
}

template<class T>
int32_t ListCount(const mrt::corlib::List<T*>* list)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    return list->size;
}

// The index is checked against the size because a spare slot would otherwise read as a valid null
// element.
template<class T>
T* ListAt(mrt::corlib::List<T*>* list, int32_t index)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    if (index < 0 || index >= list->size)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentOutOfRangeException", "index");
    return list->items->Items()[index];
}

template<class T>
void ListAdd(mrt::corlib::List<T*>* list, T* item)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    mrt::ArrayOf<T*>* array = list->items;
    if (list->size == int32_t(array->Length()))
    {
        // Doubling with a floor of four takes a length of 0 to 4, then 8. The 64-bit product
        // cannot overflow.
        mrt::ArrayOf<T*>* grown =
            mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), std::max<int64_t>(4, 2 * int64_t(array->Length())));
        std::copy(array->Items(), array->Items() + list->size, grown->Items());
        list->items = grown;
    }
    list->items->Items()[list->size++] = item;
    ++list->version;
}

// Compares references, not contents, and gives the first match or -1.
template<class T>
int32_t ListIndexOf(mrt::corlib::List<T*>* list, const T* item)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    for (int32_t i = 0; i < list->size; ++i)
        if (list->items->Items()[i] == item)
            return i;
    return -1;
}

template<class T>
void ListRemoveAt(mrt::corlib::List<T*>* list, int32_t index)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    if (index < 0 || index >= list->size)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentOutOfRangeException", "index");
    T** items = list->items->Items();
    // Removing index 1 of a, b, c, d shifts c and d down, then nulls the fourth slot so that the
    // array no longer holds d.
    std::copy(items + index + 1, items + list->size, items + index);
    items[--list->size] = nullptr;
    ++list->version;
}

template<class T>
void ListClear(mrt::corlib::List<T*>* list)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    std::fill(list->items->Items(), list->items->Items() + list->size, nullptr);
    list->size = 0;
    ++list->version;
}
} // namespace Game
