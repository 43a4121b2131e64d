#pragma once
#include "core/memory/DynamicArray.h"
#include "scene/PPtr.h"
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Transfer flags (carried by every visitor).
enum TransferFlags : uint32_t
{
    kTransferNoIndexForFlaggedFields = 0x20,
    kTransferReadFromFile = 0x100,
    kTransferSwapEndianess = 0x200,
    kTransferCompareTypeTreeOnly = 0x2000,
    kTransferInMemoryCopy = 0x4000,
    kTransferThreadedPointerResolve = 0x800000,
    kTransferBuiltinResources = 0x1000000,
    kTransferGarbageCollectorWalk = 0x2000000,
    kTransferCloneReadBack = 0x10000000,
};

// Meta flags (carried by every field).
enum TransferMetaFlags : uint32_t
{
    kMetaStrongReference = 0x40,
    kMetaNoIndex = 0x1000,
    kMetaAlignBytes = 0x4000,
    kMetaAnyChildUsesAlignBytes = 0x8000,
};

// How a value is transferred: the shapes every back end knows.
template<class T> struct IsStdVector : std::false_type {};
template<class T, class A> struct IsStdVector<std::vector<T, A>> : std::true_type {};
template<class T> struct IsDynamicArray : std::false_type {};
template<class T, size_t A> struct IsDynamicArray<dynamic_array<T, A>> : std::true_type {};
template<class T> struct IsStdSet : std::false_type {};
template<class T, class C, class A> struct IsStdSet<std::set<T, C, A>> : std::true_type {};
template<class T> struct IsStdMap : std::false_type {};
template<class K, class V, class C, class A> struct IsStdMap<std::map<K, V, C, A>> : std::true_type {};
template<class T> struct IsStdPair : std::false_type {};
template<class A, class B> struct IsStdPair<std::pair<A, B>> : std::true_type {};
template<class T> struct IsStdString : std::false_type {};
template<class C, class A> struct IsStdString<std::basic_string<char, C, A>> : std::true_type {};
template<class T> struct IsPPtr : std::false_type {};
template<class T> struct IsPPtr<PPtr<T>> : std::true_type {};

template<class T>
inline constexpr bool kIsBasicValue = std::is_arithmetic_v<T>;
// Sequences with an element type (vector-like and set-like; maps too).
template<class T>
inline constexpr bool kIsSequence = IsStdVector<T>::value || IsDynamicArray<T>::value || IsStdSet<T>::value || IsStdMap<T>::value;

// The stored type name of a basic value.
template<class T>
constexpr const char* BasicTypeName()
{
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, char>) return "char";
    else if constexpr (std::is_same_v<T, int8_t>) return "SInt8";
    else if constexpr (std::is_same_v<T, uint8_t>) return "UInt8";
    else if constexpr (std::is_same_v<T, int16_t>) return "SInt16";
    else if constexpr (std::is_same_v<T, uint16_t>) return "UInt16";
    else if constexpr (std::is_same_v<T, int32_t>) return "int";
    else if constexpr (std::is_same_v<T, uint32_t>) return "unsigned int";
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>) return "SInt64";
    else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>) return "UInt64";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else
    {
        static_assert(sizeof(T) == 0, "no stored type name for this basic type");
        return "";
    }
}

template<class T>
concept HasTypeString = requires { { T::GetTypeString() }; };
template<class T>
concept HasClassString = requires { { T::GetClassStringStatic() }; };

// The type name stored for a value of type T in a type tree.
template<class T>
std::string SerializeTypeName()
{
    if constexpr (kIsBasicValue<T>) return BasicTypeName<T>();
    else if constexpr (IsStdString<T>::value) return "string";
    else if constexpr (IsStdVector<T>::value || IsDynamicArray<T>::value) return "vector";
    else if constexpr (IsStdSet<T>::value) return "set";
    else if constexpr (IsStdMap<T>::value) return "map";
    else if constexpr (IsStdPair<T>::value) return "pair";
    else if constexpr (HasTypeString<T>) return T::GetTypeString();
    else if constexpr (HasClassString<T>) return T::GetClassStringStatic();
    else return "Generic";
}

// The element type of a sequence (a map's element is its pair, key not const).
template<class T> struct SequenceElement { typedef typename T::value_type type; };
template<class K, class V, class C, class A> struct SequenceElement<std::map<K, V, C, A>> { typedef std::pair<K, V> type; };

// Resizes a vector-like container to exactly count elements: capacity
// equals the count whenever it changes.
template<class T, class A>
void ResizeToExactCount(std::vector<T, A>& v, size_t count)
{
    if (count == v.size())
        return;
    if (count > v.size() && count == v.capacity())
    {
        v.resize(count);
        return;
    }
    std::vector<T, A> exact(v.get_allocator());
    exact.reserve(count);
    const size_t keep = count < v.size() ? count : v.size();
    for (size_t i = 0; i < keep; ++i)
        exact.push_back(std::move(v[i]));
    exact.resize(count);
    v.swap(exact);
}
template<class T, size_t Al>
void ResizeToExactCount(dynamic_array<T, Al>& v, size_t count)
{
    // An array that points into memory it does not own (a loaded resource
    // image) is read into storage of its own: the borrowed memory is never
    // written. Its old contents are about to be replaced, so nothing is copied.
    if (!v.owns_data())
        v.clear_dealloc();
    if (count > v.capacity())
        v.reserve(count);
    v.resize_initialized(count);
}
