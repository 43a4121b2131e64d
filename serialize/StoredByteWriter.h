#pragma once
#include "core/memory/DynamicArray.h"
#include "serialize/CachedStreamReader.h"
#include <cstring>

// Appends stored values to a byte array in native order, or reversed for
// data of the other byte order; strings end with their zero byte.
struct StoredByteWriter
{
    dynamic_array<uint8_t>& out;
    bool swap;

    template<class T>
    void Append(T value)
    {
        if (swap)
            SwapEndianBytes(value);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
    void AppendString(const char* text)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        out.insert(out.end(), bytes, bytes + std::strlen(text) + 1);
    }
};
