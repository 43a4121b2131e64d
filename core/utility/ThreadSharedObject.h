#pragma once
#include "core/memory/MemoryMacros.h"
#include <atomic>
#include <cstdint>

// Base of data shared between threads by reference count. A new object holds
// one reference; the last Release destroys it and frees it under the label it
// was allocated with.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelIdentifier label) : m_RefCount(1), m_Label(label) {}
    virtual ~ThreadSharedObject() = default;

    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; at zero runs the destructor and frees the object
    // under the given label.
    void Release(MemLabelIdentifier label)
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~ThreadSharedObject();
            FreeWithLabel(this, label);
        }
    }
    void Release() { Release(m_Label); }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // The count read with acquire ordering: a holder that sees 1 also sees
    // every write other holders made before their Release, so it may change
    // the object in place.
    int32_t GetRefCountAcquire() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

private:
    std::atomic<int32_t> m_RefCount;
    MemLabelIdentifier m_Label;
};
