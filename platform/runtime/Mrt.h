#pragma once
// mrt: the managed runtime the game's ahead-of-time compiled code runs on.
//
// Objects live in the collected heap (bdwgc). The memory layouts below are a
// binary contract between this runtime, the compiled code and the engine, so
// every pinned offset is checked at compile time. Compiled code is plain C++:
// classes declare themselves in one registration block (MrtRegistry.h), and
// the runtime builds class records, virtual tables and static storage from
// those declarations when it starts.
//
// This layer stands where an outside runtime would stand: it never includes
// engine headers.
#include <cstddef>
#include <cstdint>

namespace mrt
{
struct Class;
struct String;
struct MethodInfo;
struct FieldInfo;
struct Image;
struct Domain;
struct Type;

// ECMA-335 element type codes.
enum ElementType : uint8_t
{
    kTypeEnd = 0x00,
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeArray = 0x14,
    kTypeGenericInst = 0x15,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeObject = 0x1c,
    kTypeSzArray = 0x1d,
    kTypeMVar = 0x1e,
};

// ECMA-335 type attributes.
enum TypeAttributes : uint32_t
{
    kTypeAttrNotPublic = 0x0,
    kTypeAttrPublic = 0x1,
    kTypeAttrInterface = 0x20,
    kTypeAttrAbstract = 0x80,
    kTypeAttrSealed = 0x100,
    kTypeAttrSerializable = 0x2000,
    kTypeAttrBeforeFieldInit = 0x100000,
};

// ECMA-335 field attributes.
enum FieldAttributes : uint16_t
{
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldAccessMask = 0x7,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
};

// ECMA-335 method attributes.
enum MethodAttributes : uint16_t
{
    kMethodPrivate = 0x1,
    kMethodFamily = 0x4,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodFinal = 0x20,
    kMethodVirtual = 0x40,
    kMethodHideBySig = 0x80,
    kMethodNewSlot = 0x100,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
};

// Bits of the class record's flag word at +260.
enum ClassBits : uint16_t
{
    kClassBitValueType = 1 << 0,
    kClassBitEnum = 1 << 2,
    kClassBitHasCctor = 1 << 8,
};

// Generic state of a class or method.
enum GenericKind : uint8_t
{
    kNotGeneric = 0,
    kGenericDefinition = 1, // open generic definition: never instantiated or called
    kGenericInstance = 2,   // an instantiation the compiled code provides
};

// Every managed object: class record, monitor word, then instance fields.
struct Object
{
    Class* klass;
    void* monitor; // lock record, installed and read atomically

    // System.Object's own methods (Equals, Finalize, GetHashCode and ToString
    // are its virtual slots).
    bool Equals(Object* other);
    void Finalize();
    int32_t GetHashCode();
    String* ToString();
};

// UTF-16 string: length in code units at +16, units from +20, then one zero
// unit the length does not count.
struct String : Object
{
    int32_t length;
    char16_t chars[1];
};

struct ArrayBounds
{
    uintptr_t length;
    intptr_t lowerBound;
};

// One-dimensional array: bounds at +16 (null), length at +24 (32-bit value in
// a 64-bit slot), elements from +32.
struct Array : Object
{
    ArrayBounds* bounds;
    uintptr_t maxLength;

    int32_t Length() const { return static_cast<int32_t>(maxLength); }
    void* Data() { return reinterpret_cast<char*>(this) + 32; }
    const void* Data() const { return reinterpret_cast<const char*>(this) + 32; }
};

[[noreturn]] void RaiseIndexOutOfRange();

// Typed view of an array whose elements are T (a value type, or a reference
// type pointer such as String* or Thing*).
template<class T>
struct ArrayOf : Array
{
    T* Items() { return static_cast<T*>(Data()); }
    // Checked element access: raises IndexOutOfRangeException.
    T& At(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(maxLength))
            RaiseIndexOutOfRange();
        return Items()[index];
    }
};

// System.Exception as compiled code and the runtime see it.
struct Exception : Object
{
    String* message;          // +16
    Exception* innerException; // +24
    String* stackTrace;       // +32
    int32_t hresult;          // +40
};

// Delegates: the bound method and target; a multicast delegate with more than
// one entry keeps them in its invocation list.
struct Delegate : Object
{
    void* methodPointer;      // +16
    Object* target;           // +24
    const MethodInfo* method; // +32
};

struct MulticastDelegate : Delegate
{
    ArrayOf<Delegate*>* invocationList; // +40, null for a single entry
};

// The managed thread object of an attached thread.
struct ManagedThread : Object
{
    int32_t managedThreadId; // +16
    String* name;            // +24
};

// System.Type and the reflection type object (System.RuntimeType), which
// refers to its class record.
struct SystemType : Object
{
};

struct ReflectionType : SystemType
{
    Class* impl; // +16
};

// A type as fields, parameters and results see it.
struct Type
{
    Class* klass;      // the class; for an array type the element class
    uint8_t kind;      // ElementType
    uint8_t byref;
    uint8_t padding[6];
};

using InvokerFn = Object* (*)(const MethodInfo* method, void* obj, void** args);

// Method record: compiled code at +0, declaring class at +24.
struct MethodInfo
{
    void* methodPointer;        // +0  uniform form: (receiver,) arguments..., const MethodInfo*
    InvokerFn invoker;          // +8
    const char* name;           // +16
    Class* klass;               // +24
    const Type* returnType;     // +32
    const Type* const* parameters; // +40
    Class* const* attributes;   // +48
    uint16_t flags;             // +56 MethodAttributes
    uint16_t slot;              // +58 vtable slot (interface methods: slot in the interface), 0xffff none
    uint8_t parameterCount;     // +60
    uint8_t genericKind;        // +61
    uint16_t attributeCount;    // +62
    const char* explicitName;   // +64 "Namespace.Interface.Method" for explicit implementations, or null
};

struct FieldInfo
{
    const char* name;
    const Type* type;
    Class* parent;
    int32_t offset; // byte offset in the object, header included; static fields: offset in the static storage
    uint16_t flags; // FieldAttributes
    uint16_t attributeCount;
    Class* const* attributes;
};

struct InterfaceOffset
{
    Class* interfaceClass;
    int32_t offset;
};

// Class record. Compiled code reads the vtable at +32, the static storage at
// +160, the static-constructor-finished word at +188 and the flag word at +260.
struct Class
{
    const Image* image;                 // +0
    const char* name;                   // +8
    const char* namespaze;              // +16
    Class* parent;                      // +24
    const MethodInfo** vtable;          // +32
    Class* elementClass;                // +40 arrays; enums: underlying type class
    Type byvalType;                     // +48 (16 bytes)
    FieldInfo* fields;                  // +64
    const MethodInfo** methods;         // +72
    Class** interfaces;                 // +80 every implemented interface, inherited ones included
    InterfaceOffset* interfaceOffsets;  // +88
    const MethodInfo* cctor;            // +96
    const MethodInfo* finalizer;        // +104 the override of Object.Finalize, null when none
    ReflectionType* typeObject;         // +112 created on first use
    const void* declaration;            // +120 registry entry
    Class* const* attributes;           // +128
    Class* arrayClass;                  // +136 array class of rank 1, created on first use
    const int32_t* referenceOffsets;    // +144 offsets of managed references (nested values flattened)
    uint32_t referenceOffsetCount;      // +152
    uint32_t instanceSize;              // +156
    void* staticFields;                 // +160
    uint32_t staticSize;                // +168
    int32_t valueSize;                  // +172 size of a value of this type (references: 8)
    uint32_t elementSize;               // +176 array element size (arrays), else the value size
    uint32_t typeFlags;                 // +180 TypeAttributes
    uint16_t fieldCount;                // +184
    uint16_t methodCount;               // +186
    int32_t cctorFinished;              // +188
    uint16_t vtableCount;               // +192
    uint16_t interfaceCount;            // +194
    uint16_t interfaceOffsetCount;      // +196
    uint16_t attributeCount;            // +198
    uint8_t rank;                       // +200
    uint8_t genericKind;                // +201
    uint8_t hasReferences;              // +202 instances hold pointers the collector must scan
    uint8_t isInterface;                // +203
    uint8_t conservativeFrame;          // +204 holds a coroutine frame (scanned word by word)
    uint8_t initFailed;                 // +205 static constructor threw
    uint8_t reserved0[2];               // +206
    uint64_t cctorThread;               // +208 thread running the static constructor
    uint32_t cctorExceptionHandle;      // +216 handle on the exception of a failed constructor
    uint32_t genericArgumentCount;      // +220
    Class* const* genericArguments;     // +224
    Class* genericDefinition;           // +232
    const char* fullName;               // +240 "Namespace.Name"
    uint8_t reserved1[12];              // +248
    uint16_t bitflags;                  // +260 ClassBits
    uint8_t reserved2[10];              // +262
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(Object) == 16);
static_assert(offsetof(String, length) == 16 && offsetof(String, chars) == 20);
static_assert(offsetof(Array, bounds) == 16 && offsetof(Array, maxLength) == 24 && sizeof(Array) == 32);
static_assert(offsetof(MethodInfo, methodPointer) == 0 && offsetof(MethodInfo, klass) == 24);
static_assert(offsetof(Class, vtable) == 32);
static_assert(offsetof(Class, staticFields) == 160);
static_assert(offsetof(Class, cctorFinished) == 188);
static_assert(offsetof(Class, bitflags) == 260);
static_assert(offsetof(Exception, message) == 16 && offsetof(MulticastDelegate, invocationList) == 40);
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Start-up, domain, metadata

using GCHandle = uint32_t;

// Command-line arguments, configuration and data directories, handed over
// before Init. The data directory holds "global-metadata.dat".
void SetCommandLineArguments(int argc, const char* const* argv);
void SetConfigDirectory(const char* path);
void SetDataDirectory(const char* path);

// Builds the classes from the compiled-in registry, reads and checks the
// metadata file, creates the domain with the given root name and attaches the
// calling thread as the main thread. False (with the reason in LastError) when
// the registry is inconsistent or the metadata file is missing or does not
// match the compiled-in registry; Init may then be called again.
bool Init(const char* rootDomainName);
bool IsInitialized();
const char* LastError();

// Writes the metadata file of the compiled-in registry (the build tool and the
// data builder call this) through a temporary copy renamed into place. False,
// with the reason printed, when the file cannot be written (the file in place
// is then kept) or the registry is inconsistent.
bool WriteMetadataFile(const char* path);
// Hash of the compiled-in registry as written into the metadata file.
uint64_t RegistryHash();

Domain* DomainGet();
const char* DomainGetName(Domain* domain);
// Opens an assembly by name, with or without its file extension; null when the
// metadata names no such image.
const Image* DomainOpenAssembly(Domain* domain, const char* name);
const Image* GetCorlib();
const char* ImageGetName(const Image* image);
const Image* ImageFromName(const char* name);

// ---------------------------------------------------------------------------
// Classes

Class* ClassFromName(const Image* image, const char* namespaze, const char* name);
bool ClassIsSubclassOf(const Class* klass, const Class* other, bool checkInterfaces = true);
bool ClassIsAssignableFrom(const Class* target, const Class* source);
bool ClassIsValueType(const Class* klass);
bool ClassIsEnum(const Class* klass);
Class* ClassEnumBaseClass(const Class* klass);
// The values an enumeration declares: their number (0 for a class that is no
// enumeration, or one registered without its values) and each by its index.
uint32_t ClassEnumValueCount(const Class* klass);
int64_t ClassEnumValue(const Class* klass, uint32_t index);
// Whether the enumeration's values are flags (any union of their bits is a
// value).
bool ClassEnumIsFlags(const Class* klass);
int32_t ClassValueSize(const Class* klass);
Class* ArrayClassGet(Class* elementClass, uint32_t rank);
Class* ClassFromType(const Type* type);
// Full type name ("System.Int32[]") in memory the caller frees with Free.
char* TypeGetName(const Type* type);
void Free(void* memory);
bool ClassHasAttribute(const Class* klass, const Class* attribute);
bool FieldHasAttribute(const FieldInfo* field, const Class* attribute);
bool MethodHasAttribute(const MethodInfo* method, const Class* attribute);
// New instances of the attributes declared on the class itself (not on its
// bases) that are of the attribute class or derive from it, in declaration
// order; each is built by its constructor with the arguments recorded for it
// (without arguments: the parameterless constructor when the class has one).
// An array of the attribute class, empty when there are none; null when klass
// or attribute is null. A constructor's exception propagates.
Array* ClassGetAttributeInstances(Class* klass, Class* attribute);
Array* FieldGetAttributeInstances(const FieldInfo* field, Class* attribute);
Array* MethodGetAttributeInstances(const MethodInfo* method, Class* attribute);
FieldInfo* ClassGetFieldFromName(const Class* klass, const char* name);
// Reflection Type object of a class (created once, never collected).
ReflectionType* ClassGetTypeObject(Class* klass);
Class* ClassFromTypeObject(Object* typeObject);
// Every class record built so far (registered classes and array classes).
bool IsClassRecord(const void* pointer);

// Method search; flags: 1 instance only, 2 static only, 4 no parameters only,
// 8 do not search parent classes. parameterCount -1 matches any count.
const MethodInfo* ClassFindMethod(const Class* klass, const char* name, int parameterCount, int flags);
// The method a virtual or interface method resolves to for the object's class.
const MethodInfo* ObjectGetVirtualMethod(const Object* obj, const MethodInfo* method);

// Runs the static constructor once (thread-safe); raises TypeInitializationException
// when it threw, now and on every later call.
void RunClassConstructor(Class* klass);

// ---------------------------------------------------------------------------
// Objects, strings, arrays, boxing

// New zeroed instance, no constructor; null for abstract classes or interfaces,
// or when the calling thread is not attached.
Object* ObjectNew(Class* klass);
Object* Box(Class* klass, const void* value);
void* Unbox(Object* obj);
// Raises InvalidCastException when obj is not null and not an instance of klass.
Object* CastClass(Object* obj, const Class* klass);
Object* IsInstance(Object* obj, const Class* klass);
[[noreturn]] void RaiseNullReference();

String* StringNewUtf16(const char16_t* chars, int32_t length);
// The class library's 32-bit hash of a text's UTF-16 units, the same in
// every run (String.GetHashCode).
int32_t StringHashCode(const char16_t* chars, int32_t length);
// UTF-8 decoding is lenient and bounded: a bad sequence becomes U+FFFD and
// nothing past the given length is read.
String* StringNew(const char* utf8);
String* StringNewLen(const char* utf8, size_t length);
// UTF-16 to UTF-8, lenient: a valid surrogate pair becomes one 4-byte sequence,
// an unpaired surrogate its own 3-byte sequence. out must hold 4 bytes per unit;
// answers the number of bytes written.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out);
// Lenient, bounded UTF-8 decoding into out (at least one unit per byte);
// answers the number of units written.
size_t Utf8ToUtf16(const char* bytes, size_t length, char16_t* out);

// New one-dimensional array of zeroed elements; a negative length raises
// OverflowException "Arithmetic operation resulted in an overflow.".
Array* ArrayNew(Class* elementClass, int64_t length);
template<class T> ArrayOf<T>* ArrayNewOf(Class* elementClass, int64_t length)
{
    return static_cast<ArrayOf<T>*>(ArrayNew(elementClass, length));
}

// ---------------------------------------------------------------------------
// Invocation and exceptions

// Runs the method's compiled code through its invoker. obj is the receiver
// (a boxed object for a value-type method), args one pointer per parameter.
// The result is null for void, a new box for a value type, else the object.
// A managed exception is caught and stored in *exc (when given) and the result
// is null; other C++ exceptions pass through. On a thread that is not attached
// nothing runs and *exc receives an InvalidOperationException.
Object* Invoke(const MethodInfo* method, void* obj, void** args, Exception** exc);

// A managed exception in flight: a C++ exception holding a strong handle on
// the exception object, so the object survives collections while it unwinds.
class ManagedException
{
public:
    explicit ManagedException(Exception* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException&) = delete;
    ~ManagedException();
    Exception* Get() const;

private:
    GCHandle m_Handle;
};

[[noreturn]] void Raise(Exception* exception);
// An exception object of the named class of the image with the given message
// (no constructor runs). Null when the class does not exist.
Exception* ExceptionFromName(const Image* image, const char* namespaze, const char* name, const char* message);
[[noreturn]] void RaiseFromName(const Image* image, const char* namespaze, const char* name, const char* message);
String* ExceptionGetMessage(Exception* exception);

// Delivers an exception to the handlers of the domain's unhandled-exception
// event (AppDomain.UnhandledException) and returns.
void ReportUnhandledException(Exception* exception);
// Adds or removes a handler (UnhandledExceptionEventHandler) of that event.
void DomainAddUnhandledExceptionHandler(Delegate* handler);
void DomainRemoveUnhandledExceptionHandler(Delegate* handler);

// ---------------------------------------------------------------------------
// Delegates

// A delegate of the given delegate class bound to the method; a virtual method
// binds to the target's override.
Delegate* DelegateNew(Class* delegateClass, Object* target, const MethodInfo* method);
Delegate* DelegateCombine(Delegate* a, Delegate* b);
Delegate* DelegateRemove(Delegate* source, Delegate* value);
// Number of entries, and entry i, of a (possibly multicast) delegate.
int32_t DelegateEntryCount(const Delegate* d);
Delegate* DelegateEntry(Delegate* d, int32_t index);
// Calls every entry through its invoker in order; stops at the first exception.
Object* DelegateInvokeDynamic(Delegate* d, void** args, Exception** exc);

// ---------------------------------------------------------------------------
// GC handles, collector

GCHandle GCHandleNew(Object* obj, bool pinned);
// Weak handle: cleared when the object becomes unreachable (before finalisers run).
GCHandle GCHandleNewWeak(Object* obj);
Object* GCHandleGetTarget(GCHandle handle);
void GCHandleFree(GCHandle handle);
size_t GCGetHeapSize();
void GCCollect();
// Runs the finalisers of collected objects; only on the main thread (others
// get 0). Answers how many ran.
int RunPendingFinalizers();

// ---------------------------------------------------------------------------
// Threads

// Attaches the calling thread (registers it with the collector) and answers
// its managed thread object; an attached thread gets its existing object.
ManagedThread* ThreadAttach(Domain* domain);
// Detaches the calling thread; thread must be the calling thread's object.
bool ThreadDetach(ManagedThread* thread);
ManagedThread* ThreadCurrent();
bool ThreadIsMain();

// ---------------------------------------------------------------------------
// Static constructors and statics for compiled code

template<class S>
inline S* StaticFields(Class* klass)
{
    // A constructor that threw leaves the finished word 0, so every access
    // asks again and raises TypeInitializationException.
    if ((klass->bitflags & kClassBitHasCctor) && klass->cctorFinished == 0)
        RunClassConstructor(klass);
    return static_cast<S*>(klass->staticFields);
}

// ---------------------------------------------------------------------------
// Internal calls

void RegisterInternalCall(const char* name, void* function);
// The function registered under name, or null.
void* ResolveInternalCall(const char* name);
// The same, raising MissingMethodException naming it when it is missing.
void* ResolveInternalCallOrRaise(const char* name);

// ---------------------------------------------------------------------------
// Reachability walk

using LivenessCallback = void (*)(Object** objects, int count, void* userData);
struct LivenessState;
// Reached objects whose class is filter (or derives from it) are handed to the
// callback in batches of at most capacity. The collector is held off from
// Begin to End.
LivenessState* LivenessBegin(Class* filter, int capacity, LivenessCallback callback, void* userData);
void LivenessFromStatics(LivenessState* state);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessEnd(LivenessState* state);

// ---------------------------------------------------------------------------
// Monitors (lock statement)

void MonitorEnter(Object* obj);
void MonitorExit(Object* obj);

} // namespace mrt
