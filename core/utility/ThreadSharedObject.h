#pragma once
#include "core/memory/MemoryMacros.h"
#include <atomic>
#include <cstdint>

<<<<<<< HEAD
// Base of data shared between threads: an atomic reference count (1 for a
// new object) and the memory label the object was allocated under. The last
// Release destroys the object and frees it, on whichever thread releases it.
// Objects are made with QuarnNew under the label they are constructed with,
// and ThreadSharedObject must be their first base.
=======
// Base of data shared between threads by reference count. A new object holds
// one reference; the last Release destroys it and frees it under the label it
// was allocated with.
>>>>>>> main
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelIdentifier label) : m_RefCount(1), m_Label(label) {}
<<<<<<< HEAD
    virtual ~ThreadSharedObject() {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; the last one destroys the object and frees it
=======
    virtual ~ThreadSharedObject() = default;

    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; at zero runs the destructor and frees the object
>>>>>>> main
    // under the given label.
    void Release(MemLabelIdentifier label)
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~ThreadSharedObject();
            FreeWithLabel(this, label);
        }
    }
<<<<<<< HEAD
    // The same with the label the object was allocated under.
    void Release() { Release(m_Label); }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
=======
    void Release() { Release(m_Label); }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
>>>>>>> main
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

private:
    std::atomic<int32_t> m_RefCount;
    MemLabelIdentifier m_Label;
};
