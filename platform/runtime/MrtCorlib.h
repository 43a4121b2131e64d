#pragma once
// The core class library ("mscorlib.dll") as compiled code sees it.
#include "platform/runtime/MrtRegistry.h"

namespace mrt
{
inline constexpr const char* kCorlibImage = "mscorlib.dll";

namespace corlib
{
struct SystemException : Exception {};
struct NullReferenceException : SystemException {};
struct ArgumentException : SystemException {};
struct ArgumentNullException : ArgumentException {};
struct ArgumentOutOfRangeException : ArgumentException {};
struct IndexOutOfRangeException : SystemException {};
struct ArithmeticException : SystemException {};
struct OverflowException : ArithmeticException {};
struct InvalidCastException : SystemException {};
struct InvalidOperationException : SystemException {};
struct NotSupportedException : SystemException {};
struct NotImplementedException : SystemException {};
struct MissingMethodException : SystemException {};
struct TypeInitializationException : SystemException {};
struct ExecutionEngineException : SystemException {};
struct OutOfMemoryException : SystemException {};
struct SecurityException : SystemException {};

struct Attribute : Object {};
struct EventArgs : Object {};

struct UnhandledExceptionEventArgs : EventArgs
{
    Object* exception;   // +16
    bool isTerminating;  // +24
};

struct AppDomain : Object
{
    void* domain; // +16 the runtime's domain record
};

struct UnhandledExceptionEventHandler : MulticastDelegate {};
struct Action : MulticastDelegate {};

struct IEnumerator : Interface {};
struct IDisposable : Interface {};
struct IList : Interface {};
struct IDictionary : Interface {};

// System.DateTime: a 64-bit count of 100-nanosecond ticks.
struct DateTime
{
    uint64_t ticks;
};

// System.Random: the subtractive generator of Knuth (The Art of Computer
// Programming, vol. 2, 3.6), in the form the class library uses.
//
// Seeding (seed s): mj = 161803398 - |s| (|int.MinValue| taken as
// int.MaxValue); SeedArray[55] = mj; then for i = 1..54 the entry (21 i) mod 55
// gets mk, starting from mk = 1, with mk = mj - mk (plus 2^31 - 1 when
// negative) and mj the entry just written. Four passes then replace each entry
// i = 1..55 by SeedArray[i] - SeedArray[1 + (i + 30) mod 55], plus 2^31 - 1
// when negative. inext = 0, inextp = 21.
//
// Each sample advances both indices (1..55, wrapping), takes
// SeedArray[inext] - SeedArray[inextp], maps 2^31 - 1 to 2^31 - 2 and
// negative values up by 2^31 - 1, stores it at inext and returns it: a value
// in [0, 2^31 - 2]. Next() is a sample; NextDouble() a sample / (2^31 - 1);
// NextBytes fills each byte with a sample mod 256. The parameterless
// constructor seeds from the millisecond tick count.
struct Random : Object
{
    int32_t inext;                // +16
    int32_t inextp;               // +20
    ArrayOf<int32_t>* SeedArray;  // +24, 56 entries

    void Constructor();
    void ConstructorSeed(int32_t seed);
    int32_t Next();
    int32_t NextMax(int32_t maxValue);
    int32_t NextRange(int32_t minValue, int32_t maxValue);
    double NextDouble();
    void NextBytes(ArrayOf<uint8_t>* buffer);
    double Sample();

    int32_t InternalSample();
    double GetSampleForLargeRange();
};

// The non-generic collections. Their members come with the code that uses them.
struct ArrayList : Object {};
struct Hashtable : Object {};

// System.Collections.Generic.List`1: the open definition and its instances.
struct ListDefinition : Object {};

template<class T>
struct List : Object
{
    ArrayOf<T>* items; // +16
    int32_t size;      // +24
    int32_t version;   // +28
};

template<class T>
struct ListStatics
{
    ArrayOf<T>* emptyArray;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Random, inext) == 16 && offsetof(Random, inextp) == 20 && offsetof(Random, SeedArray) == 24);
static_assert(offsetof(List<int32_t>, items) == 16 && offsetof(List<int32_t>, size) == 24 &&
              offsetof(List<int32_t>, version) == 28);
#pragma GCC diagnostic pop
} // namespace corlib
} // namespace mrt

// Registers the instance List<T> of the core library's generic list, with the
// field order of the definition: the static empty array, then items, size and
// version.
#define MRT_LIST_INSTANCE(T)                                                                                           \
    MRT_CLASS(::mrt::corlib::List<T>, ::mrt::Object, ::mrt::kCorlibImage, "System.Collections.Generic", "List`1")     \
    {                                                                                                                  \
        c.GenericInstanceOf<::mrt::corlib::ListDefinition, T>();                                                       \
        c.StaticField("_emptyArray", &::mrt::corlib::ListStatics<T>::emptyArray, ::mrt::kFieldPrivate);               \
        c.Field("_items", &::mrt::corlib::List<T>::items, ::mrt::kFieldPrivate);                                      \
        c.Field("_size", &::mrt::corlib::List<T>::size, ::mrt::kFieldPrivate);                                        \
        c.Field("_version", &::mrt::corlib::List<T>::version, ::mrt::kFieldPrivate);                                  \
    }
