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

// The non-generic collections. Their members come with the code that uses them.
struct ArrayList : Object {};
struct Hashtable : Object {};

// System.Collections.Stack: a last-in first-out collection of objects over a
// growing array.
struct Stack : Object
{
    ArrayOf<Object*>* array; // +16
    int32_t size;            // +24
    int32_t version;         // +28

    // An empty stack with room for 10 items.
    void Constructor();
    int32_t get_Count() { return size; }
    void Push(Object* item);
    // The top item, removed or left in place; an empty stack raises
    // InvalidOperationException "Stack empty.".
    Object* Pop();
    Object* Peek();
    void Clear();
};

// System.Collections.Generic.List`1: the open definition and its instances.
struct ListDefinition : Object {};

template<class T>
struct List : Object
{
    ArrayOf<T>* items; // +16
    int32_t size;      // +24
    int32_t version;   // +28

    // An empty list over the shared empty array of its element type.
    void Constructor();
};

template<class T>
struct ListStatics
{
    ArrayOf<T>* emptyArray;

    // Makes the shared empty array.
    static void StaticConstructor();
};

template<class T>
void ListStatics<T>::StaticConstructor()
{
    ListStatics* statics = static_cast<ListStatics*>(GetClass<List<T>>()->staticFields);
    statics->emptyArray = ArrayNewOf<T>(TypeRefOf<T>().resolve(), 0);
}

template<class T>
void List<T>::Constructor()
{
    items = StaticFields<ListStatics<T>>(GetClass<List<T>>())->emptyArray;
    size = 0;
    version = 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Stack, array) == 16 && offsetof(Stack, size) == 24 && offsetof(Stack, version) == 28);
static_assert(offsetof(List<int32_t>, items) == 16 && offsetof(List<int32_t>, size) == 24 &&
              offsetof(List<int32_t>, version) == 28);
#pragma GCC diagnostic pop
} // namespace corlib
} // namespace mrt

// Registers the instance List<T> of the core library's generic list, with the
// field order of the definition: the static empty array, then items, size and
// version; and its static and parameterless constructors.
#define MRT_LIST_INSTANCE(T)                                                                                           \
    MRT_CLASS(::mrt::corlib::List<T>, ::mrt::Object, ::mrt::kCorlibImage, "System.Collections.Generic", "List`1")     \
    {                                                                                                                  \
        c.GenericInstanceOf<::mrt::corlib::ListDefinition, T>();                                                       \
        c.StaticField("_emptyArray", &::mrt::corlib::ListStatics<T>::emptyArray, ::mrt::kFieldPrivate);               \
        c.Field("_items", &::mrt::corlib::List<T>::items, ::mrt::kFieldPrivate);                                      \
        c.Field("_size", &::mrt::corlib::List<T>::size, ::mrt::kFieldPrivate);                                        \
        c.Field("_version", &::mrt::corlib::List<T>::version, ::mrt::kFieldPrivate);                                  \
        c.StaticConstructor<&::mrt::corlib::ListStatics<T>::StaticConstructor>();                                      \
        c.Method<&::mrt::corlib::List<T>::Constructor>(".ctor", ::mrt::kMethodPublic | ::mrt::kMethodSpecialName);     \
    }
