/*
 * Answers queries about the attributes of script types and calls script methods by name. The
 * queries share ChainBelowMonoBehaviour, which lists a class and its bases, and look at each link
 * separately, so attributes on a base are found too. The two SetupCoroutine entry points differ in
 * target and search flags and meet in InvokeByName, which finds the method, checks the argument
 * and passes on script exceptions.
 */
#include "scriptapi/core/AttributeHelper.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/ScriptingRuntime.h"
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace
{
// The class and its bases, stopping before MonoBehaviour (or at the end of
// the chain), the class itself first.
std::vector<mrt::Class*> ChainBelowMonoBehaviour(mrt::SystemType* type)
{
    std::vector<mrt::Class*> chain;
    mrt::Class* stop = mrt::GetClass<MonoBehaviour>();
    // A null type gives an empty chain. For B deriving from A deriving from MonoBehaviour the
    // result is B, A. A type that does not derive from MonoBehaviour is followed up to its root.
    for (mrt::Class* k = type != nullptr ? mrt::ClassFromTypeObject(type) : nullptr; k != nullptr && k != stop; k = k->parent)
        chain.push_back(k);
    return chain;
}

// Compares exact classes in this class's own list: neither a derived attribute nor one placed on a
// base counts, so callers walk the chain themselves.
bool HasOwnAttribute(const mrt::Class* klass, const mrt::Class* attribute)
{
    for (uint16_t i = 0; i < klass->attributeCount; ++i)
        if (klass->attributes[i] == attribute)
            return true;
    return false;
}

mrt::Object* InvokeByName(mrt::Class* klass, void* target, mrt::String* name, mrt::Object* variable, int searchFlags)
{
    if (name == nullptr)
        mrt::RaiseNullReference();
    const std::string methodName = ScriptingStringToCpp(name);
    // The argument count is part of the lookup, so a null variable selects a method without
    // parameters and cannot be passed as a null argument to a one-parameter method.
    const int count = variable != nullptr ? 1 : 0;
    const mrt::MethodInfo* method = mrt::ClassFindMethod(klass, methodName.c_str(), count, searchFlags);
    if (method == nullptr || method->methodPointer == nullptr)
    {
        const std::string message = std::string("Method '") + (klass != nullptr ? klass->fullName : "") + "." +
                                    methodName + "' not found.";
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", message.c_str());
    }
    void* args[1] = {nullptr};
    if (variable != nullptr)
    {
        const mrt::Type* parameter = method->parameters[0];
        const bool valueParameter = parameter->klass != nullptr && mrt::ClassIsValueType(parameter->klass) && !parameter->byref;
        // No numeric conversion takes place: a boxed int offered to a float parameter raises.
        if (valueParameter && mrt::IsInstance(variable, parameter->klass) == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "Object type cannot be converted to target type.");
        if (!valueParameter && parameter->klass != nullptr && mrt::IsInstance(variable, parameter->klass) == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "Object type cannot be converted to target type.");
        // The call takes a pointer to the raw value for a value type and the object itself for a
        // reference type, so a boxed value is unboxed first.
        args[0] = valueParameter ? mrt::Unbox(variable) : static_cast<void*>(variable);
    }
    // An exception of the script method is collected here and raised again after the call, so the
    // caller sees the script's own exception.
    mrt::Exception* exception = nullptr;
    mrt::Object* result = mrt::Invoke(method, target, args, &exception);
    if (exception != nullptr)
        mrt::Raise(exception);
    return result;
}
} // namespace

mrt::SystemType* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(mrt::SystemType* type)
{
    const std::vector<mrt::Class*> chain = ChainBelowMonoBehaviour(type);
    // Walks from the topmost base down, so if both A and its subclass B carry the attribute, A is
    // returned for B as well.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (HasOwnAttribute(*it, mrt::GetClass<SingleComponentAttribute>()))
            return mrt::ClassGetTypeObject(*it);
    return nullptr;
}

mrt::ArrayOf<mrt::SystemType*>* AttributeHelperEngine::GetRequiredComponents(mrt::SystemType* type)
{
    mrt::Class* typeClass = mrt::GetClass<mrt::SystemType>();
    mrt::Class* stop = mrt::GetClass<MonoBehaviour>();
    mrt::Class* attribute = mrt::GetClass<RequiredComponentAttribute>();
    std::vector<mrt::SystemType*> list;
    // Kept apart from the list being empty: attributes that name no types can still yield an empty
    // array, while no attribute at all yields null.
    bool listCreated = false;
    for (mrt::Class* k : ChainBelowMonoBehaviour(type))
    {
        auto* found = static_cast<mrt::ArrayOf<RequiredComponentAttribute*>*>(mrt::ClassGetAttributeInstances(k, attribute));
        const int32_t count = found != nullptr ? static_cast<int32_t>(found->maxLength) : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            RequiredComponentAttribute* a = found->Items()[i];
            mrt::SystemType* types[3] = {a->m_Type0, a->m_Type1, a->m_Type2};
            // Shortcut for the first attribute found, when its class carries just one and derives
            // directly from MonoBehaviour. The three slots are returned as they are, so one
            // required type T gives T, null, null, and callers must accept null entries. The list
            // built otherwise holds no nulls.
            if (!listCreated && count == 1 && k->parent == stop)
            {
                auto* result = mrt::ArrayNewOf<mrt::SystemType*>(typeClass, 3);
                if (result == nullptr)
                    mrt::RaiseNullReference();
                for (int t = 0; t < 3; ++t)
                    result->Items()[t] = types[t];
                return result;
            }
            listCreated = true;
            // Duplicates are kept, so a type required by both a class and its base appears twice.
            for (mrt::SystemType* t : types)
                if (t != nullptr)
                    list.push_back(t);
        }
    }
    if (!listCreated)
        return nullptr;
    auto* result = mrt::ArrayNewOf<mrt::SystemType*>(typeClass, static_cast<int64_t>(list.size()));
    if (result == nullptr)
        mrt::RaiseNullReference();
    for (size_t i = 0; i < list.size(); ++i)
        result->Items()[i] = list[i];
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(mrt::SystemType* type)
{
    // One marked class anywhere in the chain is enough, so subclasses inherit the setting. A null
    // type answers false.
    for (mrt::Class* k : ChainBelowMonoBehaviour(type))
        if (HasOwnAttribute(k, mrt::GetClass<EditModeAttribute>()))
            return true;
    return false;
}

mrt::Object* SetupCoroutine::InvokeMember(mrt::Object* behaviour, mrt::String* name, mrt::Object* variable)
{
    if (behaviour == nullptr)
        mrt::RaiseNullReference();
    return InvokeByName(behaviour->klass, behaviour, name, variable, 1);
}

mrt::Object* SetupCoroutine::InvokeStatic(mrt::SystemType* klass, mrt::String* name, mrt::Object* variable)
{
    mrt::Class* k = klass != nullptr ? mrt::ClassFromTypeObject(klass) : nullptr;
    if (k == nullptr)
        mrt::RaiseNullReference();
    return InvokeByName(k, nullptr, name, variable, 2);
}

using mrt::kFieldPrivate;

MRT_CLASS(SingleComponentAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "SingleComponentAttribute") {}
MRT_CLASS(EditModeAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "EditModeAttribute") {}
MRT_CLASS(InternalCallMarkerAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "InternalCallMarkerAttribute") {}
MRT_CLASS(RequiredComponentAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "RequiredComponentAttribute")
{
    c.Field("m_Type0", &RequiredComponentAttribute::m_Type0);
    c.Field("m_Type1", &RequiredComponentAttribute::m_Type1);
    c.Field("m_Type2", &RequiredComponentAttribute::m_Type2);
    c.Method<&RequiredComponentAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ComponentMenuAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ComponentMenuAttribute")
{
    c.Field("m_AddComponentMenu", &ComponentMenuAttribute::m_AddComponentMenu, kFieldPrivate);
    c.Field("m_Ordering", &ComponentMenuAttribute::m_Ordering, kFieldPrivate);
    c.Method<&ComponentMenuAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(AttributeHelperEngine, mrt::Object, kQuarnEngineImage, "QuarnEngine", "AttributeHelperEngine")
{
    c.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>("GetParentTypeDisallowingMultipleInclusion");
    c.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
    c.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
}
MRT_CLASS(SetupCoroutine, mrt::Object, kQuarnEngineImage, "QuarnEngine", "SetupCoroutine")
{
    c.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
    c.Method<&SetupCoroutine::InvokeStatic>("InvokeStatic");
}

// Does nothing when run. A reference to it makes the linker keep this file and, with it, the class
// registrations above.
void LinkAttributeHelperClasses() {}
} // namespace QuarnEngine
