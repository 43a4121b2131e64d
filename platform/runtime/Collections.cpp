// The core library's non-generic stack and the string hashing of its
// dictionary.
#include "platform/runtime/MrtDictionary.h"
#include <cstring>

namespace mrt
{
namespace corlib
{
namespace
{
// Implements a stack that doubles its array when full, plus the hash and equality for string keys,
// and registers the stack and the generic dictionary definition with the runtime. The stack
// operations share the fields array, size and version: live items fill slots 0 to size - 1 with
// the top last, and Push, Pop and Clear increment version.
constexpr int32_t kDefaultStackCapacity = 10;

// Turns a null allocation result into a managed NullReferenceException, so callers can use the
// array unchecked.
ArrayOf<Object*>* NewItems(int64_t length)
{
    ArrayOf<Object*>* items = ArrayNewOf<Object*>(GetClass<Object>(), length);
    if (items == nullptr)
        RaiseNullReference();
    return items;
}
} // namespace

void Stack::Constructor()
{
    array = NewItems(kDefaultStackCapacity);
    size = 0;
    version = 0;
}

void Stack::Push(Object* item)
{
    // The array is null when the constructor has not run, so Push makes it on demand.
    if (array == nullptr)
        array = NewItems(kDefaultStackCapacity);
    // Full when size equals the capacity: with 10 items, the next Push copies them into an array
    // of 20 before storing.
    if (static_cast<uintptr_t>(size) == array->maxLength)
    {
        ArrayOf<Object*>* grown = NewItems(2 * static_cast<int64_t>(array->maxLength));
        std::memcpy(grown->Items(), array->Items(), sizeof(Object*) * static_cast<size_t>(size));
        array = grown;
    }
    array->Items()[size++] = item;
    ++version;
}

Object* Stack::Pop()
{
    if (size == 0)
        RaiseFromName(GetCorlib(), "System", "InvalidOperationException", "Stack empty.");
    ++version;
    Object* item = array->Items()[--size];
    array->Items()[size] = nullptr; // the stack no longer keeps it alive
    return item;
}

Object* Stack::Peek()
{
    if (size == 0)
        RaiseFromName(GetCorlib(), "System", "InvalidOperationException", "Stack empty.");
    return array->Items()[size - 1];
}

void Stack::Clear()
{
    // Dropping the references lets the collector free the items; the array keeps its capacity for
    // later pushes.
    if (array != nullptr)
        std::memset(array->Items(), 0, sizeof(Object*) * static_cast<size_t>(size));
    size = 0;
    ++version;
}
uint32_t OrdinalHash(String* key)
{
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < key->length; ++i)
    {
        // Low byte first, then high byte, each xored in before the multiplication, which wraps
        // modulo 2^32. For 'A' (0x0041) that mixes 0x41 and then 0. The key must not be null.
        hash = (hash ^ (key->chars[i] & 0xFF)) * 16777619u;
        hash = (hash ^ (key->chars[i] >> 8)) * 16777619u;
    }
    return hash;
}

bool OrdinalEquals(String* a, String* b)
{
    if (a == b)
        return true;
    // Two nulls already compared equal above, so a single null means different. The equal lengths
    // also bound the memcmp.
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->chars, b->chars, sizeof(char16_t) * size_t(a->length)) == 0;
}
} // namespace corlib

namespace
{
constexpr uint16_t kPublicSpecial = kMethodPublic | kMethodHideBySig | kMethodSpecialName;
constexpr uint16_t kPublicVirtual = kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodHideBySig;
} // namespace

MRT_CLASS(corlib::Stack, Object, kCorlibImage, "System.Collections", "Stack")
{
    c.Field("_array", &corlib::Stack::array, kFieldPrivate);
    c.Field("_size", &corlib::Stack::size, kFieldPrivate);
    c.Field("_version", &corlib::Stack::version, kFieldPrivate);
    c.Method<&corlib::Stack::Constructor>(".ctor", kPublicSpecial);
    c.Method<&corlib::Stack::get_Count>("get_Count", kPublicVirtual | kMethodSpecialName);
    c.Method<&corlib::Stack::Push>("Push", kPublicVirtual);
    c.Method<&corlib::Stack::Pop>("Pop", kPublicVirtual);
    c.Method<&corlib::Stack::Peek>("Peek", kPublicVirtual);
    c.Method<&corlib::Stack::Clear>("Clear", kPublicVirtual);
}

MRT_CLASS(corlib::DictionaryDefinition, Object, kCorlibImage, "System.Collections.Generic", "Dictionary`2")
{
    c.GenericDefinition();
}

void CollectionsLinkAnchor() {}
} // namespace mrt
