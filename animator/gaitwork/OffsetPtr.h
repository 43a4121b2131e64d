#pragma once
#include <cstddef>
#include <cstdint>

namespace gaitwork
{
// A self-relative pointer: the signed byte distance from this field to its
// target (0 = null), followed by a cache of the plain pointer. A block built
// only of these can be copied or moved as raw bytes and still reads the same,
// because every access recomputes the target from the field's own address;
// the cache is never trusted. Copying one OffsetPtr on its own copies the
// distance, which is right only when its target moves with it.
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;

    void Set(T* target)
    {
        m_Offset = target != nullptr ? int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this)) : 0;
        m_Cache = target;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset = 0;
    T* m_Cache = nullptr;
};

static_assert(sizeof(OffsetPtr<int>) == 16, "distance and pointer cache");
} // namespace gaitwork
