// Class records: lookups, relations, methods, fields, array classes, type
// names, reflection type objects and static constructors.
#include "platform/runtime/MrtInternal.h"
#include <cstdlib>
#include <cstring>
#include <gc/gc.h>
#include <pthread.h>

namespace mrt
{
namespace detail
{
// Answers questions about class records and creates some of their parts on demand. Lookups by
// name, parent or interface are plain walks over the records and take no lock. The rank 1 array
// class, the type object and the finished mark of a static constructor are filled in later and
// shared between threads. They are published with release ordering and read first with acquire
// ordering, so a thread that sees one also sees the writes made before it.
bool SameSignature(const MethodInfo* a, const MethodInfo* b)
{
    if (a->parameterCount != b->parameterCount)
        return false;
    for (uint8_t i = 0; i < a->parameterCount; ++i)
    {
        const Type* x = a->parameters[i];
        const Type* y = b->parameters[i];
        // Only parameters are compared; the return type and the method flags play no part in the
        // result.
        if (x->kind != y->kind || x->klass != y->klass || x->byref != y->byref)
            return false;
    }
    return true;
}

// The returned pointer belongs to storage and is valid until that string changes or goes away. A
// method without a class gives "::" followed by its name.
const char* MethodFullName(const MethodInfo* method, std::string& storage)
{
    storage = method->klass != nullptr ? method->klass->fullName : "";
    storage += "::";
    storage += method->name;
    return storage.c_str();
}
} // namespace detail

// A null namespace means the same as an empty one. Generic instances are skipped, so a name never
// yields one of them.
Class* ClassFromName(const Image* image, const char* namespaze, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    const char* ns = namespaze != nullptr ? namespaze : "";
    for (Class* k : image->classes)
        if (k->genericKind != kGenericInstance && std::strcmp(k->name, name) == 0 && std::strcmp(k->namespaze, ns) == 0)
            return k;
    return nullptr;
}

// A class counts as a subclass of itself, and null on either side gives false.
bool ClassIsSubclassOf(const Class* klass, const Class* other, bool checkInterfaces)
{
    if (klass == nullptr || other == nullptr)
        return false;
    for (const Class* k = klass; k != nullptr; k = k->parent)
        if (k == other)
            return true;
    // Only the list on klass is read, not those of its parents, so an inherited interface counts
    // only if it is listed there too.
    if (checkInterfaces && other->isInterface)
        for (uint16_t i = 0; i < klass->interfaceCount; ++i)
            if (klass->interfaces[i] == other)
                return true;
    return false;
}

bool ClassIsAssignableFrom(const Class* target, const Class* source) { return ClassIsSubclassOf(source, target, true); }

bool ClassIsValueType(const Class* klass) { return klass != nullptr && (klass->bitflags & kClassBitValueType) != 0; }
bool ClassIsEnum(const Class* klass) { return klass != nullptr && (klass->bitflags & kClassBitEnum) != 0; }
// For an enum, elementClass holds the underlying type; for an array class the same field holds the
// element class, hence the enum test.
Class* ClassEnumBaseClass(const Class* klass) { return ClassIsEnum(klass) ? klass->elementClass : nullptr; }

uint32_t ClassEnumValueCount(const Class* klass)
{
    const ClassDecl* d = ClassIsEnum(klass) ? detail::DeclOf(klass) : nullptr;
    return d != nullptr ? static_cast<uint32_t>(d->enumValues.size()) : 0;
}

// Zero is also the answer for a bad index or a class that is not an enum, so callers should check
// the index against ClassEnumValueCount first.
int64_t ClassEnumValue(const Class* klass, uint32_t index)
{
    const ClassDecl* d = ClassIsEnum(klass) ? detail::DeclOf(klass) : nullptr;
    return d != nullptr && index < d->enumValues.size() ? d->enumValues[index].second : 0;
}

bool ClassEnumIsFlags(const Class* klass)
{
    const ClassDecl* d = ClassIsEnum(klass) ? detail::DeclOf(klass) : nullptr;
    return d != nullptr && d->enumFlags;
}

// An unbound type parameter has no size of its own, so it gives -1, as null does.
int32_t ClassValueSize(const Class* klass)
{
    if (klass == nullptr)
        return -1;
    switch (klass->byvalType.kind)
    {
        case kTypeVar:
        case kTypeMVar:
            return -1;
        default:
            return klass->valueSize;
    }
}

Class* ArrayClassGet(Class* elementClass, uint32_t rank)
{
    if (elementClass == nullptr || rank == 0)
        return nullptr;
    if (rank == 1)
    {
        // The acquire load pairs with the release store at the end, so a class found here without
        // the lock is completely filled in.
        Class* existing = __atomic_load_n(&elementClass->arrayClass, __ATOMIC_ACQUIRE);
        if (existing != nullptr)
            return existing;
    }
    std::lock_guard<std::recursive_mutex> guard(detail::ClassLock());
    // Another thread may have created the class while this one waited for the lock. Without the
    // second look, one element class could get two array classes, and comparisons by pointer would
    // fail.
    if (rank == 1 && elementClass->arrayClass != nullptr)
        return elementClass->arrayClass;
    Class* base = GetClass<Array>();
    Class* k = new Class();
    // Rank 1 gives "[]" and rank 3 gives "[,,]".
    std::string suffix(1, '[');
    suffix.append(rank - 1, ',');
    suffix += ']';
    std::string name = std::string(elementClass->name) + suffix;
    std::string full = std::string(elementClass->fullName) + suffix;
    // The record keeps plain pointers, so the names are copied to memory that outlives the local
    // strings.
    char* n = static_cast<char*>(std::malloc(name.size() + 1));
    std::memcpy(n, name.c_str(), name.size() + 1);
    char* f = static_cast<char*>(std::malloc(full.size() + 1));
    std::memcpy(f, full.c_str(), full.size() + 1);
    k->image = elementClass->image;
    k->name = n;
    k->namespaze = elementClass->namespaze;
    k->fullName = f;
    k->parent = base;
    k->elementClass = elementClass;
    k->rank = static_cast<uint8_t>(rank);
    // The type refers to the element class, not to the array class. ClassFromType and TypeGetName
    // depend on this for kTypeSzArray.
    k->byvalType.klass = elementClass;
    k->byvalType.kind = rank == 1 ? kTypeSzArray : kTypeArray;
    k->typeFlags = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
    k->valueSize = 8;
    k->instanceSize = 32;
    // Value types are stored inline at their own size; other elements take an 8-byte reference.
    k->elementSize = ClassIsValueType(elementClass) ? static_cast<uint32_t>(elementClass->valueSize) : 8u;
    // The tables are shared with the base class by pointer, so a change made through an array
    // class would change the base too.
    if (base != nullptr)
    {
        k->vtable = base->vtable;
        k->vtableCount = base->vtableCount;
        k->interfaces = base->interfaces;
        k->interfaceCount = base->interfaceCount;
        k->interfaceOffsets = base->interfaceOffsets;
        k->interfaceOffsetCount = base->interfaceOffsetCount;
    }
    k->hasReferences = 1;
    detail::RememberClass(k);
    // Stored last, since other threads may use the class without the lock as soon as they see it.
    if (rank == 1)
        __atomic_store_n(&elementClass->arrayClass, k, __ATOMIC_RELEASE);
    return k;
}

// For kTypeSzArray the type holds the element class, so the array class is looked up, and on first
// use created under the class lock.
Class* ClassFromType(const Type* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->kind == kTypeSzArray)
        return ArrayClassGet(type->klass, 1);
    return type->klass;
}

// The caller owns the result and releases it with free. A null type gives an empty string, not
// null; a by-reference array of System.Int32 gives "System.Int32[]&".
char* TypeGetName(const Type* type)
{
    std::string name;
    if (type != nullptr && type->klass != nullptr)
    {
        name = type->klass->fullName;
        if (type->kind == kTypeSzArray)
            name += "[]";
        if (type->byref)
            name += "&";
    }
    char* out = static_cast<char*>(std::malloc(name.size() + 1));
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

namespace
{
// A recorded attribute that derives from the requested class counts as a match.
bool HasAttribute(Class* const* attributes, uint16_t count, const Class* attribute)
{
    if (attribute == nullptr)
        return false;
    for (uint16_t i = 0; i < count; ++i)
        if (ClassIsSubclassOf(attributes[i], attribute, false))
            return true;
    return false;
}
} // namespace

bool ClassHasAttribute(const Class* klass, const Class* attribute)
{
    return klass != nullptr && HasAttribute(klass->attributes, klass->attributeCount, attribute);
}

bool FieldHasAttribute(const FieldInfo* field, const Class* attribute)
{
    return field != nullptr && HasAttribute(field->attributes, field->attributeCount, attribute);
}

bool MethodHasAttribute(const MethodInfo* method, const Class* attribute)
{
    return method != nullptr && HasAttribute(method->attributes, method->attributeCount, attribute);
}

// The search starts at klass itself, so its field hides one of the same name in a parent.
FieldInfo* ClassGetFieldFromName(const Class* klass, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Class* k = klass; k != nullptr; k = k->parent)
        for (uint16_t i = 0; i < k->fieldCount; ++i)
            if (std::strcmp(k->fields[i].name, name) == 0)
                return &k->fields[i];
    return nullptr;
}

ReflectionType* ClassGetTypeObject(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    ReflectionType* existing = __atomic_load_n(&klass->typeObject, __ATOMIC_ACQUIRE);
    if (existing != nullptr)
        return existing;
    Class* typeClass = GetClass<ReflectionType>();
    if (typeClass == nullptr)
        return nullptr;
    // Type objects live as long as their classes: uncollectable.
    ReflectionType* created = static_cast<ReflectionType*>(GC_MALLOC_UNCOLLECTABLE(typeClass->instanceSize));
    created->klass = typeClass;
    created->impl = klass;
    ReflectionType* expected = nullptr;
    // Two threads may both get this far, but only one exchange succeeds. The loser frees its
    // object and returns the winner's, which the failed exchange has put in expected, so a class
    // keeps a single type object.
    if (__atomic_compare_exchange_n(&klass->typeObject, &expected, created, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return created;
    GC_FREE(created);
    return expected;
}

// The class test comes before the cast, so an object of another kind gives null.
Class* ClassFromTypeObject(Object* typeObject)
{
    if (typeObject == nullptr || !ClassIsSubclassOf(typeObject->klass, GetClass<ReflectionType>(), false))
        return nullptr;
    return static_cast<ReflectionType*>(typeObject)->impl;
}

// A parameterCount of -1 accepts any count. In flags, 1 asks for instance methods, 2 for static
// ones, 4 for no parameters and 8 stops the search at klass; 9 thus finds an instance method
// declared on klass itself. The nearest class wins, and 1 and 2 together match nothing.
const MethodInfo* ClassFindMethod(const Class* klass, const char* name, int parameterCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    for (const Class* k = klass; k != nullptr; k = k->parent)
    {
        for (uint16_t i = 0; i < k->methodCount; ++i)
        {
            const MethodInfo* m = k->methods[i];
            if (std::strcmp(m->name, name) != 0)
                continue;
            if (parameterCount != -1 && m->parameterCount != parameterCount)
                continue;
            if (m->genericKind == kGenericDefinition)
                continue;
            if (flags & 7)
            {
                const bool isStatic = (m->flags & kMethodStatic) != 0;
                if ((flags & 2) && !isStatic)
                    continue;
                if ((flags & 1) && isStatic)
                    continue;
                if ((flags & 4) && m->parameterCount > 0)
                    continue;
            }
            return m;
        }
        if (flags & 8)
            break;
    }
    return nullptr;
}

const MethodInfo* ObjectGetVirtualMethod(const Object* obj, const MethodInfo* method)
{
    if (obj == nullptr || method == nullptr)
        return nullptr;
    // A method that is not virtual, or whose slot is 0xffff, has no vtable entry to look up and is
    // returned unchanged.
    if (!(method->flags & kMethodVirtual) || method->slot == 0xffff)
        return method;
    const Class* k = obj->klass;
    Class* declaring = method->klass;
    if (declaring->isInterface)
    {
        for (uint16_t i = 0; i < k->interfaceOffsetCount; ++i)
            if (k->interfaceOffsets[i].interfaceClass == declaring)
            {
                // An interface method's slot counts from where that interface starts in the
                // object's vtable: with offset 12 and slot 2, the entry is vtable[14].
                int32_t slot = k->interfaceOffsets[i].offset + method->slot;
                return slot < k->vtableCount ? k->vtable[slot] : nullptr;
            }
        return nullptr;
    }
    // A slot number has meaning only within the declaring class's own hierarchy; in an unrelated
    // class it would select some other method.
    if (method->slot < k->vtableCount && ClassIsSubclassOf(k, declaring, false))
        return k->vtable[method->slot];
    return method;
}

void RunClassConstructor(Class* klass)
{
    if (klass == nullptr || !(klass->bitflags & kClassBitHasCctor))
        return;
    if (__atomic_load_n(&klass->cctorFinished, __ATOMIC_ACQUIRE) != 0)
        return;
    // One lock for every static constructor: a constructor may touch another
    // class, and the thread already running a class's constructor (recursion)
    // sees the class as ready, as ECMA-335 specifies.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    const uint64_t self = static_cast<uint64_t>(pthread_self());
    Exception* failure = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(*lock);
        // The thread that held the lock before may have finished this class, so the mark is read
        // again before anything runs.
        if (__atomic_load_n(&klass->cctorFinished, __ATOMIC_ACQUIRE) != 0)
            return;
        // A failed constructor is not run again; later callers get the stored exception as the
        // cause of a new one.
        if (klass->initFailed)
            failure = static_cast<Exception*>(GCHandleGetTarget(klass->cctorExceptionHandle));
        else if (klass->cctorThread == self)
            return;
        else
        {
            klass->cctorThread = self;
            Exception* thrown = nullptr;
            Invoke(klass->cctor, nullptr, nullptr, &thrown);
            klass->cctorThread = 0;
            if (thrown != nullptr)
            {
                klass->initFailed = 1;
                // The strong handle keeps the exception alive for callers that come after this
                // one.
                klass->cctorExceptionHandle = GCHandleNew(thrown, false);
                failure = thrown;
            }
            else
                __atomic_store_n(&klass->cctorFinished, 1, __ATOMIC_RELEASE);
        }
    }
    // Raised after the block above has released the lock, so other threads can go on with their
    // own static constructors.
    if (failure != nullptr)
    {
        std::string message = std::string("The type initializer for '") + klass->fullName + "' threw an exception.";
        Exception* e = ExceptionFromName(GetCorlib(), "System", "TypeInitializationException", message.c_str());
        if (e != nullptr)
        {
            e->innerException = failure;
            Raise(e);
        }
        // Reached only when the wrapping exception could not be created; the original failure is
        // then raised directly.
        Raise(failure);
    }
}
} // namespace mrt
