#pragma once
#include "core/memory/MemoryMacros.h"
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

// Standard-library allocator that takes every block under one memory label,
// so that the containers of the device code carry their label.
template<class T>
class LabelledAllocator
{
public:
    typedef T value_type;

    explicit LabelledAllocator(MemLabelIdentifier label) noexcept : m_Label(label) {}
    template<class U>
    LabelledAllocator(const LabelledAllocator<U>& other) noexcept : m_Label(other.GetLabel()) {}

    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), m_Label, 0, "", __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, m_Label); }

    MemLabelIdentifier GetLabel() const noexcept { return m_Label; }

    template<class U>
    bool operator==(const LabelledAllocator<U>& other) const noexcept { return m_Label == other.GetLabel(); }
    template<class U>
    bool operator!=(const LabelledAllocator<U>& other) const noexcept { return m_Label != other.GetLabel(); }

private:
    MemLabelIdentifier m_Label;
};

// A growable array under a memory label.
template<class T>
using LabelledVector = std::vector<T, LabelledAllocator<T>>;

template<class Key, class Value, class Less = std::less<Key>>
using LabelledMap = std::map<Key, Value, Less, LabelledAllocator<std::pair<const Key, Value>>>;
