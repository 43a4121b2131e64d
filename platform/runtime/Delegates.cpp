// Delegates: single entries and multicast invocation lists.
#include "platform/runtime/MrtInternal.h"

namespace mrt
{
namespace
{
// Creates, combines, removes and invokes delegates. A single delegate carries its own method and
// target; a multicast one holds a flat invocation list of at least two single entries.
// DelegateEntryCount and DelegateEntry hide that difference, and combining, removing and invoking
// are written on top of them. Existing delegates are not modified: combining and removing build a
// new one or return an operand or entry, so an invocation under way keeps its list.
MulticastDelegate* NewDelegateObject(Class* delegateClass)
{
    if (delegateClass == nullptr || !ClassIsSubclassOf(delegateClass, GetClass<MulticastDelegate>(), false))
        return nullptr;
    return static_cast<MulticastDelegate*>(ObjectNew(delegateClass));
}

// Compares by method and target identity, so two separately created delegates to the same method
// and object count as the same entry.
bool SameEntry(const Delegate* a, const Delegate* b)
{
    return a->method == b->method && a->target == b->target;
}

// A delegate of the class of `like` over count entries, entry(i) giving the
// i-th (none: null). The entries go straight into the new invocation list:
// adding or removing a handler makes no list of its own on the side.
template <typename EntryFn>
Delegate* FromEntries(const Delegate* like, int32_t count, EntryFn entry)
{
    if (count == 0)
        return nullptr;
    // A lone entry is returned as it is, which keeps the rule that an invocation list has two or
    // more entries.
    if (count == 1)
        return entry(0);
    MulticastDelegate* d = NewDelegateObject(like->klass);
    if (d == nullptr)
        return nullptr;
    auto* list = ArrayNewOf<Delegate*>(GetClass<Delegate>(), count);
    for (int32_t i = 0; i < count; ++i)
        list->Items()[i] = entry(i);
    // The new delegate's own fields mirror its last entry.
    const Delegate* last = list->Items()[count - 1];
    d->methodPointer = last->methodPointer;
    d->target = last->target;
    d->method = last->method;
    d->invocationList = list;
    return d;
}
} // namespace

Delegate* DelegateNew(Class* delegateClass, Object* target, const MethodInfo* method)
{
    if (method == nullptr)
        return nullptr;
    if (!(method->flags & kMethodStatic))
    {
        if (target == nullptr)
            RaiseFromName(GetCorlib(), "System", "ArgumentException", "Delegate to an instance method cannot have null 'this'.");
        // The override is resolved now, from the target's class, so invoking later needs no
        // virtual lookup.
        method = ObjectGetVirtualMethod(target, method);
    }
    MulticastDelegate* d = NewDelegateObject(delegateClass);
    if (d == nullptr)
        return nullptr;
    d->methodPointer = method->methodPointer;
    d->target = target;
    d->method = method;
    return d;
}

int32_t DelegateEntryCount(const Delegate* d)
{
    if (d == nullptr)
        return 0;
    const auto* m = static_cast<const MulticastDelegate*>(d);
    // The cast relies on delegates being made by NewDelegateObject, which accepts multicast
    // classes only.
    return m->invocationList != nullptr ? m->invocationList->Length() : 1;
}

Delegate* DelegateEntry(Delegate* d, int32_t index)
{
    if (d == nullptr)
        return nullptr;
    auto* m = static_cast<MulticastDelegate*>(d);
    if (m->invocationList == nullptr)
        return index == 0 ? d : nullptr;
    return index >= 0 && index < m->invocationList->Length() ? m->invocationList->Items()[index] : nullptr;
}

Delegate* DelegateCombine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->klass != b->klass)
        RaiseFromName(GetCorlib(), "System", "ArgumentException", "Delegates must be of the same type.");
    // With a = [x, y] and b = [z], indices 0 and 1 come from a and index 2 reads entry 0 of b,
    // giving [x, y, z].
    const int32_t na = DelegateEntryCount(a), nb = DelegateEntryCount(b);
    // a and b stay referenced from this frame while the new list is built.
    return FromEntries(a, na + nb, [&](int32_t i) { return i < na ? DelegateEntry(a, i) : DelegateEntry(b, i - na); });
}

Delegate* DelegateRemove(Delegate* source, Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    // Searching from the end, [x, y, x, y] minus [x, y] matches at start 2 and leaves the first
    // two entries. If value is longer than source, start is negative and source is returned.
    // Removing everything gives null.
    const int32_t ns = DelegateEntryCount(source), nv = DelegateEntryCount(value);
    // Removes the last occurrence of value's invocation list as a sequence.
    for (int32_t start = ns - nv; start >= 0; --start)
    {
        bool match = true;
        for (int32_t i = 0; i < nv && match; ++i)
            match = SameEntry(DelegateEntry(source, start + i), DelegateEntry(value, i));
        if (!match)
            continue;
        return FromEntries(source, ns - nv,
                           [&](int32_t i) { return DelegateEntry(source, i < start ? i : i + nv); });
    }
    return source;
}

// Calls the entries in order with the same arguments and returns the last result. The first
// exception ends the run, so later entries are not called.
Object* DelegateInvokeDynamic(Delegate* d, void** args, Exception** exc)
{
    if (exc != nullptr)
        *exc = nullptr;
    Object* result = nullptr;
    const int32_t count = DelegateEntryCount(d);
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* entry = DelegateEntry(d, i);
        Exception* thrown = nullptr;
        result = Invoke(entry->method, (entry->method->flags & kMethodStatic) ? nullptr : entry->target, args, &thrown);
        if (thrown != nullptr)
        {
            if (exc != nullptr)
                *exc = thrown;
            return nullptr;
        }
    }
    return result;
}
} // namespace mrt
