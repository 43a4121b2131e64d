// Thread attachment: a thread that runs managed code is registered with the
// collector (its stack is scanned) and has a managed thread object.
#include "platform/runtime/MrtInternal.h"
#include <gc/gc.h>
#include <pthread.h>

namespace mrt
{
namespace
{
// The table doesn't grow: with this many threads attached, a further attach returns null until one
// detaches.
constexpr int kMaxThreads = 256;

struct ThreadSlot
{
    ManagedThread* thread; // root: the slots live in uncollectable memory
    pthread_t id;
    // GC_MALLOC_UNCOLLECTABLE returns cleared memory, so a new table starts with its slots free.
    uint8_t used;
    uint8_t registeredHere; // registered with the collector by the attach
};

struct ThreadTable
{
    std::mutex lock;
    ThreadSlot* slots = nullptr;
    pthread_t mainThread{};
    bool haveMain = false;
    int32_t nextId = 1;
};

// The table is allocated once and not deleted, so threads still running while static objects are
// destroyed can go on using it.
ThreadTable& Threads()
{
    static ThreadTable* table = new ThreadTable();
    return *table;
}

// These two are set and cleared together; null and -1 mean that the calling thread is not
// attached.
thread_local ManagedThread* t_Current = nullptr;
thread_local int t_Slot = -1;

// The caller must hold t.lock. Returns null, with no slot taken, if the table is full,
// registration fails or the thread object can't be allocated.
ManagedThread* AttachLocked(ThreadTable& t)
{
    if (t.slots == nullptr)
        t.slots = static_cast<ThreadSlot*>(GC_MALLOC_UNCOLLECTABLE(sizeof(ThreadSlot) * kMaxThreads));
    int free = -1;
    for (int i = 0; i < kMaxThreads && free < 0; ++i)
        if (!t.slots[i].used)
            free = i;
    if (free < 0)
        return nullptr;
    bool registered = false;
    // Registration comes before the allocation below, so that the collector scans this stack while
    // the new object is held by a local. A thread the collector already knows keeps registeredHere
    // at 0, and detaching leaves it registered.
    if (!GC_thread_is_registered())
    {
        GC_stack_base base;
        if (GC_get_stack_base(&base) != GC_SUCCESS || GC_register_my_thread(&base) != GC_SUCCESS)
            return nullptr;
        registered = true;
    }
    ManagedThread* thread = static_cast<ManagedThread*>(detail::AllocateInstance(GetClass<ManagedThread>()));
    if (thread == nullptr)
    {
        if (registered)
            GC_unregister_my_thread();
        return nullptr;
    }
    // Numbers aren't reused: a thread that detaches and attaches again gets a new one.
    thread->managedThreadId = t.nextId++;
    ThreadSlot& slot = t.slots[free];
    slot.thread = thread;
    slot.id = pthread_self();
    slot.used = 1;
    slot.registeredHere = registered ? 1 : 0;
    t_Current = thread;
    t_Slot = free;
    return thread;
}
} // namespace

namespace detail
{
bool IsAttached() { return t_Current != nullptr; }

void AttachMainThread(Domain*)
{
    ThreadTable& t = Threads();
    std::lock_guard<std::mutex> guard(t.lock);
    t.mainThread = pthread_self();
    t.haveMain = true;
    if (t_Current == nullptr)
        AttachLocked(t);
}
} // namespace detail

ManagedThread* ThreadAttach(Domain* domain)
{
    if (domain == nullptr || domain != detail::CurrentDomain())
        return nullptr;
    // Attaching twice gives the same object, so one detach undoes any number of attaches.
    if (t_Current != nullptr)
        return t_Current;
    ThreadTable& t = Threads();
    std::lock_guard<std::mutex> guard(t.lock);
    return AttachLocked(t);
}

bool ThreadDetach(ManagedThread* thread)
{
    // A thread can detach just itself, and the main thread stays attached.
    if (thread == nullptr || thread != t_Current || ThreadIsMain())
        return false;
    ThreadTable& t = Threads();
    std::lock_guard<std::mutex> guard(t.lock);
    ThreadSlot& slot = t.slots[t_Slot];
    // Read before the slot is cleared, since it decides whether the collector must forget this
    // thread.
    const bool registered = slot.registeredHere != 0;
    slot.thread = nullptr;
    slot.used = 0;
    slot.registeredHere = 0;
    t_Current = nullptr;
    t_Slot = -1;
    if (registered)
        GC_unregister_my_thread();
    return true;
}

ManagedThread* ThreadCurrent() { return t_Current; }

bool ThreadIsMain()
{
    ThreadTable& t = Threads();
    return t.haveMain && pthread_equal(t.mainThread, pthread_self()) != 0;
}
} // namespace mrt
