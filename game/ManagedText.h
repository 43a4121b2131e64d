#pragma once
// Managed texts as the game's code compares and shows them.
#include "platform/runtime/Mrt.h"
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

// The class library's white space: the separators, the controls from tab to
// carriage return, next line and the information separators.
inline bool CharIsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// No text, an empty one or one of white space alone.
inline bool TextIsBlank(const mrt::String* text)
{
    if (text == nullptr)
        return true;
    for (int32_t i = 0; i < text->length; ++i)
        if (!CharIsWhiteSpace(text->chars[i]))
            return false;
    return true;
}

// A player's name as the game keeps it: one of white space alone shows
// nothing, so it is no name (the empty text, which the tables show as the
// default name); any other name is kept as it is.
inline mrt::String* NameOrEmpty(mrt::String* name)
{
    return name != nullptr && name->length > 0 && TextIsBlank(name) ? mrt::StringNew("") : name;
}
} // namespace Game
