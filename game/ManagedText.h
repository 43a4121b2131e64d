#pragma once
// Managed texts as the game's code compares and shows them.
#include "platform/runtime/MrtCorlib.h"
#include <cstring>

namespace Game
{
// The class library's ordinal equality: a missing text equals only a missing
// text.
inline bool TextEquals(const mrt::String* a, const mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::memcmp(a->chars, b->chars, size_t(a->length) * sizeof(char16_t)) == 0;
}

inline bool TextIsNullOrEmpty(const mrt::String* text) { return text == nullptr || text->length == 0; }
} // namespace Game
