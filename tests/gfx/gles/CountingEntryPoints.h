#pragma once
#include "gfx/gles/GLESApi.h"
#include <cstddef>
#include <string>

// Counts the calls of every GL entry point of an API layer: each filled slot
// is replaced by a stand-in that counts and calls the real entry point.
class CountingEntryPoints
{
public:
    explicit CountingEntryPoints(GLESApi& api) : m_Api(api), m_Saved(api.gl)
    {
        s_Active = this;
        GLESEntryPoints& gl = api.gl;
// The slot is the member's offset counted in pointers, so the table has to consist of
// pointer-sized entries. Empty slots are named too, and Count gives 0 for them.
#define QUARN_COUNT_ENTRY(name, type)                                                 \
    {                                                                                 \
        constexpr int slot = int(offsetof(GLESEntryPoints, name) / sizeof(void*));   \
        m_Names[slot] = #name;                                                        \
        if (gl.name != nullptr)                                                       \
        {                                                                             \
            m_Real[slot] = reinterpret_cast<void*>(gl.name);                          \
            gl.name = &Counter<type>::template Call<slot>;                            \
        }                                                                             \
    }
#define QUARN_COUNT_RESERVED(index)
        QUARN_GLES_ENTRY_POINTS(QUARN_COUNT_ENTRY, QUARN_COUNT_RESERVED)
#undef QUARN_COUNT_ENTRY
#undef QUARN_COUNT_RESERVED
    }
    ~CountingEntryPoints()
    {
        m_Api.gl = m_Saved;
        s_Active = nullptr;
    }

    int Count(const std::string& name) const
    {
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_Names[slot] == name)
                return m_Counts[slot];
#ifdef ADD_FAILURE
        ADD_FAILURE() << "no entry point " << name;
#endif
        // Not a possible count, so a misspelt name fails comparisons even without gtest's macro.
        return -1;
    }
    int Total() const
    {
        int total = 0;
        for (int count : m_Counts)
            total += count;
        return total;
    }
    // Names and counts of the entry points called since the last Reset.
    std::string Called() const
    {
        std::string text;
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_Counts[slot] != 0)
                text += m_Names[slot] + "=" + std::to_string(m_Counts[slot]) + " ";
        return text;
    }
    void Reset()
    {
        for (int& count : m_Counts)
            count = 0;
    }

private:
    enum { kSlots = int(sizeof(GLESEntryPoints) / sizeof(void*)) };

    // A GL entry point is a plain function pointer with no room for state, so the slot is a
    // template argument: each slot gets its own function, which knows its count and its real
    // pointer.
    template<class F> struct Counter;
    template<class R, class... A>
    struct Counter<R (*)(A...)>
    {
        template<int Slot>
        static R Call(A... arguments)
        {
            ++s_Active->m_Counts[Slot];
            return reinterpret_cast<R (*)(A...)>(s_Active->m_Real[Slot])(arguments...);
        }
    };

    GLESApi& m_Api;
    GLESEntryPoints m_Saved;
    std::string m_Names[kSlots];
    void* m_Real[kSlots] = {};
    int m_Counts[kSlots] = {};
    static inline CountingEntryPoints* s_Active = nullptr;
};
