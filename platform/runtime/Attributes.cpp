// Attribute instances of classes, fields and methods: the attribute classes
// recorded on a member, and for some of them the constructor arguments, turned
// into new attribute objects on request.
#include "platform/runtime/MrtInternal.h"
#include <string>
#include <vector>

namespace mrt
{
namespace
{
// Creates the attribute objects asked for on a class, field or method, and checks the data they
// are built from. Each public getter turns its member into a target kind and an index. Instances
// then picks the recorded attribute classes that derive from the requested one, ArgumentsOf finds
// the arguments stored for that position, and NewAttribute allocates the object and runs the
// constructor chosen by FindConstructor. CheckAttributeData uses the same constructor search, so
// both agree on what matches. No result is cached: a second request builds new objects.
constexpr size_t kMaxAttributeArguments = 16;

// Matches by kind without conversions: an integer argument fits a kTypeI4 parameter but not a
// float or object one. NewAttribute relies on this when it passes raw pointers.
bool ParameterTakes(const Type* parameter, const AttributeArgument& argument)
{
    if (parameter == nullptr || parameter->byref)
        return false;
    switch (argument.kind)
    {
        // A type argument is passed as a ReflectionType object, so the parameter may be that class
        // or anything it can be assigned to.
        case kTypeClass:
            return parameter->klass != nullptr && (parameter->kind == kTypeClass || parameter->kind == kTypeObject) &&
                   ClassIsAssignableFrom(parameter->klass, GetClass<ReflectionType>());
        case kTypeString:
            return parameter->kind == kTypeString;
        case kTypeI4:
        case kTypeBoolean:
        case kTypeR4:
            return parameter->kind == argument.kind;
        // The classes must be identical, so two enums with the same underlying type do not match
        // each other.
        case kTypeValueType:
            return argument.type != nullptr && parameter->klass != nullptr && parameter->klass == argument.type();
        default:
            return false;
    }
}

// The instance constructor of the attribute class itself whose parameters take
// the arguments; null when there is none.
const MethodInfo* FindConstructor(const Class* attribute, const std::vector<AttributeArgument>& arguments)
{
    // The first match in method order wins, which matters when several overloads take the same
    // type argument.
    for (uint16_t i = 0; i < attribute->methodCount; ++i)
    {
        const MethodInfo* m = attribute->methods[i];
        if ((m->flags & kMethodStatic) != 0 || std::string_view(m->name) != ".ctor" ||
            m->parameterCount != arguments.size())
            continue;
        bool takes = true;
        // An empty argument list never enters this loop, so it selects a constructor without
        // parameters.
        for (size_t p = 0; p < arguments.size() && takes; ++p)
            takes = ParameterTakes(m->parameters[p], arguments[p]);
        if (takes)
            return m;
    }
    return nullptr;
}

// Null means that no arguments were recorded, which NewAttribute treats as an empty list. The
// result points into attributeData, so it is valid only while that vector is unchanged.
const std::vector<AttributeArgument>* ArgumentsOf(const ClassDecl* d, uint8_t target, uint32_t memberIndex,
                                                  uint32_t attributeIndex)
{
    if (d == nullptr)
        return nullptr;
    for (const AttributeData& data : d->attributeData)
        if (data.target == target && data.memberIndex == memberIndex && data.attributeIndex == attributeIndex)
            return &data.arguments;
    return nullptr;
}

Object* NewAttribute(Class* attribute, const std::vector<AttributeArgument>* arguments)
{
    static const std::vector<AttributeArgument> none;
    const std::vector<AttributeArgument>& args = arguments != nullptr ? *arguments : none;
    Object* instance = ObjectNew(attribute);
    if (instance == nullptr)
        return nullptr;
    const MethodInfo* constructor = FindConstructor(attribute, args);
    if (constructor == nullptr)
        return instance; // a marker without a constructor of its own (checked at start-up for arguments)
    // The argument objects stay in locals, where the collector sees them.
    void* pointers[kMaxAttributeArguments] = {};
    // Value arguments are passed by address and need storage that lasts through Invoke, while
    // objects are passed as the reference itself. For the arguments ("x", 3), pointers[0] is the
    // string object and pointers[1] is the address of integers[1], which holds 3.
    int32_t integers[kMaxAttributeArguments] = {};
    float reals[kMaxAttributeArguments] = {};
    bool flags[kMaxAttributeArguments] = {};
    for (size_t i = 0; i < args.size() && i < kMaxAttributeArguments; ++i)
    {
        const AttributeArgument& a = args[i];
        switch (a.kind)
        {
            case kTypeClass:
            {
                Class* type = a.type != nullptr ? a.type() : nullptr;
                pointers[i] = type != nullptr ? ClassGetTypeObject(type) : nullptr;
                break;
            }
            case kTypeString:
                pointers[i] = a.text != nullptr ? StringNew(a.text) : nullptr;
                break;
            case kTypeR4:
                reals[i] = a.real;
                pointers[i] = &reals[i];
                break;
            case kTypeBoolean:
                // Booleans are recorded in the integer field; the copy gives the constructor the
                // address of a real bool.
                flags[i] = a.integer != 0;
                pointers[i] = &flags[i];
                break;
            // Both kTypeI4 and kTypeValueType arrive here, so a value type argument is passed as
            // its integer value.
            default:
                integers[i] = a.integer;
                pointers[i] = &integers[i];
                break;
        }
    }
    Exception* thrown = nullptr;
    Invoke(constructor, instance, pointers, &thrown);
    if (thrown != nullptr)
        Raise(thrown);
    return instance;
}

// Matches are gathered first because the array needs its length up front. No match gives an empty
// array; null means that an allocation failed.
Array* Instances(Class* const* attributes, uint16_t count, Class* attribute, const ClassDecl* d, uint8_t target,
                 uint32_t memberIndex)
{
    std::vector<uint32_t> matching;
    // These are positions in the full list, as ArgumentsOf expects. With attributes A, B, A and a
    // request for A, matching is {0, 2}, and the second object uses the arguments recorded at
    // index 2.
    for (uint16_t i = 0; i < count; ++i)
        if (ClassIsSubclassOf(attributes[i], attribute, false))
            matching.push_back(i);
    ArrayOf<Object*>* result = ArrayNewOf<Object*>(attribute, static_cast<int64_t>(matching.size()));
    if (result == nullptr)
        return nullptr;
    for (size_t i = 0; i < matching.size(); ++i)
    {
        Object* instance = NewAttribute(attributes[matching[i]], ArgumentsOf(d, target, memberIndex, matching[i]));
        if (instance == nullptr)
            return nullptr;
        result->Items()[i] = instance;
    }
    return result;
}
} // namespace

namespace detail
{
// Stops at the first problem and sets error only then. The class's field, method and attribute
// lists must be filled in before the call, since the recorded indexes are checked against them.
bool CheckAttributeData(const ClassDecl* d, std::string& error)
{
    const Class* k = d->klass;
    for (const AttributeData& data : d->attributeData)
    {
        Class* attribute = nullptr;
        if (data.target == kAttributeOnClass && data.attributeIndex < k->attributeCount)
            attribute = k->attributes[data.attributeIndex];
        else if (data.target == kAttributeOnField && data.memberIndex < k->fieldCount &&
                 data.attributeIndex < k->fields[data.memberIndex].attributeCount)
            attribute = k->fields[data.memberIndex].attributes[data.attributeIndex];
        else if (data.target == kAttributeOnMethod && data.memberIndex < k->methodCount &&
                 data.attributeIndex < k->methods[data.memberIndex]->attributeCount)
            attribute = k->methods[data.memberIndex]->attributes[data.attributeIndex];
        if (attribute == nullptr)
        {
            error = std::string("an attribute of ") + k->fullName + " is not registered";
            return false;
        }
        // A kTypeClass argument without a type function is accepted and becomes a null argument. A
        // value type must resolve, because its class decides which parameter matches.
        for (const AttributeArgument& a : data.arguments)
            if ((a.kind == kTypeClass && a.type != nullptr && a.type() == nullptr) ||
                (a.kind == kTypeValueType && (a.type == nullptr || a.type() == nullptr)))
            {
                error = std::string("a type given to an attribute of ") + k->fullName + " is not registered";
                return false;
            }
        // NewAttribute has 16 slots for each kind of storage, so 16 arguments pass and 17 are
        // refused.
        if (data.arguments.size() > kMaxAttributeArguments)
        {
            error = std::string("an attribute of ") + k->fullName + " has more than 16 arguments";
            return false;
        }
        // A missing constructor is an error only when there are arguments to pass; otherwise
        // NewAttribute returns the object as allocated.
        if (FindConstructor(attribute, data.arguments) == nullptr && !data.arguments.empty())
        {
            error = std::string("no constructor of ") + attribute->fullName + " takes the arguments given on " +
                    k->fullName;
            return false;
        }
    }
    return true;
}
} // namespace detail

Array* ClassGetAttributeInstances(Class* klass, Class* attribute)
{
    if (klass == nullptr || attribute == nullptr)
        return nullptr;
    // A class has no member index, so its attribute data must be recorded with memberIndex 0 to be
    // found.
    return Instances(klass->attributes, klass->attributeCount, attribute, detail::DeclOf(klass), kAttributeOnClass, 0);
}

Array* FieldGetAttributeInstances(const FieldInfo* field, Class* attribute)
{
    if (field == nullptr || attribute == nullptr)
        return nullptr;
    const Class* k = field->parent;
    // The subtraction gives the field's position, so field must point into the parent's own array
    // and not at a copy.
    const uint32_t index = k != nullptr && k->fields != nullptr ? static_cast<uint32_t>(field - k->fields) : 0;
    return Instances(field->attributes, field->attributeCount, attribute, detail::DeclOf(k), kAttributeOnField, index);
}

Array* MethodGetAttributeInstances(const MethodInfo* method, Class* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return nullptr;
    const Class* k = method->klass;
    uint32_t index = 0;
    // The class holds pointers to its methods, so the position has to be searched for, unlike that
    // of a field.
    for (uint16_t i = 0; k != nullptr && i < k->methodCount; ++i)
        if (k->methods[i] == method)
            index = i;
    return Instances(method->attributes, method->attributeCount, attribute, detail::DeclOf(k), kAttributeOnMethod,
                     index);
}
} // namespace mrt
