#pragma once
#include "core/memory/MemoryManager.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The labelled key array of a curve: data, memory label, size and capacity,
// whose top bit marks storage the array does not own (keys pointed at inside a
// loaded resource image). Growth doubles the capacity; the first growth of an
// array that does not own its storage copies the keys into owned storage.
//
// This is a small stand-in with the same layout and member names as the
// engine's labelled dynamic array, kept here until that container is
// available; AnimationCurve only uses what both provide.
template<class T>
class CurveKeyArray
{
    static_assert(std::is_trivially_copyable_v<T>, "keys are copied as bytes");
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

public:
    explicit CurveKeyArray(MemLabelIdentifier label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    CurveKeyArray(const CurveKeyArray& other) : m_Data(nullptr), m_Label(other.m_Label), m_Size(0), m_Capacity(0)
    {
        assign(other.begin(), other.end());
    }
    CurveKeyArray(CurveKeyArray&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    CurveKeyArray& operator=(const CurveKeyArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    CurveKeyArray& operator=(CurveKeyArray&& other) noexcept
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
    ~CurveKeyArray() { release(); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemLabelIdentifier label() const { return m_Label; }
    // Only meaningful while the array has no storage (readers hand over their label).
    void set_label(MemLabelIdentifier label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void reserve(size_t count)
    {
        if (count > capacity() || !owns_data())
            reallocate(count > m_Size ? count : m_Size);
    }

    // New elements are left uninitialised.
    void resize_uninitialized(size_t count)
    {
        if (count > capacity())
            grow(count);
        m_Size = count;
    }

    void clear() { m_Size = 0; }
    // Empties the array and frees owned storage; afterwards it owns (empty) storage again.
    void clear_dealloc() { release(); }

    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (!owns_data())
            release();
        if (count > capacity())
        {
            release();
            reallocate(count);
        }
        if (count > 0)
            std::memmove(m_Data, first, count * sizeof(T));
        m_Size = count;
    }

    // Wraps count elements at data without copying or owning them; owned
    // storage is freed first.
    void assign_external(T* data, size_t count)
    {
        release();
        m_Data = data;
        m_Size = count;
        m_Capacity = count | kNotOwnedBit;
    }

    // Inserts before index (0..size); returns the element's address.
    T* insert(size_t index, const T& value)
    {
        const T copy = value; // value may live in this array
        if (m_Size + 1 > capacity() || !owns_data())
            grow(m_Size + 1);
        std::memmove(m_Data + index + 1, m_Data + index, (m_Size - index) * sizeof(T));
        m_Data[index] = copy;
        ++m_Size;
        return m_Data + index;
    }

    void push_back(const T& value) { insert(m_Size, value); }

    // Erases [first, last) (indices), shifting the later elements down.
    void erase(size_t first, size_t last)
    {
        std::memmove(m_Data + first, m_Data + last, (m_Size - last) * sizeof(T));
        m_Size -= last - first;
    }

private:
    void grow(size_t needed)
    {
        const size_t doubled = capacity() * 2;
        reallocate(doubled > needed ? doubled : needed);
    }

    void reallocate(size_t newCapacity)
    {
        T* fresh = static_cast<T*>(QUARN_MALLOC_ALIGNED(m_Label, newCapacity * sizeof(T), alignof(T)));
        if (m_Size > 0)
            std::memcpy(fresh, m_Data, m_Size * sizeof(T));
        if (owns_data() && m_Data != nullptr)
            QUARN_FREE(m_Label, m_Data);
        m_Data = fresh;
        m_Capacity = newCapacity;
    }

    void release()
    {
        if (owns_data() && m_Data != nullptr)
            QUARN_FREE(m_Label, m_Data);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data;
    MemLabelIdentifier m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
