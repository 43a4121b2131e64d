#pragma once
#include "core/memory/MemoryMacros.h"
#include <cstddef>
#include <cstdlib>
#include <new>

// A standard-library allocator that takes its memory under one memory label,
// so that engine containers carry the label of what they hold. Allocators of
// different labels never share storage.
template<class T>
class LabelledAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    template<class U>
    struct rebind
    {
        typedef LabelledAllocator<U> other;
    };

    LabelledAllocator() : m_Label(kMemSTL) {}
    explicit LabelledAllocator(MemLabelIdentifier label) : m_Label(label) {}
    template<class U>
    LabelledAllocator(const LabelledAllocator<U>& other) : m_Label(other.GetLabel()) {}

    T* allocate(size_t count)
    {
        void* p = AllocateWithLabel(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), m_Label, 0, "", __LINE__);
        // A container cannot go on without its storage; the memory manager
        // has reported the failure already.
        if (p == nullptr)
            std::abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, m_Label); }

    template<class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...); }
    template<class U>
    void destroy(U* p) { p->~U(); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }

    MemLabelIdentifier GetLabel() const { return m_Label; }

    template<class U>
    bool operator==(const LabelledAllocator<U>& other) const { return m_Label == other.GetLabel(); }
    template<class U>
    bool operator!=(const LabelledAllocator<U>& other) const { return m_Label != other.GetLabel(); }

private:
    MemLabelIdentifier m_Label;
};
