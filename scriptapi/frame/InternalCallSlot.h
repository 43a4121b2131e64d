#pragma once
// The cache slot of one internal call, as the compiled extern wrappers use it.
//
// A wrapper keeps one slot per internal call, filled on the first call with the
// function registered for it: looked up by the full managed name, then by the
// part before the parenthesis (the key natives are registered under). A name
// nobody registered raises MissingMethodException naming it, instead of
// calling through a null pointer.
#include <atomic>

struct InternalCallSlot
{
    const char* name;               // full managed name with its argument list
    std::atomic<void*> function{nullptr};

    explicit constexpr InternalCallSlot(const char* fullName) : name(fullName) {}
};

// The function of the slot, resolved once. Raises MissingMethodException when
// no function is registered under the name or its key.
void* ResolveInternalCallSlot(InternalCallSlot& slot);

template<class Fn>
inline Fn InternalCallFunction(InternalCallSlot& slot)
{
    void* function = slot.function.load(std::memory_order_acquire);
    if (function == nullptr)
        function = ResolveInternalCallSlot(slot);
    return reinterpret_cast<Fn>(function);
}
