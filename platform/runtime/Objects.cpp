// Allocation of objects, boxes, strings and arrays; casts; monitors;
// finalisers.
#include "platform/runtime/MrtFinalizers.h"
#include "platform/runtime/MrtInternal.h"
#include <cstdio>
#include <cstring>
#include <gc/gc.h>
#include <atomic>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unordered_set>

namespace mrt
{
namespace
{
// The objects whose finaliser has not run yet, as hidden pointers: the table
// neither keeps them alive nor is looked at by the collector. An object leaves
// it when its finaliser runs, whether the collector found it unreachable or
// the clean-up finalised it while still alive, so no finaliser runs twice.
struct FinalizableObjects
{
    std::mutex lock;
    std::unordered_set<GC_hidden_pointer> objects;
};

FinalizableObjects& Finalizable()
{
    static FinalizableObjects* table = new FinalizableObjects();
    return *table;
}

void AddFinalizable(Object* o)
{
    FinalizableObjects& table = Finalizable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.objects.insert(GC_HIDE_POINTER(o));
}

// True when the object's finaliser is still to run; it no longer is afterwards.
bool TakeFinalizable(Object* o)
{
    FinalizableObjects& table = Finalizable();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.objects.erase(GC_HIDE_POINTER(o)) != 0;
}

// Any object whose finaliser is still to run, taken out of the table; null
// when none is left.
Object* TakeAnyFinalizable()
{
    FinalizableObjects& table = Finalizable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.objects.empty())
        return nullptr;
    auto first = table.objects.begin();
    Object* o = static_cast<Object*>(GC_REVEAL_POINTER(*first));
    table.objects.erase(first);
    return o;
}

// Finalisers run so far; the collector's own count also takes in the calls
// that found nothing left to do.
std::atomic<int> s_FinalizersRun{0};

void RunFinalizer(Object* o)
{
    s_FinalizersRun.fetch_add(1, std::memory_order_relaxed);
    Exception* thrown = nullptr;
    Invoke(o->klass->finalizer, o, nullptr, &thrown);
    if (thrown != nullptr)
        ReportUnhandledException(thrown);
}

void FinalizeObject(void* obj, void*)
{
    Object* o = static_cast<Object*>(obj);
    if (TakeFinalizable(o))
        RunFinalizer(o);
}

Object* Allocate(Class* klass, size_t size, bool zero = true)
{
    void* memory;
    if (klass->hasReferences)
        memory = GC_MALLOC(size);
    else
    {
        memory = GC_MALLOC_ATOMIC(size);
        if (memory != nullptr && zero)
            std::memset(memory, 0, size);
    }
    if (memory == nullptr)
        return nullptr;
    Object* o = static_cast<Object*>(memory);
    o->klass = klass;
    if (klass->finalizer != nullptr)
    {
        AddFinalizable(o);
        GC_REGISTER_FINALIZER_NO_ORDER(o, &FinalizeObject, nullptr, nullptr, nullptr);
    }
    return o;
}

bool IsAbstract(const Class* k)
{
    return k->isInterface || (k->typeFlags & kTypeAttrAbstract) != 0 || k->genericKind == kGenericDefinition;
}
} // namespace

namespace detail
{
Object* AllocateInstance(Class* klass)
{
    if (klass == nullptr || IsAbstract(klass) || klass->rank != 0 || klass->byvalType.kind == kTypeString)
        return nullptr;
    return Allocate(klass, klass->instanceSize);
}

String* AllocateString(int32_t length)
{
    Class* k = GetClass<String>();
    if (length < 0 || length > (1 << 30) || k == nullptr)
        return nullptr;
    // Every caller writes all the units, so only the header and the
    // terminating unit are set here.
    String* s = static_cast<String*>(Allocate(k, 20 + 2 * (static_cast<size_t>(length) + 1), false));
    if (s != nullptr)
    {
        s->monitor = nullptr;
        s->length = length;
        s->chars[length] = 0;
    }
    return s;
}
} // namespace detail

Object* ObjectNew(Class* klass)
{
    if (!detail::IsAttached())
        return nullptr;
    return detail::AllocateInstance(klass);
}

Object* Box(Class* klass, const void* value)
{
    if (klass == nullptr)
        return nullptr;
    if (!ClassIsValueType(klass))
        return *static_cast<Object* const*>(value);
    if (!detail::IsAttached())
        return nullptr;
    Object* o = Allocate(klass, klass->instanceSize);
    if (o != nullptr && value != nullptr)
        std::memcpy(reinterpret_cast<char*>(o) + 16, value, static_cast<size_t>(klass->valueSize));
    return o;
}

void* Unbox(Object* obj)
{
    if (obj == nullptr)
        RaiseNullReference();
    if (!ClassIsValueType(obj->klass))
        RaiseFromName(GetCorlib(), "System", "InvalidCastException", "Specified cast is not valid.");
    return reinterpret_cast<char*>(obj) + 16;
}

Object* IsInstance(Object* obj, const Class* klass)
{
    if (obj == nullptr || klass == nullptr)
        return nullptr;
    return ClassIsSubclassOf(obj->klass, klass, true) ? obj : nullptr;
}

Object* CastClass(Object* obj, const Class* klass)
{
    if (obj == nullptr)
        return nullptr;
    if (IsInstance(obj, klass) != nullptr)
        return obj;
    std::string message = std::string("Unable to cast object of type '") + obj->klass->fullName + "' to type '" +
                          (klass != nullptr ? klass->fullName : "") + "'.";
    RaiseFromName(GetCorlib(), "System", "InvalidCastException", message.c_str());
}

int32_t StringHashCode(const char16_t* chars, int32_t length)
{
    uint32_t hash1 = 5381;
    uint32_t hash2 = hash1;
    for (int32_t i = 0; i < length; i += 2)
    {
        hash1 = ((hash1 << 5) + hash1) ^ chars[i];
        if (i + 1 == length)
            break;
        hash2 = ((hash2 << 5) + hash2) ^ chars[i + 1];
    }
    return static_cast<int32_t>(hash1 + hash2 * 1566083941u);
}

String* StringNewUtf16(const char16_t* chars, int32_t length)
{
    if (!detail::IsAttached() || length < 0)
        return nullptr;
    String* s = detail::AllocateString(length);
    if (s != nullptr && length > 0)
        std::memcpy(s->chars, chars, static_cast<size_t>(length) * 2);
    return s;
}

String* StringNew(const char* utf8)
{
    return StringNewLen(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

String* StringNewLen(const char* utf8, size_t length)
{
    if (!detail::IsAttached() || length > (1u << 30))
        return nullptr;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (ascii)
    {
        String* s = detail::AllocateString(static_cast<int32_t>(length));
        if (s != nullptr)
            for (size_t i = 0; i < length; ++i)
                s->chars[i] = static_cast<char16_t>(utf8[i]);
        return s;
    }
    char16_t small[512];
    char16_t* units = length <= 512 ? small : new (std::nothrow) char16_t[length];
    if (units == nullptr)
        return nullptr;
    size_t count = Utf8ToUtf16(utf8, length, units);
    String* s = detail::AllocateString(static_cast<int32_t>(count));
    if (s != nullptr)
        std::memcpy(s->chars, units, count * 2);
    if (units != small)
        delete[] units;
    return s;
}

Array* ArrayNew(Class* elementClass, int64_t length)
{
    if (length < 0)
        RaiseFromName(GetCorlib(), "System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    Class* arrayClass = ArrayClassGet(elementClass, 1);
    if (arrayClass == nullptr || !detail::IsAttached())
        return nullptr;
    const uint64_t elementSize = arrayClass->elementSize;
    if (length > INT32_MAX || (elementSize > 0 && static_cast<uint64_t>(length) > (UINT64_C(1) << 40) / elementSize))
        RaiseFromName(GetCorlib(), "System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    const size_t size = 32 + static_cast<size_t>(length) * elementSize;
    const bool scanned = !ClassIsValueType(elementClass) || elementClass->hasReferences;
    void* memory = scanned ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (memory == nullptr)
        RaiseFromName(GetCorlib(), "System", "OutOfMemoryException", "Out of memory.");
    if (!scanned)
        std::memset(memory, 0, size);
    Array* a = static_cast<Array*>(memory);
    a->klass = arrayClass;
    a->maxLength = static_cast<uintptr_t>(length);
    return a;
}

// ---------------------------------------------------------------------------
// System.Object's methods

bool Object::Equals(Object* other) { return this == other; }
void Object::Finalize() {}
int32_t Object::GetHashCode() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 3); }
String* Object::ToString() { return StringNew(klass->fullName); }

// ---------------------------------------------------------------------------
// Finalisers run on demand, on the main thread.

int RunPendingFinalizers()
{
    if (!ThreadIsMain() || !detail::IsAttached())
        return 0;
    const int before = s_FinalizersRun.load(std::memory_order_relaxed);
    GC_invoke_finalizers();
    return s_FinalizersRun.load(std::memory_order_relaxed) - before;
}

int RunAllFinalizers()
{
    if (!ThreadIsMain() || !detail::IsAttached())
        return 0;
    const int before = s_FinalizersRun.load(std::memory_order_relaxed);
    // The collected ones first, in the collector's order; then the live ones.
    GC_invoke_finalizers();
    while (Object* o = TakeAnyFinalizable())
        RunFinalizer(o);
    // Objects the collector queued meanwhile were finalised above; their
    // queued calls find nothing left to do.
    GC_invoke_finalizers();
    return s_FinalizersRun.load(std::memory_order_relaxed) - before;
}

// ---------------------------------------------------------------------------
// Monitors: a recursive lock record installed in the monitor word. Objects the
// collector does not scan get an uncollectable record that their finaliser
// frees.

namespace
{
struct LockRecord
{
    std::recursive_mutex mutex;
    std::atomic<uint64_t> owner{0};
    uint32_t depth = 0;
};

uint64_t Self() { return static_cast<uint64_t>(pthread_self()); }

// Takes the place of the object's own finaliser with the collector, so it
// runs that one as well.
void FreeLockRecord(void* obj, void* record)
{
    static_cast<LockRecord*>(record)->~LockRecord();
    GC_FREE(record);
    FinalizeObject(obj, nullptr);
}

LockRecord* GetLockRecord(Object* obj)
{
    LockRecord* record = static_cast<LockRecord*>(__atomic_load_n(&obj->monitor, __ATOMIC_ACQUIRE));
    if (record != nullptr)
        return record;
    const bool scanned = obj->klass->hasReferences != 0;
    void* memory = scanned ? GC_MALLOC(sizeof(LockRecord)) : GC_MALLOC_UNCOLLECTABLE(sizeof(LockRecord));
    LockRecord* created = new (memory) LockRecord();
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(&obj->monitor, &expected, created, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        if (!scanned)
            GC_REGISTER_FINALIZER_NO_ORDER(obj, &FreeLockRecord, created, nullptr, nullptr);
        return created;
    }
    created->~LockRecord();
    GC_FREE(created);
    return static_cast<LockRecord*>(expected);
}
} // namespace

void MonitorEnter(Object* obj)
{
    if (obj == nullptr)
        RaiseNullReference();
    LockRecord* record = GetLockRecord(obj);
    record->mutex.lock();
    record->owner.store(Self(), std::memory_order_relaxed);
    ++record->depth;
}

void MonitorExit(Object* obj)
{
    if (obj == nullptr)
        RaiseNullReference();
    LockRecord* record = static_cast<LockRecord*>(__atomic_load_n(&obj->monitor, __ATOMIC_ACQUIRE));
    if (record == nullptr || record->owner.load(std::memory_order_relaxed) != Self())
        RaiseFromName(GetCorlib(), "System", "InvalidOperationException",
                      "Object synchronization method was called from an unsynchronized block of code.");
    if (--record->depth == 0)
        record->owner.store(0, std::memory_order_relaxed);
    record->mutex.unlock();
}
} // namespace mrt
