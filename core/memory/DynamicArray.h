#pragma once
#include "core/memory/MemoryManager.h"
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// The engine's growable array of trivially copyable elements. It carries its
// own memory label; every block it takes is allocated under that label with
// the array's element alignment. The capacity's top bit marks a buffer given
// from outside: such an array never frees it, and copies its elements into a
// block of its own the first time it grows.
//
// When memory cannot be had, the growing operation reports (through the
// memory manager) and leaves the array as it was; reserve answers false.
template<class T, size_t Align = alignof(T)>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds trivially copyable elements");
    static_assert((Align & (Align - 1)) == 0, "alignment is a power of two");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;

    static constexpr size_t kAlignment = Align > alignof(T) ? Align : alignof(T);

    dynamic_array() : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemLabelIdentifier label)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(size_t count, MemLabelIdentifier label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelIdentifier label) : dynamic_array(label) { resize_initialized(count, value); }
    dynamic_array(std::initializer_list<T> values, MemLabelIdentifier label) : dynamic_array(label) { assign(values.begin(), values.end()); }
    // Wraps a buffer given from outside; it is never freed by the array.
    dynamic_array(T* buffer, size_t size, MemLabelIdentifier label) : dynamic_array(label) { assign_external(buffer, buffer + size); }

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemLabelIdentifier label) : dynamic_array(label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Capacity becomes exactly n when it was below n. False (array unchanged)
    // when no memory could be had.
    bool reserve(size_t n)
    {
        if (capacity() >= n)
            return true;
        if (n > SIZE_MAX / sizeof(T) || n >= kExternalBit)
        {
            ReportTooLarge(n);
            return false;
        }
        T* data;
        if (owns_data())
            data = static_cast<T*>(ReallocateWithLabel(m_Data, n * sizeof(T), kAlignment, m_Label, 0, "", __LINE__));
        else
        {
            data = static_cast<T*>(AllocateWithLabel(n * sizeof(T), kAlignment, m_Label, 0, "", __LINE__));
            if (data && m_Size)
                memcpy(static_cast<void*>(data), m_Data, m_Size * sizeof(T));
        }
        if (data == nullptr)
            return false;
        m_Data = data;
        m_Capacity = n;
        return true;
    }

    void push_back(const T& value)
    {
        if (m_Size + 1 > capacity())
        {
            const T copy = value; // the value may live in this array
            if (!grow(m_Size + 1))
                return;
            new (m_Data + m_Size++) T(copy);
            return;
        }
        new (m_Data + m_Size++) T(value);
    }

    template<class... Args>
    void emplace_back(Args&&... args)
    {
        if (m_Size + 1 > capacity())
        {
            const T value(std::forward<Args>(args)...); // the arguments may refer into this array
            if (grow(m_Size + 1))
                new (m_Data + m_Size++) T(value);
            return;
        }
        new (m_Data + m_Size++) T(std::forward<Args>(args)...);
    }

    void pop_back() { if (m_Size) --m_Size; }

    // Inserts [first, last) before position; answers the position of the first
    // inserted element (or position when nothing could be inserted).
    iterator insert(iterator position, const T* first, const T* last)
    {
        const size_t offset = size_t(position - m_Data);
        const size_t count = size_t(last - first);
        if (count == 0)
            return m_Data + offset;
        if (first >= m_Data && first < m_Data + m_Size)
        {
            // The range lies inside this array: insert from a copy of it.
            dynamic_array copy(m_Label);
            if (!copy.assign(first, last))
                return m_Data + offset;
            return insert(m_Data + offset, copy.begin(), copy.end());
        }
        if (m_Size + count > capacity())
        {
            const size_t doubled = capacity() * 2;
            if (!reserve(doubled > m_Size + count ? doubled : m_Size + count))
                return m_Data + offset;
        }
        memmove(static_cast<void*>(m_Data + offset + count), m_Data + offset, (m_Size - offset) * sizeof(T));
        memcpy(static_cast<void*>(m_Data + offset), first, count * sizeof(T));
        m_Size += count;
        return m_Data + offset;
    }
    iterator insert(iterator position, const T& value)
    {
        const T copy = value;
        return insert(position, &copy, &copy + 1);
    }
    iterator insert(iterator position, size_t count, const T& value)
    {
        const size_t offset = size_t(position - m_Data);
        const T copy = value;
        if (m_Size + count > capacity())
        {
            const size_t doubled = capacity() * 2;
            if (!reserve(doubled > m_Size + count ? doubled : m_Size + count))
                return m_Data + offset;
        }
        memmove(static_cast<void*>(m_Data + offset + count), m_Data + offset, (m_Size - offset) * sizeof(T));
        for (size_t i = 0; i < count; ++i)
            new (m_Data + offset + i) T(copy);
        m_Size += count;
        return m_Data + offset;
    }

    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        const size_t offset = size_t(first - m_Data);
        const size_t count = size_t(last - first);
        // An empty range changes nothing, and on an array without storage
        // there is nothing memmove may be handed.
        if (count == 0)
            return m_Data + offset;
        memmove(static_cast<void*>(m_Data + offset), m_Data + offset + count, (m_Size - offset - count) * sizeof(T));
        m_Size -= count;
        return m_Data + offset;
    }

    // Changes the size; new elements are left uninitialised.
    bool resize_uninitialized(size_t n)
    {
        if (n > capacity() && !reserve(n))
            return false;
        m_Size = n;
        return true;
    }
    bool resize_initialized(size_t n, const T& value = T())
    {
        const size_t old = m_Size;
        const T copy = value;
        if (!resize_uninitialized(n))
            return false;
        for (size_t i = old; i < n; ++i)
            new (m_Data + i) T(copy);
        return true;
    }

    bool assign(const T* first, const T* last)
    {
        const size_t count = size_t(last - first);
        if (count > capacity())
        {
            dynamic_array copy(m_Label);
            if (!copy.reserve(count))
                return false;
            memcpy(static_cast<void*>(copy.m_Data), first, count * sizeof(T));
            copy.m_Size = count;
            swap(copy);
            return true;
        }
        if (count)
            memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
        return true;
    }

    // Wraps [begin, end) given from outside; the array does not own it.
    void assign_external(T* begin, T* end)
    {
        release();
        m_Data = begin;
        m_Size = size_t(end - begin);
        m_Capacity = m_Size | kExternalBit;
    }

    // Empties the array and keeps its block.
    void clear() { m_Size = 0; }
    // Empties the array and frees an owned block.
    void clear_dealloc()
    {
        release();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void shrink_to_fit()
    {
        if (!owns_data() || m_Size == capacity())
            return;
        if (m_Size == 0)
        {
            clear_dealloc();
            return;
        }
        if (T* data = static_cast<T*>(ReallocateWithLabel(m_Data, m_Size * sizeof(T), kAlignment, m_Label, 0, "", __LINE__)))
        {
            m_Data = data;
            m_Capacity = m_Size;
        }
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    void set_memory_label(MemLabelIdentifier label) { m_Label = label; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool empty() const { return m_Size == 0; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

private:
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    bool grow(size_t needed)
    {
        const size_t cap = capacity();
        const size_t next = cap == 0 ? 1 : cap * 2;
        return reserve(next > needed ? next : needed);
    }

    void release()
    {
        if (owns_data() && m_Data)
            FreeWithLabel(m_Data, m_Label);
    }

    static void ReportTooLarge(size_t n);

    T* m_Data;
    MemLabelIdentifier m_Label;
    size_t m_Size;
    size_t m_Capacity;
};

void ReportDynamicArrayTooLarge(size_t count, size_t elementSize);

template<class T, size_t Align>
void dynamic_array<T, Align>::ReportTooLarge(size_t n)
{
    ReportDynamicArrayTooLarge(n, sizeof(T));
}
