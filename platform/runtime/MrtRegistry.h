#pragma once
// Registration of compiled managed classes.
//
// Each class declares itself in one block beside its definition:
//
//   struct Thing : mrt::Object { int32_t count; mrt::String* name; int32_t Add(int32_t v); };
//   MRT_CLASS(Thing, mrt::Object, "Game.dll", "Game", "Thing")
//   {
//       c.Field("count", &Thing::count);
//       c.Field("name", &Thing::name, mrt::kFieldPrivate);
//       c.Method<&Thing::Add>("Add");
//   }
//
// Blocks run at static initialisation and only record declarations; the
// runtime builds class records, checks the offsets, lays out virtual tables
// and static storage when it starts. Member functions become instance methods
// and static functions static methods; the runtime generates each method's
// invoker (boxed results, arguments as one pointer each) and its uniform code
// entry ((receiver,) arguments..., const MethodInfo*).
#include "platform/runtime/Mrt.h"
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace mrt
{
struct ClassDecl;
using ClassResolver = Class* (*)();

// Tag bases: interfaces derive from Interface (no fields); System.ValueType and
// System.Enum are the parents the registry gives value types and enums.
struct Interface
{
};
struct ValueType : Object
{
};
struct EnumBase : ValueType
{
};
// Stand-in for System.Void.
struct VoidType
{
};

template<class T>
struct ClassOf
{
    static inline ClassDecl* decl = nullptr;
    static Class* Get();
};

template<class T>
Class* GetClass() { return ClassOf<T>::Get(); }

template<class T>
ClassResolver Attr() { return &ClassOf<T>::Get; }

struct TypeRef
{
    uint8_t kind = kTypeVoid;
    bool byref = false;
    ClassResolver resolve = nullptr; // the class; arrays: the array class
};

struct FieldDecl
{
    const char* name;
    TypeRef type;
    uint32_t offset;
    uint32_t size;
    uint32_t align;
    uint16_t flags;
    bool isStatic;
    std::vector<ClassResolver> attributes;
};

struct MethodDecl
{
    const char* name;
    const char* explicitName = nullptr;
    void* code = nullptr;
    InvokerFn invoker = nullptr;
    TypeRef returnType;
    std::vector<TypeRef> parameters;
    uint16_t flags = 0;
    uint8_t genericKind = kNotGeneric;
    std::vector<ClassResolver> attributes;
};

// One constructor argument of an attribute instance, as the declaration records
// it: a type (typeof, or a null type), a string (or null), a 32-bit integer, a
// boolean, a float or an enumeration value.
struct AttributeArgument
{
    uint8_t kind = kTypeVoid; // kTypeClass (a type), kTypeString, kTypeI4, kTypeBoolean, kTypeR4, kTypeValueType (enum)
    ClassResolver type = nullptr; // the type of a typeof argument; the enumeration of an enum value
    const char* text = nullptr;
    int32_t integer = 0;
    float real = 0.0f;
};

template<class T>
AttributeArgument AttrType()
{
    AttributeArgument a;
    a.kind = kTypeClass;
    a.type = &ClassOf<T>::Get;
    return a;
}
inline AttributeArgument AttrNullType()
{
    AttributeArgument a;
    a.kind = kTypeClass;
    return a;
}
inline AttributeArgument AttrString(const char* text)
{
    AttributeArgument a;
    a.kind = kTypeString;
    a.text = text;
    return a;
}
inline AttributeArgument AttrInt(int32_t value)
{
    AttributeArgument a;
    a.kind = kTypeI4;
    a.integer = value;
    return a;
}
inline AttributeArgument AttrBool(bool value)
{
    AttributeArgument a;
    a.kind = kTypeBoolean;
    a.integer = value ? 1 : 0;
    return a;
}
inline AttributeArgument AttrFloat(float value)
{
    AttributeArgument a;
    a.kind = kTypeR4;
    a.real = value;
    return a;
}
template<class E>
AttributeArgument AttrEnum(E value)
{
    static_assert(std::is_enum_v<E> && sizeof(E) == 4, "32-bit enumerations only");
    AttributeArgument a;
    a.kind = kTypeValueType;
    a.type = &ClassOf<E>::Get;
    a.integer = static_cast<int32_t>(value);
    return a;
}

enum AttributeTarget : uint8_t
{
    kAttributeOnClass,
    kAttributeOnField,
    kAttributeOnMethod,
};

// The constructor arguments of one attribute of a class, field or method: the
// attribute at attributeIndex of that member's attribute list.
struct AttributeData
{
    uint8_t target = kAttributeOnClass;
    uint32_t memberIndex = 0; // index into the declaration's fields or methods
    uint32_t attributeIndex = 0;
    std::vector<AttributeArgument> arguments;
};

enum ClassCategory : uint8_t
{
    kCategoryClass,
    kCategoryValueType,
    kCategoryEnum,
    kCategoryInterface,
};

struct ClassDecl
{
    const char* image = nullptr;
    const char* namespaze = nullptr;
    const char* name = nullptr;
    ClassResolver parent = nullptr;
    uint8_t category = kCategoryClass;
    uint8_t kind = kTypeClass;
    uint8_t genericKind = kNotGeneric;
    bool conservativeFrame = false;
    bool duplicate = false;
    uint32_t typeFlags = kTypeAttrPublic;
    uint32_t size = 0;  // sizeof the C++ type
    uint32_t align = 1;
    uint32_t staticSize = 0;
    ClassResolver enumBase = nullptr;
    // An enumeration's declared values (its literals), and whether they are
    // flags that combine (any union of their bits is a value then).
    std::vector<std::pair<const char*, int64_t>> enumValues;
    bool enumFlags = false;
    std::vector<FieldDecl> fields; // instance and static, in declaration order
    std::vector<MethodDecl> methods;
    int cctorIndex = -1;
    std::vector<ClassResolver> interfaces;
    std::vector<ClassResolver> attributes;
    std::vector<AttributeData> attributeData; // attributes built with constructor arguments
    std::string attributeError;                // a member attribute named no registered member
    std::vector<ClassResolver> genericArguments;
    ClassResolver genericDefinition = nullptr;

    // Filled in when the runtime builds the class.
    Class* klass = nullptr;
    uint32_t dataEnd = 0; // end of the last field, header included (tail padding excluded)
    uint8_t buildState = 0;
};

template<class T>
Class* ClassOf<T>::Get()
{
    return decl != nullptr ? decl->klass : nullptr;
}

void RegisterClassDecl(ClassDecl* decl);
void RegisterStringLiteral(class StringLiteral* literal);

// A string literal of compiled code. Its text is kept in the metadata file;
// Get resolves it once (after the runtime has started) to one shared string.
class StringLiteral
{
public:
    explicit StringLiteral(const char* utf8) : m_Text(utf8) { RegisterStringLiteral(this); }
    String* Get();
    const char* Text() const { return m_Text; }
    int32_t Index() const { return m_Index; }
    void SetIndex(int32_t index) { m_Index = index; }

private:
    const char* m_Text;
    int32_t m_Index = -1;
    String* m_Value = nullptr;
};

// ---------------------------------------------------------------------------
// Type mapping of C++ types

template<class T> struct IsArrayOf : std::false_type {};
template<class T> struct IsArrayOf<ArrayOf<T>> : std::true_type { using Element = T; };

Class* ArrayClassGet(Class* elementClass, uint32_t rank);

template<class M> constexpr TypeRef TypeRefOf();

template<class E>
Class* ResolveArrayOf()
{
    constexpr TypeRef element = TypeRefOf<E>();
    Class* elementClass = element.resolve != nullptr ? element.resolve() : nullptr;
    return elementClass != nullptr ? ArrayClassGet(elementClass, 1) : nullptr;
}

template<class P>
constexpr bool IsManagedPointer()
{
    if constexpr (std::is_pointer_v<P>)
    {
        using E = std::remove_cv_t<std::remove_pointer_t<P>>;
        return std::is_base_of_v<Object, E> || std::is_base_of_v<Interface, E>;
    }
    else
        return false;
}

template<class M>
constexpr TypeRef TypeRefOf()
{
    using U = std::remove_cv_t<std::remove_reference_t<M>>;
    TypeRef t;
    t.byref = std::is_reference_v<M>;
    if constexpr (std::is_void_v<U>) { t.kind = kTypeVoid; t.resolve = &ClassOf<VoidType>::Get; }
    else if constexpr (std::is_same_v<U, bool>) { t.kind = kTypeBoolean; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, char16_t>) { t.kind = kTypeChar; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, int8_t>) { t.kind = kTypeI1; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, uint8_t>) { t.kind = kTypeU1; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, int16_t>) { t.kind = kTypeI2; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, uint16_t>) { t.kind = kTypeU2; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, int32_t>) { t.kind = kTypeI4; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, uint32_t>) { t.kind = kTypeU4; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, int64_t>) { t.kind = kTypeI8; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, uint64_t>) { t.kind = kTypeU8; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, float>) { t.kind = kTypeR4; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_same_v<U, double>) { t.kind = kTypeR8; t.resolve = &ClassOf<U>::Get; }
    else if constexpr (std::is_pointer_v<U>)
    {
        using E = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_same_v<E, String>) { t.kind = kTypeString; t.resolve = &ClassOf<String>::Get; }
        else if constexpr (std::is_same_v<E, Object>) { t.kind = kTypeObject; t.resolve = &ClassOf<Object>::Get; }
        else if constexpr (IsArrayOf<E>::value) { t.kind = kTypeSzArray; t.resolve = &ResolveArrayOf<typename IsArrayOf<E>::Element>; }
        else if constexpr (std::is_base_of_v<Object, E> || std::is_base_of_v<Interface, E>) { t.kind = kTypeClass; t.resolve = &ClassOf<E>::Get; }
        else { t.kind = kTypeI; t.resolve = &ClassOf<void*>::Get; } // native pointer: IntPtr
    }
    else if constexpr (std::is_enum_v<U> || std::is_class_v<U>) { t.kind = kTypeValueType; t.resolve = &ClassOf<U>::Get; }
    else { static_assert(sizeof(U) == 0, "type has no managed counterpart"); }
    return t;
}

// ---------------------------------------------------------------------------
// Method glue: invokers and uniform code entries

template<class P>
struct ArgFrom
{
    static P Get(void* p)
    {
        if constexpr (std::is_lvalue_reference_v<P>)
            return *static_cast<std::remove_reference_t<P>*>(p);
        else if constexpr (IsManagedPointer<P>())
            return static_cast<P>(p);
        else
            return *static_cast<P*>(p);
    }
};

Object* Box(Class* klass, const void* value);

template<class R>
Object* BoxResult(R&& value)
{
    using U = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (IsManagedPointer<U>())
        return reinterpret_cast<Object*>(value);
    else
    {
        U copy = value;
        return Box(TypeRefOf<U>().resolve(), &copy);
    }
}

template<class F> struct FnTraits;

template<class R, class C, bool Const, class... A>
struct MemberFnTraits
{
    using Ret = R;
    using Self = C;
    using Args = std::tuple<A...>;
    static constexpr bool isMember = true;
    static constexpr size_t count = sizeof...(A);
    template<auto Fn> static R Call(void* self, A... a) { return (static_cast<C*>(self)->*Fn)(std::forward<A>(a)...); }
    template<auto Fn> static R Code(void* self, A... a, const MethodInfo*) { return (static_cast<C*>(self)->*Fn)(std::forward<A>(a)...); }
};

template<class R, class... A>
struct StaticFnTraits
{
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool isMember = false;
    static constexpr size_t count = sizeof...(A);
    template<auto Fn> static R Call(void*, A... a) { return Fn(std::forward<A>(a)...); }
    template<auto Fn> static R Code(A... a, const MethodInfo*) { return Fn(std::forward<A>(a)...); }
};

template<class R, class C, class... A> struct FnTraits<R (C::*)(A...)> : MemberFnTraits<R, C, false, A...> {};
template<class R, class C, class... A> struct FnTraits<R (C::*)(A...) const> : MemberFnTraits<R, C, true, A...> {};
template<class R, class C, class... A> struct FnTraits<R (C::*)(A...) noexcept> : MemberFnTraits<R, C, false, A...> {};
template<class R, class C, class... A> struct FnTraits<R (C::*)(A...) const noexcept> : MemberFnTraits<R, C, true, A...> {};
template<class R, class... A> struct FnTraits<R (*)(A...)> : StaticFnTraits<R, A...> {};
template<class R, class... A> struct FnTraits<R (*)(A...) noexcept> : StaticFnTraits<R, A...> {};

template<auto Fn>
struct MethodGlue
{
    using Traits = FnTraits<decltype(Fn)>;
    using R = typename Traits::Ret;

    template<size_t... I>
    static Object* InvokeWith(void* obj, void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Traits::template Call<Fn>(obj, ArgFrom<std::tuple_element_t<I, typename Traits::Args>>::Get(args[I])...);
            return nullptr;
        }
        else
            return BoxResult<R>(Traits::template Call<Fn>(obj, ArgFrom<std::tuple_element_t<I, typename Traits::Args>>::Get(args[I])...));
    }

    static Object* Invoker(const MethodInfo*, void* obj, void** args)
    {
        (void)args;
        return InvokeWith(obj, args, std::make_index_sequence<Traits::count>{});
    }

    template<size_t... I>
    static void AddParameters(MethodDecl& m, std::index_sequence<I...>)
    {
        (m.parameters.push_back(TypeRefOf<std::tuple_element_t<I, typename Traits::Args>>()), ...);
    }

    static MethodDecl Make(const char* name, uint16_t flags)
    {
        MethodDecl m;
        m.name = name;
        m.code = reinterpret_cast<void*>(&Traits::template Code<Fn>);
        m.invoker = &Invoker;
        m.returnType = TypeRefOf<R>();
        AddParameters(m, std::make_index_sequence<Traits::count>{});
        m.flags = Traits::isMember ? static_cast<uint16_t>(flags & ~kMethodStatic) : static_cast<uint16_t>(flags | kMethodStatic);
        return m;
    }
};

template<class Sig> struct SignatureOf;
template<class R, class... A>
struct SignatureOf<R(A...)>
{
    static MethodDecl Make(const char* name, uint16_t flags)
    {
        MethodDecl m;
        m.name = name;
        m.returnType = TypeRefOf<R>();
        (m.parameters.push_back(TypeRefOf<A>()), ...);
        m.flags = flags;
        return m;
    }
};

// Calls the override of a virtual or interface method for obj through its
// uniform code entry. The argument types must be the method's parameter types.
[[noreturn]] void RaiseMissingCode(const MethodInfo* method);

template<class R, class... A>
R CallVirtual(const MethodInfo* method, Object* obj, A... args)
{
    if (obj == nullptr)
        RaiseNullReference();
    const MethodInfo* target = ObjectGetVirtualMethod(obj, method);
    if (target == nullptr || target->methodPointer == nullptr)
        RaiseMissingCode(target != nullptr ? target : method);
    void* self = obj;
    if ((target->klass->bitflags & (kClassBitValueType | kClassBitEnum)) == kClassBitValueType)
        self = reinterpret_cast<char*>(obj) + 16;
    return reinterpret_cast<R (*)(void*, A..., const MethodInfo*)>(target->methodPointer)(self, args..., target);
}

// ---------------------------------------------------------------------------
// The registration block

template<class T>
constexpr uint32_t SizeOfType()
{
    if constexpr (std::is_void_v<T>)
        return 0;
    else
        return sizeof(T);
}

template<class T>
constexpr uint32_t AlignOfType()
{
    if constexpr (std::is_void_v<T>)
        return 1;
    else
        return alignof(T);
}

template<class T, class M>
uint32_t MemberOffset(M T::*member)
{
    // The address of a member of storage that holds no object: only the
    // distance is used, nothing is read or written.
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

template<class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(ClassDecl& decl) : m_Decl(decl) {}

    template<class C, class M>
    ClassBuilder& Field(const char* name, M C::*member, uint16_t flags = kFieldPublic,
                        std::initializer_list<ClassResolver> attributes = {})
    {
        static_assert(std::is_same_v<C, T>, "fields are registered on the class that declares them");
        uint32_t header = m_Decl.category == kCategoryClass ? 0 : 16;
        m_Decl.fields.push_back(FieldDecl{name, TypeRefOf<M>(), MemberOffset(member) + header,
                                          static_cast<uint32_t>(sizeof(M)), static_cast<uint32_t>(alignof(M)),
                                          static_cast<uint16_t>(flags & ~kFieldStatic), false, attributes});
        return *this;
    }

    // A value an enumeration declares, by its name.
    ClassBuilder& Value(const char* name, T value)
    {
        static_assert(std::is_enum_v<T>, "values are declared by enumerations");
        m_Decl.enumValues.emplace_back(name, static_cast<int64_t>(value));
        return *this;
    }
    // The enumeration's values are flags: their combinations are values too.
    ClassBuilder& Flags()
    {
        static_assert(std::is_enum_v<T>, "flags are declared by enumerations");
        m_Decl.enumFlags = true;
        return *this;
    }

    // Static fields live in the class's static storage, a struct S of their own.
    template<class S, class M>
    ClassBuilder& StaticField(const char* name, M S::*member, uint16_t flags = kFieldPublic,
                              std::initializer_list<ClassResolver> attributes = {})
    {
        if (sizeof(S) > m_Decl.staticSize)
            m_Decl.staticSize = sizeof(S);
        m_Decl.fields.push_back(FieldDecl{name, TypeRefOf<M>(), MemberOffset(member), static_cast<uint32_t>(sizeof(M)),
                                          static_cast<uint32_t>(alignof(M)), static_cast<uint16_t>(flags | kFieldStatic),
                                          true, attributes});
        return *this;
    }

    template<class S>
    ClassBuilder& Statics()
    {
        if (sizeof(S) > m_Decl.staticSize)
            m_Decl.staticSize = sizeof(S);
        return *this;
    }

    template<auto Fn>
    ClassBuilder& Method(const char* name, uint16_t flags = kMethodPublic | kMethodHideBySig,
                         std::initializer_list<ClassResolver> attributes = {})
    {
        MethodDecl m = MethodGlue<Fn>::Make(name, flags);
        m.attributes = attributes;
        m_Decl.methods.push_back(std::move(m));
        return *this;
    }

    // An explicit interface implementation: found for "Namespace.Interface.Method"
    // before a public method of the same name.
    template<auto Fn>
    ClassBuilder& ExplicitMethod(const char* name, const char* explicitName)
    {
        MethodDecl m = MethodGlue<Fn>::Make(name, kMethodPrivate | kMethodVirtual | kMethodNewSlot | kMethodFinal);
        m.explicitName = explicitName;
        m_Decl.methods.push_back(std::move(m));
        return *this;
    }

    // A generic method: kGenericDefinition for the open definition (never found
    // by name or called), kGenericInstance for an instantiation.
    template<auto Fn>
    ClassBuilder& GenericMethod(const char* name, uint8_t genericKind, uint16_t flags = kMethodPublic | kMethodHideBySig)
    {
        MethodDecl m = MethodGlue<Fn>::Make(name, flags);
        m.genericKind = genericKind;
        if (genericKind == kGenericDefinition)
        {
            m.code = nullptr;
            m.invoker = nullptr;
        }
        m_Decl.methods.push_back(std::move(m));
        return *this;
    }

    // A method without code (abstract or interface method), given by signature.
    template<class Sig>
    ClassBuilder& AbstractMethod(const char* name,
                                 uint16_t flags = kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodAbstract | kMethodHideBySig)
    {
        m_Decl.methods.push_back(SignatureOf<Sig>::Make(name, flags));
        return *this;
    }

    template<void (*Fn)()>
    ClassBuilder& StaticConstructor()
    {
        MethodDecl m = MethodGlue<Fn>::Make(".cctor", kMethodPrivate | kMethodStatic | kMethodSpecialName);
        m_Decl.cctorIndex = static_cast<int>(m_Decl.methods.size());
        m_Decl.methods.push_back(std::move(m));
        return *this;
    }

    template<class I>
    ClassBuilder& Implements()
    {
        m_Decl.interfaces.push_back(&ClassOf<I>::Get);
        return *this;
    }

    template<class A>
    ClassBuilder& Attribute()
    {
        m_Decl.attributes.push_back(&ClassOf<A>::Get);
        return *this;
    }

    // An attribute of the class built by the constructor of A that takes these
    // arguments (checked when the runtime starts).
    template<class A>
    ClassBuilder& AttributeWith(std::initializer_list<AttributeArgument> arguments)
    {
        m_Decl.attributes.push_back(&ClassOf<A>::Get);
        m_Decl.attributeData.push_back(AttributeData{kAttributeOnClass, 0,
                                                     static_cast<uint32_t>(m_Decl.attributes.size() - 1), arguments});
        return *this;
    }

    // The same for a field registered before.
    template<class A>
    ClassBuilder& FieldAttributeWith(const char* field, std::initializer_list<AttributeArgument> arguments)
    {
        for (size_t i = m_Decl.fields.size(); i-- > 0;)
            if (std::string_view(m_Decl.fields[i].name) == field)
            {
                m_Decl.fields[i].attributes.push_back(&ClassOf<A>::Get);
                m_Decl.attributeData.push_back(
                    AttributeData{kAttributeOnField, static_cast<uint32_t>(i),
                                  static_cast<uint32_t>(m_Decl.fields[i].attributes.size() - 1), arguments});
                return *this;
            }
        m_Decl.attributeError = std::string("an attribute names no field ") + field;
        return *this;
    }

    // The same for the method of that name registered last.
    template<class A>
    ClassBuilder& MethodAttributeWith(const char* method, std::initializer_list<AttributeArgument> arguments)
    {
        for (size_t i = m_Decl.methods.size(); i-- > 0;)
            if (std::string_view(m_Decl.methods[i].name) == method)
            {
                m_Decl.methods[i].attributes.push_back(&ClassOf<A>::Get);
                m_Decl.attributeData.push_back(
                    AttributeData{kAttributeOnMethod, static_cast<uint32_t>(i),
                                  static_cast<uint32_t>(m_Decl.methods[i].attributes.size() - 1), arguments});
                return *this;
            }
        m_Decl.attributeError = std::string("an attribute names no method ") + method;
        return *this;
    }

    // Element kind of a built-in type whose C++ stand-in does not say it (System.Void).
    ClassBuilder& Kind(uint8_t kind)
    {
        m_Decl.kind = kind;
        return *this;
    }

    ClassBuilder& TypeFlags(uint32_t flags)
    {
        m_Decl.typeFlags = flags;
        return *this;
    }

    ClassBuilder& Abstract()
    {
        m_Decl.typeFlags |= kTypeAttrAbstract;
        return *this;
    }

    template<class D, class... Args>
    ClassBuilder& GenericInstanceOf()
    {
        m_Decl.genericKind = kGenericInstance;
        m_Decl.genericDefinition = &ClassOf<D>::Get;
        (m_Decl.genericArguments.push_back(TypeRefOf<Args>().resolve), ...);
        return *this;
    }

    ClassBuilder& GenericDefinition()
    {
        m_Decl.genericKind = kGenericDefinition;
        m_Decl.typeFlags |= kTypeAttrAbstract;
        return *this;
    }

    // Instances hold a coroutine frame pointer that is scanned word by word.
    ClassBuilder& ConservativeFrame()
    {
        m_Decl.conservativeFrame = true;
        return *this;
    }

private:
    ClassDecl& m_Decl;
};

template<class T>
struct ClassRegistration
{
    ClassRegistration(const char* image, const char* namespaze, const char* name, ClassResolver parent,
                      ClassCategory category, void (*body)(ClassBuilder<T>&))
    {
        ClassDecl* decl = new ClassDecl();
        decl->image = image;
        decl->namespaze = namespaze;
        decl->name = name;
        decl->parent = parent;
        decl->category = category;
        decl->size = SizeOfType<T>();
        decl->align = AlignOfType<T>();
        if (category == kCategoryClass)
            decl->kind = std::is_same_v<T, String> ? kTypeString : std::is_same_v<T, Object> ? kTypeObject : kTypeClass;
        else if (category == kCategoryValueType)
            decl->kind = TypeRefOf<T>().kind;
        else if (category == kCategoryEnum)
            decl->kind = kTypeValueType;
        else
            decl->kind = kTypeClass;
        if (category == kCategoryInterface)
            decl->typeFlags = kTypeAttrPublic | kTypeAttrInterface | kTypeAttrAbstract;
        else if (category != kCategoryClass)
            decl->typeFlags = kTypeAttrPublic | kTypeAttrSealed;
        if constexpr (std::is_enum_v<T>)
        {
            using U = std::underlying_type_t<T>;
            decl->enumBase = TypeRefOf<U>().resolve;
            decl->fields.push_back(FieldDecl{"value__", TypeRefOf<U>(), 16, sizeof(U), alignof(U),
                                             static_cast<uint16_t>(kFieldPublic | 0x200 | 0x400), false, {}});
        }
        if (ClassOf<T>::decl != nullptr)
            decl->duplicate = true;
        else
            ClassOf<T>::decl = decl;
        ClassBuilder<T> builder(*decl);
        if (body != nullptr)
            body(builder);
        RegisterClassDecl(decl);
    }
};

} // namespace mrt

#define MRT_CAT_(a, b) a##b
#define MRT_CAT(a, b) MRT_CAT_(a, b)

// The registration's names are numbered by __COUNTER__, unique in the unit even
// when several sources are compiled as one.
#define MRT_REGISTER_NUMBERED_(T, parentResolver, image, namespaze, name, category, number)                           \
    static void MRT_CAT(mrtRegisterBody_, number)(::mrt::ClassBuilder<T> & c);                                         \
    static const ::mrt::ClassRegistration<T> MRT_CAT(mrtRegistration_, number)(                                       \
        image, namespaze, name, parentResolver, category, &MRT_CAT(mrtRegisterBody_, number));                         \
    static void MRT_CAT(mrtRegisterBody_, number)([[maybe_unused]] ::mrt::ClassBuilder<T> & c)
#define MRT_REGISTER_(T, parentResolver, image, namespaze, name, category)                                            \
    MRT_REGISTER_NUMBERED_(T, parentResolver, image, namespaze, name, category, __COUNTER__)

// A reference class T deriving (in C++ and in managed terms) from Parent.
#define MRT_CLASS(T, Parent, image, namespaze, name)                                                                  \
    static_assert(std::is_base_of_v<Parent, T> && std::is_base_of_v<::mrt::Object, T>, "managed parent mismatch");     \
    static_assert(std::is_trivially_destructible_v<T>, "managed classes have trivial destructors");                   \
    MRT_REGISTER_(T, &::mrt::ClassOf<Parent>::Get, image, namespaze, name, ::mrt::kCategoryClass)

// A value type (a plain struct or a primitive): parent System.ValueType.
#define MRT_VALUETYPE(T, image, namespaze, name)                                                                       \
    MRT_REGISTER_(T, &::mrt::ClassOf<::mrt::ValueType>::Get, image, namespaze, name, ::mrt::kCategoryValueType)

// An enum: parent System.Enum, instance field "value__".
#define MRT_ENUM(T, image, namespaze, name)                                                                            \
    MRT_REGISTER_(T, &::mrt::ClassOf<::mrt::EnumBase>::Get, image, namespaze, name, ::mrt::kCategoryEnum)

// An interface: a tag struct deriving from mrt::Interface; methods by signature.
#define MRT_INTERFACE(T, image, namespaze, name)                                                                       \
    static_assert(std::is_base_of_v<::mrt::Interface, T>, "interfaces derive from mrt::Interface");                   \
    MRT_REGISTER_(T, nullptr, image, namespaze, name, ::mrt::kCategoryInterface)

// The root class (System.Object) and other classes without a parent.
#define MRT_ROOT_CLASS(T, image, namespaze, name)                                                                      \
    MRT_REGISTER_(T, nullptr, image, namespaze, name, ::mrt::kCategoryClass)
