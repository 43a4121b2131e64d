/*
 * Manages UTF-16 text whose buffer is either allocated here or lent by someone else. The owns flag
 * decides whether Clear frees the buffer, so Borrow and Assign both go through Clear before they
 * take a new one.
 */
#include "gui/GUIContent.h"
#include "core/memory/MemoryManager.h"
#include "platform/runtime/Mrt.h"
#include <cstring>

namespace
{
char16_t* AllocateUnits(int32_t count)
{
    return static_cast<char16_t*>(QUARN_MALLOC(kMemUTF16String, sizeof(char16_t) * size_t(count)));
}
} // namespace

UTF16String::UTF16String(const char* utf8)
{
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // Never more units than bytes.
    char16_t* units = AllocateUnits(int32_t(bytes));
    // The buffer can be larger than the text: the three UTF-8 bytes of a euro sign reserve three
    // units and fill one. The length, not a terminator, marks the end.
    length = int32_t(mrt::Utf8ToUtf16(utf8, bytes, units));
    text = units;
    owns = true;
}

// A copy owns its characters even when the source only borrows them, so it may outlive the managed
// string.
UTF16String::UTF16String(const UTF16String& other) { Assign(other.text, other.length); }

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        Assign(other.text, other.length);
    return *this;
}

UTF16String::~UTF16String() { Clear(); }

void UTF16String::Clear()
{
    if (owns && text != nullptr)
        QUARN_FREE(kMemUTF16String, text);
    text = nullptr;
    length = 0;
    owns = false;
}

void UTF16String::Borrow(const char16_t* units, int32_t count)
{
    // Leaves owns false, so the lent units are never freed here. They must not lie in this
    // string's own buffer, which this call releases.
    Clear();
    if (units == nullptr || count <= 0)
        return;
    text = const_cast<char16_t*>(units);
    length = count;
}

void UTF16String::BorrowFrom(mrt::String* managed)
{
    if (managed == nullptr)
    {
        Clear();
        return;
    }
    Borrow(managed->chars, managed->length);
}

void UTF16String::Assign(const char16_t* units, int32_t count)
{
    if (units == nullptr || count <= 0)
    {
        Clear();
        return;
    }
    // The source may be this string's own buffer: copy before freeing.
    char16_t* copy = AllocateUnits(count);
    std::memcpy(copy, units, sizeof(char16_t) * size_t(count));
    Clear();
    text = copy;
    length = count;
    owns = true;
}
